/*
 * Tests the appcast parser and the Updater that fetches and judges the feed. The parser keeps only
 * items with a version for this system, and newestUpdate picks the newest of them that is newer
 * than the current version. The fixture points an Updater at a fake HTTP server and drives it with
 * a fake clock, so scheduled checks happen only when the test advances time. Each check reports
 * its outcome to UpdaterListener objects and, depending on whether it was a background or an
 * interactive check, to the UpdateDialogs that the Updater owns.
 */
#include "app/i18n/current_translations.h"
#include "app/i18n/locale_settings.h"
#include "app/updates/appcast.h"
#include "app/updates/updater.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_http_server.h"
#include "platform/exception.h"
#include "support/coro.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Wraps the given items in the RSS header and channel, so each test writes only items; feed("") is
// a well-formed feed with no items at all.
QByteArray feed(const QByteArray &items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Murmelo</title>)" + items + "</channel></rss>";
}

// Four items, but the parser test expects only two: 1.1.0 and 1.2.5, whose version comes from
// child elements instead of enclosure attributes. The macOS item and the item with no version are
// dropped.
const QByteArray releases = feed(R"(
<item><title>1.1.0</title><pubDate>Tue, 01 Sep 2026 10:00:00 +0000</pubDate>
  <enclosure url="https://murmelo.app/dl/murmelo-1.1.0.tar.gz" sparkle:version="110" sparkle:shortVersionString="1.1.0" length="1" type="application/octet-stream"/></item>
<item><title>1.3.0 for macOS</title>
  <enclosure url="https://murmelo.app/dl/murmelo-1.3.0.dmg" sparkle:version="130" sparkle:shortVersionString="1.3.0" sparkle:os="macos"/></item>
<item><title>1.2.5</title><sparkle:version>125</sparkle:version><sparkle:shortVersionString>1.2.5</sparkle:shortVersionString>
  <sparkle:releaseNotesLink>javascript:alert(1)</sparkle:releaseNotesLink>
  <enclosure url="https://murmelo.app/dl/murmelo-1.2.5.tar.gz" sparkle:os="linux"/></item>
<item><title>no version</title><enclosure url="https://murmelo.app/dl/x"/></item>
)");

// Stores each dialog as a short string so a test can compare the order of outcomes, and keeps
// failure reasons in a separate list.
struct RecordingDialogs final : UpdateDialogs
{
    void showUpdateAvailable(const AppcastItem &item, const QString &) override { shown.append("update " + item.shortVersionString); }
    void showUpToDate(const QString &) override { shown.append("up to date"); }
    void showCheckFailed(const QString &reason) override
    {
        shown.append("failed");
        reasons.append(reason);
    }
    QStringList shown;
    QStringList reasons;
};

// Counts the starts of checks and stores each outcome as a string, in the same form the dialogs
// use.
struct CountingListener final : UpdaterListener
{
    void onUpdaterCheckingForUpdate() override { ++checks; }
    void onUpdaterUpdateAvailable(const AppcastItem &item) override { events.append("update " + item.shortVersionString); }
    void onUpdaterUpdateNotAvailable() override { events.append("none"); }
    void onUpdaterError(const QString &) override { events.append("error"); }
    int checks = 0;
    QStringList events;
};

}

TEST(Appcast, ParsesReleasesForThisSystemAndFindsTheNewest)
{
    const QList<AppcastItem> items = parseAppcast(releases);
    // Two of the four items survive, in feed order, and not sorted by version.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].shortVersionString, "1.1.0");
    EXPECT_EQ(items[0].version, "110");
    EXPECT_EQ(items[0].downloadUrl, QUrl("https://murmelo.app/dl/murmelo-1.1.0.tar.gz"));
    EXPECT_EQ(items[0].publishedAt.date(), QDate(2026, 9, 1));
    EXPECT_EQ(items[1].shortVersionString, "1.2.5");
    // Only web addresses are kept.
    EXPECT_FALSE(items[1].releaseNotesUrl.isValid());

    // 1.0.0 and 1.2.0 both get 1.2.5, the newest item, although 1.1.0 comes first. At 1.2.5 and
    // 2.0.0 nothing is newer, and a current version that cannot be parsed gives no update.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"1.0.0", "1.2.5"}, {"1.2.0", "1.2.5"}, {"1.2.5", std::nullopt}, {"2.0.0", std::nullopt}, {"garbage", std::nullopt}};
    for (const auto &[current, expected] : cases) {
        const auto update = newestUpdate(items, current);
        EXPECT_EQ(update ? std::optional<QString>(update->shortVersionString) : std::nullopt, expected) << current;
    }
}

