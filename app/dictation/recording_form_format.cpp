/*
 * Formats the panel's clock as zero-padded minutes and seconds, so 75 s gives 01:15, and cuts mode
 * names to a length followed by an ellipsis.
 */
#include "app/dictation/recording_form_format.h"

QString formatDuration(std::chrono::seconds duration)
{
    const qint64 total = duration.count();
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString shortenModeName(const QString &name, int maxUnits)
{
    if (name.size() <= maxUnits)
        return name;
    int cut = maxUnits;
    // Keeps a surrogate pair whole.
    if (cut > 0 && name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QStringLiteral("...");
}
