#pragma once

#include "app/transcription/providers/provider_timestamp.h"

#include <QJsonObject>
#include <QString>

// One model of a user provider; `modelId` is the name the service knows it by.
struct ProviderModel
{
    QString id;
    QString providerId;
    QString name;
    QString modelId;
    ProviderTimestamp createdAt;

    // Compact JSON text, keys in field order.
    QByteArray toJson() const;
    // Throws JsonTypeException or FormatException for a record it cannot read.
    static ProviderModel fromJson(const QJsonObject &object);

    QString toString() const;

    friend bool operator==(const ProviderModel &, const ProviderModel &) = default;
};