TEST(Appcast, RejectsFeedsThatAreNotAppcasts)
{
    // A truncated document, text that is not XML, and an html root all throw, while a valid feed
    // with no items gives an empty list and does not throw.
    for (const QByteArray &bad : {QByteArray("<rss><channel><item>"), QByteArray("not xml at all"), QByteArray("<html></html>")})
        EXPECT_THROW(parseAppcast(bad), Exception) << bad.toStdString();
    EXPECT_TRUE(parseAppcast(feed("")).isEmpty());
}

TEST(Updater, TheFeedLivesUnderThePlatformsReleasePath)
{
    const QUrl feedUrl = Updater::updateFeedURL();
    EXPECT_EQ(feedUrl.scheme(), "https");
    EXPECT_FALSE(feedUrl.host().isEmpty());
    EXPECT_EQ(feedUrl.path(), "/release/linux/appcast.xml");
}

class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The feed offers 1.2.5 and the updater is built as 1.2.0, so an update is found unless a
        // test changes the response.
        server.on("GET", "/release/linux/appcast.xml", fakes::ScriptedResponse::text(200, releases));
        auto owned = std::make_unique<RecordingDialogs>();
        // This raw pointer stays valid because the updater owns the dialogs and lives until the
        // fixture is destroyed.
        dialogs = owned.get();
        updater = std::make_unique<Updater>(server.url("/release/linux/appcast.xml"), "1.2.0", clock, std::move(owned));
        updater->addListener(&listener);
    }
    // Checks run asynchronously over HTTP, so this keeps the event loop running until the listener
    // has at least count events, for up to 5 s.
    void waitForEvents(qsizetype count) { ASSERT_TRUE(QTest::qWaitFor([&] { return listener.events.size() >= count; }, 5000)); }
    qsizetype feedRequests() const { return server.requests("GET", "/release/linux/appcast.xml").size(); }

    fakes::FakeHttpServer server;
    fakes::FakeClock clock;
    RecordingDialogs *dialogs = nullptr;
    CountingListener listener;
    // Declared last, so it is destroyed before the server, clock and listener it was given.
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdaterTest, ChecksThreeSecondsAfterStartAndThenOnceADay)
{
    auto first = updater->checkForUpdatesWithDelay(3s);
    // One millisecond short of the 3 s delay, so no request may have been sent yet.
    clock.advance(2999ms);
    EXPECT_EQ(feedRequests(), 0);
    clock.advance(1ms);
    waitForEvents(1);
    EXPECT_EQ(feedRequests(), 1);
    EXPECT_EQ(listener.events, QStringList{"update 1.2.5"});
    // A background check shows a found update.
    EXPECT_EQ(dialogs->shown, QStringList{"update 1.2.5"});

    // From here on the feed is empty, so later checks find nothing.
    server.on("GET", "/release/linux/appcast.xml", fakes::ScriptedResponse::text(200, feed("")));
    // After this the total time is one interval minus 1 ms (3 s + interval − 3 s − 1 ms). The
    // second check is therefore due one interval after the delayed call, not one interval after
    // the first check.
    clock.advance(std::chrono::milliseconds(Updater::scheduledCheckInterval) - 3s - 1ms);
    EXPECT_EQ(feedRequests(), 1);
    clock.advance(1ms);
    waitForEvents(2);
    EXPECT_EQ(feedRequests(), 2);
    clock.advance(std::chrono::milliseconds(Updater::scheduledCheckInterval));
    waitForEvents(3);
    EXPECT_EQ(listener.events, (QStringList{"update 1.2.5", "none", "none"}));
    // Without an update the background checks show nothing.
    EXPECT_EQ(dialogs->shown, QStringList{"update 1.2.5"});
}

