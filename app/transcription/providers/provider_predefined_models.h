#pragma once

#include "app/transcription/providers/provider_type.h"

#include <QList>
#include <QString>

// A model the editors suggest for a provider type.
struct PredefinedModel
{
    QString modelId;  // sent to the service
    QString name;     // shown to the user
};

// The suggestions for a type, in the order they are offered; empty for custom.
QList<PredefinedModel> getPredefinedModels(ProviderType type);
bool hasPredefinedModels(ProviderType type);
