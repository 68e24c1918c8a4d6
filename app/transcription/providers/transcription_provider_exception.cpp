/*
 * Formats a provider failure as one line of comma-joined parts.
 */
#include "app/transcription/providers/transcription_provider_exception.h"

#include <QStringList>

QString TranscriptionProviderException::text() const
{
    QStringList pieces{QStringLiteral("TranscriptionProviderException: ") + message()};
    // Without a status the part is left out: "TranscriptionProviderException: Network error: …,
    // providerId: p1".
    if (m_statusCode)
        pieces.append(QStringLiteral("statusCode: ") + QString::number(*m_statusCode));
    pieces.append(QStringLiteral("providerId: ") + m_providerId);
    return pieces.join(QStringLiteral(", "));
}
