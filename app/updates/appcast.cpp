/*
 * Reads an RSS-style update feed with extra namespaced elements and attributes. It collects one
 * AppcastItem for each item that has a version and suits this platform, and newestUpdate then
 * picks the newest one above the running version. parseAppcast walks the stream once, keeping the
 * open item and its os value as state: each item start resets them, and each item end flushes
 * them. Malformed XML or a feed without a channel throws an Exception.
 */
#include "app/updates/appcast.h"

#include "app/startup/migrations/version.h"
#include "platform/exception.h"

#include <QXmlStreamReader>

namespace {

const QString appcastNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
const QString thisOs = QStringLiteral("linux");

// Only http(s) addresses are offered to the user.
QUrl webUrl(const QString &text)
{
    // Text that is not a valid http or https address becomes an empty QUrl.
    const QUrl url(text.trimmed());
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) ? url : QUrl();
}

// A short version that does not parse counts as no version, so newestUpdate skips that item
// instead of failing.
std::optional<Version> parsedVersion(const AppcastItem &item)
{
    try {
        return Version::parse(item.shortVersionString);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

}

QList<AppcastItem> parseAppcast(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QList<AppcastItem> items;
    bool sawChannel = false;
    std::optional<AppcastItem> item;
    QString os;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            const bool appcast = reader.namespaceUri() == appcastNamespace;
            // Channel, item, enclosure, title and pubDate match only outside the update namespace;
            // the version, releaseNotesLink and os fields match only inside it.
            if (name == QLatin1String("channel") && !appcast) {
                sawChannel = true;
            } else if (name == QLatin1String("item") && !appcast) {
                item.emplace();
                os.clear();
            } else if (!item) {
                continue;
            } else if (name == QLatin1String("enclosure") && !appcast) {
                const QXmlStreamAttributes attributes = reader.attributes();
                // Enclosure attributes and the namespaced child elements fill the same fields, so
                // whichever comes later in the item wins.
                item->downloadUrl = webUrl(attributes.value(QStringLiteral("url")).toString());
                if (attributes.hasAttribute(appcastNamespace, QStringLiteral("version")))
                    item->version = attributes.value(appcastNamespace, QStringLiteral("version")).toString().trimmed();
                if (attributes.hasAttribute(appcastNamespace, QStringLiteral("shortVersionString")))
                    item->shortVersionString =
                        attributes.value(appcastNamespace, QStringLiteral("shortVersionString")).toString().trimmed();
                if (attributes.hasAttribute(appcastNamespace, QStringLiteral("os")))
                    os = attributes.value(appcastNamespace, QStringLiteral("os")).toString().trimmed();
            } else if (name == QLatin1String("title") && !appcast) {
                // readElementText consumes everything up to the end tag, so nested content never
                // comes back as separate start elements.
                item->title = reader.readElementText().trimmed();
            } else if (name == QLatin1String("pubDate") && !appcast) {
                item->publishedAt = QDateTime::fromString(reader.readElementText().trimmed(), Qt::RFC2822Date);
            } else if (appcast && name == QLatin1String("version")) {
                item->version = reader.readElementText().trimmed();
            } else if (appcast && name == QLatin1String("shortVersionString")) {
                item->shortVersionString = reader.readElementText().trimmed();
            } else if (appcast && name == QLatin1String("releaseNotesLink")) {
                item->releaseNotesUrl = webUrl(reader.readElementText());
            } else if (appcast && name == QLatin1String("os")) {
                os = reader.readElementText().trimmed();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            // An item with only a version uses it as its short version. An item with neither
            // version is dropped, and so is one whose os names another platform.
            if (item->shortVersionString.isEmpty())
                item->shortVersionString = item->version;
            if (!item->shortVersionString.isEmpty() && (os.isEmpty() || os == thisOs))
                items.append(*item);
            item.reset();
        }
    }
    if (reader.hasError())
        throw Exception(QStringLiteral("Invalid update feed: ") + reader.errorString());
    if (!sawChannel)
        throw Exception(QStringLiteral("Invalid update feed: no channel"));
    return items;
}

std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const QString &currentVersion)
{
    Version newest;
    try {
        // If the running version does not parse, no update is offered.
        newest = Version::parse(currentVersion);
    } catch (const Exception &) {
        return std::nullopt;
    }
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        const std::optional<Version> version = parsedVersion(item);
        // Only a strictly newer version replaces the best so far. The first of several equal
        // versions wins, and an item no newer than the running version is never returned.
        if (version && version->compareTo(newest) > 0) {
            newest = *version;
            best = item;
        }
    }
    return best;
}
