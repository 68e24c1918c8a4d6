/*
 * Tests the platform deep-link handling: picking an app-scheme link out of command-line arguments,
 * stripping its query before it is logged, and emitting linkReceived only for that scheme. It also
 * covers listening on a local socket that only the user can use, and forwarding a link to a
 * running instance.
 */
#include "platform/deep_links.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::DeepLinks;

TEST(DeepLinksTest, FindsOnlyLinksOfOurSchemeAmongTheArguments)
{
    const QString link = QStringLiteral("murmelo-oauth://callback?code=a&temp_token=b");
    struct Case
    {
        QStringList arguments;
        std::optional<QString> found;
    };
    // The first argument is the program path and is never taken as a link. A bare scheme name
    // without "://" is not a link either, and other schemes are skipped wherever they stand.
    const Case cases[] = {
        {{QStringLiteral("Murmelo")}, std::nullopt},
        {{QStringLiteral("Murmelo"), link}, link},
        {{QStringLiteral("Murmelo"), QStringLiteral("--verbose"), QStringLiteral("https://evil.example/"), link}, link},
        {{link}, std::nullopt},  // the program's own path is never a link
        {{QStringLiteral("Murmelo"), QStringLiteral("murmelo-oauth")}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const std::optional<QUrl> found = DeepLinks::linkFromArguments(c.arguments);
        EXPECT_EQ(found ? std::optional<QString>(found->toString()) : std::nullopt, c.found);
    }
}

TEST(DeepLinksTest, RedactionDropsQueryAndFragment)
{
    // Only scheme and host survive, so the code and token in the query cannot reach a log.
    EXPECT_EQ(DeepLinks::redacted(QUrl(QStringLiteral("murmelo-oauth://callback?code=secret&temp_token=t#frag"))),
              QStringLiteral("murmelo-oauth://callback"));
}

TEST(DeepLinksTest, DeliversOnlyOurScheme)
{
    QSignalSpy received(&DeepLinks::instance(), &DeepLinks::linkReceived);
    // A link of another scheme is dropped without a signal, so the spy counts one delivery.
    DeepLinks::instance().deliver(QUrl(QStringLiteral("https://example.com/?code=1")));
    DeepLinks::instance().deliver(QUrl(QStringLiteral("murmelo-oauth://callback?code=1")));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toUrl().host(), QStringLiteral("callback"));
}

TEST(DeepLinksTest, ListensOnAUserOnlySocketAndTakesOverAStaleOne)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deep-links"));
    {
        // A file left behind where the socket goes.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    DeepLinks &links = DeepLinks::instance();
    // listen must replace the plain file left at the path; the socket it creates then has no read
    // or write bit for group or others.
    ASSERT_TRUE(links.listen(path));
    const QFile::Permissions permissions = QFileInfo(path).permissions();
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    links.close();
    EXPECT_FALSE(links.isListening());
}

TEST(DeepLinksTest, ForwardingWithoutARunningInstanceFails)
{
    QTemporaryDir folder;
    // Nothing listens at a fresh path in an empty folder, so forwarding reports false.
    EXPECT_FALSE(DeepLinks::forwardToRunningInstance(QUrl(QStringLiteral("murmelo-oauth://callback")),
                                                     folder.filePath(QStringLiteral("nobody"))));
}

}
