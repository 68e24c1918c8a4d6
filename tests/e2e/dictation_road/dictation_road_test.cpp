// The whole road in the real program under the test services: a focused text
// field of another X client (this test process), the hotkey pressed with
// xdotool, speech played into the virtual microphone, the hotkey again, and the
// text read back from that field. The engine is an OpenAI-compatible provider
// of the user's own, served by a recording fake on 127.0.0.1 (the cloud's
// address is fixed at build time; a provider's address is the user's).
#include "app/account/auth_token_manager.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/startup/package_version.h"
#include "app/support/preference_keys.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_storage.h"
#include "fakes/fake_http_server.h"
#include "platform/preferences.h"
#include "support/coro.h"
#include "support/murmelo_process.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString spoken = QStringLiteral("hello from the road");
// The Retry button's background, and the red of the error mark and text.
const QColor retryOrange(0xFF, 0x98, 0x00);
const QColor errorRed(0xFF, 0x00, 0x00);

// The spoken text lands in the field, the paste's keys are all released, and
// the recording and its 16-bit copy are gone.
void expectPastedAndRecordingDeleted(const e2e::TargetField &field, e2e::MurmeloProcess &murmelo)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == spoken; }, 30000))
        << "field: " << field.text().toStdString() << "\n" << murmelo.output().toStdString();
    ASSERT_TRUE(murmelo.waitForOutput("murmelo.debug: pasted"));
    EXPECT_TRUE(QTest::qWaitFor([] { return e2e::recordingFiles().isEmpty(); }, 30000))
        << e2e::recordingFiles().join(' ').toStdString();
}

class DictationRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        e2e::seedSignedInProfile();
        Provider provider;
        provider.id = QStringLiteral("e2e-provider");
        provider.name = QStringLiteral("Local fake");
        provider.type = ProviderType::custom;
        provider.endpoint = server.baseUrl();
        provider.createdAt = provider.updatedAt = ProviderTimestamp::fromDateTime(QDateTime::currentDateTimeUtc());
        runTask(ProviderStorage::saveProvider(provider));
        ProviderModel model;
        model.id = QStringLiteral("e2e-model");
        model.providerId = provider.id;
        model.name = QStringLiteral("whisper");
        model.modelId = QStringLiteral("whisper-1");
        model.createdAt = provider.createdAt;
        runTask(ProviderStorage::saveModel(model));
        runTask(ProviderKeyStorage::setApiKey(provider.id, QStringLiteral("sk-e2e")));
        Mode mode = ModeStorage::defaultMode();
        mode.id = QStringLiteral("e2e-mode");
        mode.name = QStringLiteral("Own provider");
        mode.transcriptionMode = QStringLiteral("custom");
        mode.providerModelId = model.id;
        runTask(ModeStorage::saveMode(mode));
        runTask(ActiveModeManager::setActiveMode(mode));

        server.on("POST", QStringLiteral("/audio/transcriptions"),
                  fakes::ScriptedResponse::json(200, R"({"text":"hello from the road"})"));
        field.focusField();
        ASSERT_TRUE(murmelo.start());
    }

    fakes::FakeHttpServer server;
    e2e::TargetField field;
    e2e::MurmeloProcess murmelo;
};

}

TEST_F(DictationRoadTest, SpeechIsTranscribedPastedAndItsRecordingDeleted)
{
    ASSERT_TRUE(murmelo.startRecordingWithHotkey());
    e2e::speak(spoken);
    murmelo.pressHotkey();
    expectPastedAndRecordingDeleted(field, murmelo);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer sk-e2e");
}

TEST_F(DictationRoadTest, SilenceSendsNothingPastesNothingAndDeletesTheRecording)
{
    ASSERT_TRUE(murmelo.startRecordingWithHotkey());
    QTest::qWait(1500);
    murmelo.pressHotkey();
    EXPECT_TRUE(QTest::qWaitFor([] { return e2e::recordingFiles().isEmpty(); }, 30000))
        << e2e::recordingFiles().join(' ').toStdString() << "\n" << murmelo.output().toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();
    // The window stays with its error, and offers no Retry for silence.
    EXPECT_TRUE(QTest::qWaitFor([&] { return murmelo.shows(errorRed); }, 30000)) << "no error shown";
    EXPECT_FALSE(murmelo.shows(retryOrange));
}

