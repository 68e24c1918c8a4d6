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
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == spoken; }, 30000))
        << "field: " << field.text().toStdString() << "\n" << murmelo.output().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const fakes::RecordedRequest &request = server.requests().first();
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-e2e");
    // The recording and its 16-bit copy go once the text is pasted.
    EXPECT_TRUE(QTest::qWaitFor([] { return e2e::recordingFiles().isEmpty(); }, 10000))
        << e2e::recordingFiles().join(' ').toStdString();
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
    // The window stays with its message rather than vanishing.
    EXPECT_TRUE(murmelo.hasVisibleWindow());
}
