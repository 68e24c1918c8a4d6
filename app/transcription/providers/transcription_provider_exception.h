#pragma once

#include "platform/exception.h"

#include <optional>

// A provider refused or could not be reached; carries the HTTP status when an
// answer came.
class TranscriptionProviderException : public Exception
{
public:
    TranscriptionProviderException(QString message, std::optional<int> statusCode, QString providerId) :
        Exception(std::move(message)), m_statusCode(statusCode), m_providerId(std::move(providerId))
    {
    }

    std::optional<int> statusCode() const { return m_statusCode; }
    const QString &providerId() const { return m_providerId; }

    // "TranscriptionProviderException: <message>, statusCode: <n>, providerId:
    // <id>"
    QString text() const override;

private:
    std::optional<int> m_statusCode;
    QString m_providerId;
};

// A custom mode that cannot be used as configured (no model, no key, ...).
class ProviderConfigurationException : public Exception
{
public:
    using Exception::Exception;
    QString text() const override { return QStringLiteral("ProviderConfigurationException: ") + message(); }
};
