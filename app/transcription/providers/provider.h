#pragma once

#include "app/transcription/providers/provider_timestamp.h"
#include "app/transcription/providers/provider_type.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A speech-to-text service the user configured with a key of their own.
struct Provider
{
    QString id;
    QString name;
    ProviderCategory category = ProviderCategory::transcription;
    ProviderType type = ProviderType::openai;
    std::optional<QString> endpoint;  // base address of an OpenAI-compatible service
    bool isBuiltIn = false;
    bool mipOptOut = false;  // opt out of Deepgram's model-improvement programme
    ProviderTimestamp createdAt;
    ProviderTimestamp updatedAt;

    // Keys in field order; "endpoint" only when set.
    // Compact JSON text, keys in field order.
    QByteArray toJson() const;
    // Throws JsonTypeException or FormatException for a record it cannot read.
    static Provider fromJson(const QJsonObject &object);

    // "Provider(id: …, name: …, type: ProviderType.…, endpoint: …)"; the type's
    // default base address stands in for an unset endpoint.
    QString toString() const;

    friend bool operator==(const Provider &, const Provider &) = default;
};