TEST_F(UpdaterTest, TheInteractiveCheckShowsEveryOutcome)
{
    // Each case pairs a server response with the dialog and the listener event it should produce.
    struct Case { fakes::ScriptedResponse response; const char *shown; const char *event; };
    const Case cases[] = {
        {fakes::ScriptedResponse::text(200, releases), "update 1.2.5", "update 1.2.5"},
        {fakes::ScriptedResponse::text(200, feed("")), "up to date", "none"},
        {fakes::ScriptedResponse::text(500, "oops"), "failed", "error"},
        {fakes::ScriptedResponse::text(200, "<broken"), "failed", "error"},
    };
    for (const Case &c : cases) {
        server.on("GET", "/release/linux/appcast.xml", c.response);
        // Both records are cleared so waitForEvents(1) waits for this case's own outcome.
        dialogs->shown.clear();
        listener.events.clear();
        auto check = updater->checkForUpdates();
        waitForEvents(1);
        EXPECT_EQ(dialogs->shown, QStringList{c.shown});
        EXPECT_EQ(listener.events, QStringList{c.event});
    }
    // The server still sends the broken feed from the last case. The dialog records a second
    // "failed" next to the kept one, while the events stay as they were because no listener is
    // left.
    updater->removeListener(&listener);
    auto check = updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->shown.size() == 2; }, 5000));
    EXPECT_EQ(listener.events, QStringList{"error"});
}

// Each way a check can fail gives the message box a reason in the interface
// language; the requests' and the feed's English texts stay in the log.
TEST_F(UpdaterTest, AFailedCheckGivesItsReasonInTheInterfaceLanguage)
{
    // The guard resets the settings when the test ends, and the expected reasons below are built
    // only after the switch to German.
    LocaleSettings::setInstance(std::make_unique<LocaleSettings>());
    const auto english = qScopeGuard([] { LocaleSettings::setInstance(nullptr); });
    runTask(LocaleSettings::instance().setLocale(AppLocale::de));
    auto silent = fakes::ScriptedResponse::text(200, releases);
    // The delay is much longer than the 200 ms each Updater below waits and the 10 s wait in the
    // loop, so this case must end as "no answer".
    silent.delay = 20s;
    server.on("GET", "/silent.xml", silent);
    server.on("GET", "/refused.xml", fakes::ScriptedResponse::text(500, "oops"));
    server.on("GET", "/broken.xml", fakes::ScriptedResponse::text(200, "<broken"));
    // Binding and then closing a free local port gives an address where a connection is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QUrl closedPort(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(probe.serverPort()));
    probe.close();
    const struct
    {
        const char *name;
        QUrl feed;
        QString reason;
    } cases[] = {
        {"no answer in time", server.url("/silent.xml"), t.mode.serverNoAnswer()},
        {"refused", server.url("/refused.xml"), t.updateFeedStatus(500)},
        {"not a feed", server.url("/broken.xml"), t.updateFeedInvalid()},
        {"nobody listens", closedPort, t.updateServerUnreachable()},
        {"no address", QUrl(), t.updateFeedMissing()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<RecordingDialogs>();
        RecordingDialogs *shown = owned.get();
        // Each case has its own Updater and dialogs, with 200 ms as the fifth argument; an empty
        // QUrl covers a feed address that is not set.
        Updater impatient(c.feed, "1.2.0", clock, std::move(owned), 200ms);
        auto check = impatient.checkForUpdates();
        // Waits for the first reason, so a case that never fails stops the loop after 10 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->reasons.isEmpty(); }, 10000));
        EXPECT_EQ(shown->reasons, QStringList{c.reason});
    }
}
