#pragma once

#include <QDateTime>
#include <QString>

// When a provider or model was created or changed: a local time to the
// microsecond. Stored as extended ISO-8601 without a zone, with milliseconds,
// and with microseconds only when they are not zero ("2026-01-15T09:30:00.250"
// or "2026-01-15T09:30:00.250125").
class ProviderTimestamp
{
public:
    ProviderTimestamp() = default;
    // Keeps the time's milliseconds; the extra microseconds are zero.
    static ProviderTimestamp fromDateTime(const QDateTime &time);
    // Reads what toIsoString writes, and also date-only text, a space in place
    // of "T", a fraction of up to six digits (more are cut) and a "Z" or
    // "+hh:mm" zone, which is converted to local time, and a six-digit signed
    // year ("+010000"). Throws FormatException.
    static ProviderTimestamp parse(const QString &text);

    QDateTime dateTime() const { return m_time; }
    // The microseconds beyond the last whole millisecond, 0 to 999.
    int extraMicroseconds() const { return m_extraMicroseconds; }
    bool isValid() const { return m_time.isValid(); }

    QString toIsoString() const;

    friend bool operator==(const ProviderTimestamp &a, const ProviderTimestamp &b)
    {
        return a.m_time == b.m_time && a.m_extraMicroseconds == b.m_extraMicroseconds;
    }

private:
    QDateTime m_time;
    int m_extraMicroseconds = 0;
};
