/*
 * Converts provider timestamps between QDateTime plus an extra microsecond count and ISO-8601
 * text. parse accepts a broad form and normalises any zone to local time. toIsoString writes a
 * zone-less form that parse reads back.
 */
#include "app/transcription/providers/provider_timestamp.h"

#include "app/transcription/providers/provider_json.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>

ProviderTimestamp ProviderTimestamp::fromDateTime(const QDateTime &time)
{
    ProviderTimestamp stamp;
    // Stored as local time so that stamps made here compare equal with parsed ones, which are also
    // converted to local time.
    stamp.m_time = time.toLocalTime();
    return stamp;
}

ProviderTimestamp ProviderTimestamp::parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([-+]\d{6}|\d{4})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw FormatException(QStringLiteral("Invalid date format"));

    // An empty group gives 0, so date-only text reads as midnight and a missing seconds group as
    // 0.
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    QString fraction = match.captured(7).left(6);
    // Pads the fraction to microseconds: "25" becomes "250000", so micros is 250000, giving 250 ms
    // and 0 extra microseconds.
    fraction = fraction.leftJustified(6, QLatin1Char('0'));
    const int micros = fraction.toInt();
    // Only whole milliseconds fit in QTime; the remainder is kept apart in m_extraMicroseconds.
    const QTime time(number(4), number(5), number(6), micros / 1000);
    if (!date.isValid() || !time.isValid())
        throw FormatException(QStringLiteral("Invalid date format"));

    QDateTime moment;
    // Group 8 is the zone; without one the text is taken as local time.
    if (match.capturedLength(8) == 0) {
        moment = QDateTime(date, time, Qt::LocalTime);
    } else {
        int offsetSeconds = 0;
        if (match.capturedLength(9) > 0) {
            // "+05:30" gives (5 * 60 + 30) * 60 = 19800 seconds; "Z" leaves group 9 empty and the
            // offset at 0.
            offsetSeconds = (number(10) * 60 + number(11)) * 60;
            if (match.captured(9) == QLatin1String("-"))
                offsetSeconds = -offsetSeconds;
        }
        moment = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
    }
    if (!moment.isValid())
        throw FormatException(QStringLiteral("Invalid date format"));

    ProviderTimestamp stamp;
    stamp.m_time = moment;
    // For ".250125", 250125 % 1000 = 125 extra microseconds beyond the 250 ms.
    stamp.m_extraMicroseconds = micros % 1000;
    return stamp;
}

QString ProviderTimestamp::toIsoString() const
{
    // Years beyond four digits (a zone offset can carry 9999 into 10000) take
    // the expanded form "+010000", which parse reads back.
    const int year = m_time.date().year();
    // Year 2026 gives "2026", year 10000 gives "+010000" and year -5 gives "-000005".
    QString text = year >= 0 && year <= 9999
        ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
        : (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    text += m_time.toString(QStringLiteral("-MM-ddTHH:mm:ss.zzz"));
    // Extra microseconds are written only when not zero, so ".250" stays as three digits and
    // ".250125" gets six.
    if (m_extraMicroseconds != 0)
        text += QStringLiteral("%1").arg(m_extraMicroseconds, 3, 10, QLatin1Char('0'));
    return text;
}
