/*
 * Parses and compares dotted application versions numerically, so "0.10.0" ranks above "0.9.0",
 * which a text comparison would not do.
 */
#include "app/startup/migrations/version.h"

#include "platform/exception.h"

#include <QStringList>

namespace {

qint64 parsePart(const QString &part, const QString &text)
{
    // Base 10 only: a hex or other notation is not a version part.
    bool ok = false;
    // trimmed() lets " 2" pass. An empty part, such as the middle one of "1..2", fails toLongLong
    // and throws.
    const qint64 value = part.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw Exception(QStringLiteral("Invalid version: ") + text);
    return value;
}

}

int Version::compareTo(const Version &other) const
{
    if (major != other.major)
        return major < other.major ? -1 : 1;
    if (minor != other.minor)
        return minor < other.minor ? -1 : 1;
    if (patch != other.patch)
        return patch < other.patch ? -1 : 1;
    return 0;
}

QString Version::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

Version Version::parse(const QString &text)
{
    // The build suffix is cut first, so "1.2.3+45" splits into 1, 2 and 3, while "2" gives one
    // part and leaves minor and patch at 0. split always returns at least one part, so at(0) is in
    // range, and an empty text throws on its empty part.
    const QStringList parts = text.section(u'+', 0, 0).split(u'.');
    Version version;
    version.major = parsePart(parts.at(0), text);
    if (parts.size() > 1)
        version.minor = parsePart(parts.at(1), text);
    if (parts.size() > 2)
        version.patch = parsePart(parts.at(2), text);
    return version;
}