namespace {

// The signed-in user's cloud transcription, with the back-end and the cloud
// service faked on 127.0.0.1.
class CloudDictationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        e2e::seedSignedInProfile();
        Mode mode = ModeStorage::defaultMode();
        mode.id = QStringLiteral("e2e-cloud");
        mode.name = QStringLiteral("Cloud");
        mode.transcriptionMode = QStringLiteral("cloud");
        runTask(ModeStorage::saveMode(mode));
        runTask(ActiveModeManager::setActiveMode(mode));
        services.on("GET", QStringLiteral("/api/v1/auth/user"),
                    fakes::ScriptedResponse::json(200, R"({"email":"e2e@example.com","available_credits":100})"));
        services.on("POST", refreshPath, fakes::ScriptedResponse::json(200, R"({"access_token":"e2e-fresh","expires_in":3600})"));
        field.focusField();
    }

    // Speaks one sentence between two presses of the hotkey.
    void dictate()
    {
        ASSERT_TRUE(murmelo.start()) << murmelo.output().toStdString();
        ASSERT_TRUE(murmelo.startRecordingWithHotkey()) << murmelo.output().toStdString();
        e2e::speak(spoken);
        murmelo.pressHotkey();
    }

    QList<fakes::RecordedRequest> requestsTo(const QString &path) const
    {
        QList<fakes::RecordedRequest> matching;
        for (const fakes::RecordedRequest &request : services.requests())
            if (request.path == path)
                matching.append(request);
        return matching;
    }

    const QString transcribePath = QStringLiteral("/api/v1/ai/transcribe/");
    const QString refreshPath = QStringLiteral("/api/v1/auth/user/access_token_refresh/");
    fakes::FakeHttpServer services;
    e2e::TargetField field;
    e2e::MurmeloProcess murmelo{e2e::MurmeloProcess::programWithServiceAddresses(),
                                e2e::MurmeloProcess::serviceAddresses(services.baseUrl(), services.baseUrl())};
};

}

TEST_F(CloudDictationTest, AnExpiredAccessTokenIsRefreshedAndTheRequestSentOnceMore)
{
    services.onSequence("POST", transcribePath,
                        {fakes::ScriptedResponse::json(401, R"({"detail":"expired"})"),
                         fakes::ScriptedResponse::json(200, R"({"text":"hello from the road"})")});
    dictate();
    expectPastedAndRecordingDeleted(field, murmelo);
    const QList<fakes::RecordedRequest> sent = requestsTo(transcribePath);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer e2e-access");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer e2e-fresh");
    const QList<fakes::RecordedRequest> refreshes = requestsTo(refreshPath);
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_TRUE(refreshes[0].body.contains("e2e-refresh"));
}

TEST_F(CloudDictationTest, AStormOf503sOffersRetryKeepsTheRecordingAndTheRetrySucceeds)
{
    // The client tries four times before it gives up on a busy service.
    const auto busy = fakes::ScriptedResponse::json(503, R"({"detail":"busy"})");
    services.onSequence("POST", transcribePath,
                        {busy, busy, busy, busy, fakes::ScriptedResponse::json(200, R"({"text":"hello from the road"})")});
    dictate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo(transcribePath).size() == 4; }, 30000))
        << murmelo.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return murmelo.shows(retryOrange); }, 30000))
        << "no Retry button\n" << murmelo.output().toStdString();
    // The recording and its 16-bit copy stay for the retry.
    QTest::qWait(500);
    EXPECT_EQ(e2e::recordingFiles().size(), 2) << e2e::recordingFiles().join(' ').toStdString();
    ASSERT_TRUE(murmelo.clickWhatShows(retryOrange));
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();
    expectPastedAndRecordingDeleted(field, murmelo);
    EXPECT_EQ(requestsTo(transcribePath).size(), 5);
}

// The access token expired overnight and the back-end answers the refresh
// with 503 at start: an outage, not a sign-out. The user stays signed in, the
// dictation says that the service is unavailable and offers Retry, and once
// the back-end answers again the retry goes through without a new sign-in.
TEST_F(CloudDictationTest, AnOutageOfTheBackEndAtStartIsNoSignOut)
{
    AuthTokenManager::TokenUpdate expired;
    expired.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    runTask(AuthTokenManager::setTokens(expired));
    services.on("POST", refreshPath, fakes::ScriptedResponse::json(503, R"({"detail":"maintenance"})"));
    services.onRequest("POST", transcribePath, [](const fakes::RecordedRequest &request) {
        if (request.header("Authorization") == "Bearer e2e-fresh")
            return fakes::ScriptedResponse::json(200, R"({"text":"hello from the road"})");
        return fakes::ScriptedResponse::json(401, R"({"detail":"expired"})");
    });
    dictate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return murmelo.shows(retryOrange); }, 60000))
        << "no Retry button\n" << murmelo.output().toStdString();
    EXPECT_TRUE(murmelo.visibleWindowsSized(QSize(600, 400)).isEmpty()) << "the login page is shown";
    EXPECT_TRUE(field.text().isEmpty()) << field.text().toStdString();

    services.on("POST", refreshPath, fakes::ScriptedResponse::json(200, R"({"access_token":"e2e-fresh","expires_in":3600})"));
    ASSERT_TRUE(murmelo.clickWhatShows(retryOrange));
    expectPastedAndRecordingDeleted(field, murmelo);
}
