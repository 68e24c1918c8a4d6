#pragma once

#include "platform/exception.h"

// The failures of the cloud transcription service. The recording form tells them
// apart by their text forms, so those texts must not change.

// The service refused an expired or invalid access token (status 401).
class AccessRestrictedException : public Exception
{
public:
    AccessRestrictedException() : Exception(QStringLiteral("Access token expired or invalid")) {}
    QString text() const override { return QStringLiteral("AccessRestrictedException: ") + message(); }
};

// The account has no credits left (status 402 or 422).
class InsufficientCreditsException : public Exception
{
public:
    InsufficientCreditsException() : Exception(QStringLiteral("Insufficient credits to perform transcription")) {}
    QString text() const override { return QStringLiteral("InsufficientCreditsException: ") + message(); }
};

// Any other refusal; carries the HTTP status.
class TranscriptionException : public Exception
{
public:
    explicit TranscriptionException(int status)
        : Exception(QStringLiteral("Transcription failed")), m_status(status)
    {
    }
    int status() const { return m_status; }
    QString text() const override
    {
        return QStringLiteral("TranscriptionException: ") + message() + QStringLiteral(" (Status: ")
               + QString::number(m_status) + QLatin1Char(')');
    }

private:
    int m_status;
};
