/*
 * Checks that no sign-in code, temporary token, access token or refresh token ever appears in the
 * debug log or in failure messages. Every Qt message is captured into a list through a global
 * pointer, and debug logging is switched on. The test then drives each sign-in path that handles
 * secrets: a stray deep link, callbacks that fail, a full sign-in with refresh-token rotation,
 * access refreshes that succeed and fail, and a failed transcription. At the end the log and the
 * collected error texts are searched for each secret value.
 */
#include "account_fixture.h"
#include "support/wait_until.h"

#include "app/transcription/cloud/ai_service.h"
#include "app/account/deep_link_sign_in.h"
#include "app/account/browser_redirect_sign_in.h"
#include "platform/deep_links.h"
#include "platform/log.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using fakes::ScriptedResponse;

// A Qt message handler is a plain function pointer with no context, so the list it appends to is
// reached through this global, which is null outside a test.
QStringList *capturedLines = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLines)
        capturedLines->append(message);
}

class SecretsInLogsTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        capturedLines = &lines;
        // The previous handler is kept so TearDown can put it back before the list goes away.
        previousHandler = qInstallMessageHandler(&captureMessage);
        // Without debug logging, the lines most likely to carry secrets would never be written,
        // and the test would pass without checking them.
        platform::setDebugLogEnabled(true);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        capturedLines = nullptr;
        AccountTest::TearDown();
    }

    OAuthResult signInWith(const QString &callback)
    {
        // Stands in for opening a browser: the callback link is handed straight to DeepLinks as if
        // the redirect had delivered it, and the login goes on from there.
        BrowserSignInSession::setUrlOpener([callback](const QUrl &) {
            platform::DeepLinks::instance().deliver(QUrl(callback));
            return true;
        });
        return runTask(OAuthWebAuth2Login::performOAuthLogin(
            OAuthWebAuth2Login::signInPageUrl(OAuthProvider::google, server.baseUrl())));
    }

    QStringList lines;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(SecretsInLogsTest, NoTokenCodeOrTempTokenIsEverWritten)
{
    const QStringList secrets{QStringLiteral("SECRETCODE1"), QStringLiteral("SECRETTEMP2"), QStringLiteral("SECRETACCESS3"),
                              QStringLiteral("SECRETREFRESH4"), QStringLiteral("SECRETACCESS5"), QStringLiteral("SECRETROTATED6")};
    QStringList failures;
    OAuthDeepLinkLogin deepLinkLogin;
    deepLinkLogin.initialize();

    // A link arriving with nobody waiting, and callbacks that fail their checks.
    platform::DeepLinks::instance().deliver(
        QUrl(QStringLiteral("murmelo-oauth://callback?code=SECRETCODE1&temp_token=SECRETTEMP2")));
    // The host is not the expected callback, so the login fails its check; the error text is kept
    // for the search.
    failures << signInWith(QStringLiteral("murmelo-oauth://wrong?code=SECRETCODE1&temp_token=SECRETTEMP2")).error.value_or(QString());
    server.on("POST", QStringLiteral("/api/v1/auth/oauth/exchange/"), ScriptedResponse::text(400, "bad"));
    // Here the callback is valid, but the code exchange is refused with 400.
    failures << signInWith(QStringLiteral("murmelo-oauth://callback?code=SECRETCODE1&temp_token=SECRETTEMP2")).error.value_or(QString());

    // A full sign-in with rotation, refreshes that succeed and fail, and transcriptions.
    server.on("POST", QStringLiteral("/api/v1/auth/oauth/exchange/"),
              ScriptedResponse::json(200, R"({"access_token":"SECRETACCESS3","refresh_token":"SECRETREFRESH4",
                  "access_token_expires_in":3600})"));
    server.on("GET", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::json(200, R"({"available_credits":5})"));
    server.on("GET", QStringLiteral("/api/v1/auth/user/access_token_validate/"), ScriptedResponse::json(200, "{}"));
    server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_refresh/"),
              ScriptedResponse::json(200, R"({"refresh_token":"SECRETROTATED6"})"));
    server.on("POST", QStringLiteral("/api/v1/auth/user/access_token_refresh/"),
              ScriptedResponse::json(200, R"({"access_token":"SECRETACCESS5","expires_in":3600})"));
    ASSERT_TRUE(signInWith(QStringLiteral("murmelo-oauth://callback?code=SECRETCODE1&temp_token=SECRETTEMP2")).success);
    // The sign-in goes on to rotate the refresh token; waiting for the rotated value in the
    // keyring makes sure the rotation's log lines are captured too.
    const bool rotated = QTest::qWaitFor([this] {
        return keyring->items().value(QStringLiteral("murmelo_refresh_token")) == QStringLiteral("SECRETROTATED6");
    }, soonLimitMs);
    ASSERT_TRUE(rotated) << lines.join(QLatin1Char('\n')).toStdString();
    runTask(TokenRefreshService::refreshAccessToken());

    QTemporaryDir folder;
    QFile audio(folder.filePath(QStringLiteral("r.wav")));
    audio.open(QIODevice::WriteOnly);
    audio.write("RIFF");
    audio.close();
    // A 500 from the transcription service adds its exception text to the failures.
    server.on("POST", QStringLiteral("/api/v1/ai/transcribe/"), ScriptedResponse::text(500, "server trouble"));
    try {
        AiService service(server.baseUrl());
        runTask(service.transcribeAudio(audio.fileName(), QStringLiteral("auto"), QStringLiteral("same"), std::nullopt));
    } catch (const std::exception &error) {
        failures << exceptionText(error);
    }

    // A refused access refresh is the last path whose failure text is collected.
    server.on("POST", QStringLiteral("/api/v1/auth/user/access_token_refresh/"), ScriptedResponse::text(401, "no"));
    try {
        runTask(TokenRefreshService::refreshAccessToken());
    } catch (const std::exception &error) {
        failures << exceptionText(error);
    }
    deepLinkLogin.dispose();

    // Guards against an empty pass: if the handler caught almost nothing, the search below would
    // prove nothing.
    ASSERT_GT(lines.size(), 10) << "the debug log was captured";
    // Both the log and the failure texts are searched, since an error message can carry a secret
    // without it ever being logged.
    const QString written = lines.join(QLatin1Char('\n')) + failures.join(QLatin1Char('\n'));
    for (const QString &secret : secrets)
        EXPECT_FALSE(written.contains(secret)) << secret.toStdString() << " appears in:\n" << written.toStdString();
}

}
