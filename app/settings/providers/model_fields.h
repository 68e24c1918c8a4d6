#pragma once

#include "app/transcription/providers/provider_predefined_models.h"

#include <QString>
#include <optional>

// The model part of the provider and model editors: a suggested model for a
// type that has suggestions, else a typed display name and model id.
struct ModelFields
{
    static constexpr int maxNameLength = 64;

    std::optional<PredefinedModel> selected;
    QString name;
    QString modelId;

    // The choice fills in both texts; no choice empties them.
    void choose(std::optional<PredefinedModel> model);

    // The messages under the fields after Test or Save; none when all pass.
    struct Errors
    {
        std::optional<QString> selected;
        std::optional<QString> name;
        std::optional<QString> modelId;

        bool any() const { return selected || name || modelId; }
    };
    Errors validate(bool withSuggestions) const;
};

// The index in `suggestions` of the model with `modelId`, or -1.
int suggestionIndex(const QList<PredefinedModel> &suggestions, const QString &modelId);
