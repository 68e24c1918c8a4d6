#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// One release in an appcast feed (RSS with the appcast attributes).
struct AppcastItem
{
    QString title;
    QString version;             // the build version
    QString shortVersionString;  // the version shown to people; the build version when absent
    QUrl downloadUrl;
    QUrl releaseNotesUrl;
    QDateTime publishedAt;
};

// The releases of a feed, in feed order; items for another operating system
// and items without a version are left out. Throws Exception when the feed is
// not well-formed XML or holds no channel.
QList<AppcastItem> parseAppcast(const QByteArray &xml);

// The newest release above `currentVersion`, or none. Versions that do not
// parse are ignored.
std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const QString &currentVersion);
