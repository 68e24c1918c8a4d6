/*
 * Tests the crash-report client. configureSentry fills CrashReportOptions with the app's values;
 * without a serviceUrl the client stays disabled and its sender callback is not called. With a
 * fake HTTP server as the service and sendCrashReport as sender, one captured exception must
 * produce one POST. Its JSON carries the environment, dist, user, tags, the newest 50 breadcrumbs
 * and the failure text with credentials scrubbed. The URL's user name must arrive as a header. The
 * remaining tests check the categories and texts written by the SentryBreadcrumbs helpers, and the
 * cases scrubSecrets masks or leaves alone.
 */
#include "app/crash_reports/crash_report_setup.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/crash_reports/crash_report_sender.h"
#include "app/crash_reports/breadcrumbs.h"
#include "fakes/fake_http_server.h"
#include "platform/exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(CrashReporting, OptionsAreTheAppsAndReportsAreOffWithoutAnAddress)
{
    CrashReportOptions options;
    configureSentry(options);
    EXPECT_EQ(options.environment, "production");
    EXPECT_EQ(options.distribution, "linux");
    EXPECT_EQ(options.tracesSampleRate, 0.0);
    EXPECT_FALSE(options.debug);
    EXPECT_EQ(options.maxBreadcrumbs, 50);

    // The test build has no crash-report address: nothing is ever handed on.
    int sent = 0;
    CrashReportClient client;
    // The lambda counts each call of the sender, so a zero count shows no report was handed on.
    client.start(options, [&](const QString &, const QJsonObject &) { ++sent; });
    EXPECT_FALSE(client.isEnabled());
    client.captureMessage("Exception", "something failed");
    EXPECT_EQ(sent, 0);
}

TEST(CrashReporting, SendsUserTagsTheLast50BreadcrumbsAndTheFailureWithoutSecrets)
{
    fakes::FakeHttpServer server;
    server.on("POST", "/api/42/report", fakes::ScriptedResponse::json(200, "{}"));
    QUrl address = server.url("/api/42/report");
    // The key goes in the URL's user-info part; the assertions expect it to arrive as the
    // X-Report-Key header, with no Authorization header.
    address.setUserName("0123456789abcdef0123456789abcdef");

    CrashReportOptions options;
    configureSentry(options);
    options.serviceUrl = address.toString();
    CrashReportClient client;
    client.start(options, sendCrashReport);
    client.setUser("ada@example.com");
    client.setTag("platform", "linux");
    client.setTag("app_version", "1.2.0");
    // Sixty breadcrumbs against a maximum of 50: the oldest ten (crumb 0 to crumb 9) are dropped,
    // so the first one kept is crumb 10.
    for (int i = 0; i < 60; ++i)
        client.addBreadcrumb("recording", QStringLiteral("crumb %1").arg(i));

    // The spy is attached before the capture so the request cannot be missed; sending is
    // asynchronous, hence the wait of up to 5000 ms.
    QSignalSpy received(&server, &fakes::FakeHttpServer::requestReceived);
    try {
        // The message carries three different credential shapes; the loop at the end checks that
        // none of them reaches the request.
        throw Exception("Refresh failed for Bearer eyJhbGciOi.secret body {\"refresh_token\":\"r-123456\"} api_key=sk-abcdef1234567890");
    } catch (...) {
        client.captureException(std::current_exception());
    }
    ASSERT_TRUE(received.wait(5000));

    const fakes::RecordedRequest request = server.requests("POST", "/api/42/report").first();
    EXPECT_EQ(request.header("X-Report-Key"), "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(request.hasHeader("Authorization"));
    const QJsonObject report = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(report["environment"].toString(), "production");
    EXPECT_EQ(report["dist"].toString(), "linux");
    EXPECT_EQ(report["user"].toObject()["email"].toString(), "ada@example.com");
    EXPECT_EQ(report["tags"].toObject()["platform"].toString(), "linux");
    EXPECT_EQ(report["tags"].toObject()["app_version"].toString(), "1.2.0");
    const QJsonArray crumbs = report["breadcrumbs"].toArray();
    ASSERT_EQ(crumbs.size(), 50);
    EXPECT_EQ(crumbs.first().toObject()["message"].toString(), "crumb 10");
    EXPECT_EQ(crumbs.last().toObject()["category"].toString(), "recording");
    const QString failure = report["exception"].toObject()["value"].toString();
    EXPECT_TRUE(failure.startsWith("Exception: Refresh failed")) << failure.toStdString();
    // The search runs over the raw body bytes, so a secret left in any field, not just the
    // exception value, fails the test.
    for (const char *secret : {"eyJhbGciOi", "r-123456", "sk-abcdef"})
        EXPECT_FALSE(request.body.contains(secret)) << secret;
}

TEST(CrashReporting, BreadcrumbsCarryTheirCategoriesAndTexts)
{
    // The static breadcrumb helpers write to the shared instance, which earlier tests may have
    // filled, so only the entries past the starting size are compared.
    auto &client = CrashReportClient::instance();
    const qsizetype before = client.breadcrumbs().size();
    SentryBreadcrumbs::recordingStarted();
    SentryBreadcrumbs::recordingStopped();
    SentryBreadcrumbs::windowEvent("Settings opened");
    SentryBreadcrumbs::hotkeyTriggered();
    SentryBreadcrumbs::loginStateChanged(true);
    SentryBreadcrumbs::loginStateChanged(false);
    const std::pair<const char *, const char *> expected[] = {
        {"recording", "Recording started"}, {"recording", "Recording stopped"}, {"window", "Settings opened"},
        {"input", "Hotkey triggered"},      {"auth", "User logged in"},        {"auth", "User logged out"}};
    ASSERT_EQ(client.breadcrumbs().size(), before + 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(client.breadcrumbs()[before + i].category, expected[i].first);
        EXPECT_EQ(client.breadcrumbs()[before + i].message, expected[i].second);
    }
}

TEST(CrashReporting, ScrubbingMasksCredentialsAndKeepsOrdinaryWords)
{
    // Each pair is input and expected output. Credential words alone, or followed by an ordinary
    // word as in Bearer of bad news, stay; a credential value after Bearer, Token or Basic, inside
    // a refresh_token JSON field or in key form is replaced by [redacted], and the surrounding
    // words stay.
    const std::pair<const char *, const char *> cases[] = {
        {"No refresh token available", "No refresh token available"},
        {"Token expired, please sign in again", "Token expired, please sign in again"},
        {"Bearer of bad news", "Bearer of bad news"},
        {"sent Bearer eyJhbGciOi.secret", "sent Bearer [redacted]"},
        {"sent Token dg1234abcd", "sent Token [redacted]"},
        {"Basic dXNlcjpwYXNzd29yZA==", "Basic [redacted]"},
        {"bearer abcdefghijklmnopqrstuvwxyz", "bearer [redacted]"},
        {R"({"refresh_token":"r-123456"})", R"({"refresh_token":"[redacted]"})"},
        {"key sk-abcdef1234567890 leaked", "key [redacted] leaked"},
    };
    for (const auto &[text, scrubbed] : cases)
        EXPECT_EQ(CrashReportClient::scrubSecrets(QString::fromUtf8(text)), QString::fromUtf8(scrubbed)) << text;
}
