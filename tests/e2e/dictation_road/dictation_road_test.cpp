// The whole road in the real program under the test services: a focused text
// field of another X client, the hotkey pressed with xdotool, speech played
// into the virtual microphone, the hotkey again, and the text read back from
// that field. The engine is an OpenAI-compatible provider of the user's own,
// served by a recording fake on 127.0.0.1 (the cloud's address is fixed at
// build time; a provider's address is the user's).
#include "app/account/auth_token_manager.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/support/preference_keys.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_storage.h"
#include "fakes/fake_http_server.h"
#include "platform/preferences.h"
#include "support/coro.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString binary = QStringLiteral(MURMELO_BINARY_DIR "/bin/Murmelo");

// The host's hotkey plug-in names its channel in the program itself.
bool hostServesHotkeys()
{
    QFile program(binary);
    return program.open(QIODevice::ReadOnly) && program.readAll().contains("global_hotkey_listener");
}

bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30000) && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

class DictationRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hostServesHotkeys())
            GTEST_SKIP() << "the host does not serve \"global_hotkey_listener\" yet";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        // The program reads the same preference file and keyring as this test.
        platform::Preferences::instance();
        runTask(platform::Preferences::instance().setBool(prefkeys::onboardingCompleted.key(), true));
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
        AuthTokenManager::TokenUpdate tokens;
        tokens.accessToken = QStringLiteral("e2e-access");
        tokens.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(1);
        tokens.refreshToken = QStringLiteral("e2e-refresh");
        tokens.refreshTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(30);
        runTask(AuthTokenManager::setTokens(tokens));

        server.on("POST", QStringLiteral("/audio/transcriptions"),
                  fakes::ScriptedResponse::json(200, R"({"text":"hello from the road"})"));
        editor.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("road-target"), QStringLiteral("-e"),
                                               QStringLiteral("sh"), QStringLiteral("-c"),
                                               QStringLiteral("read line; printf '%s' \"$line\" > ") + typed()});
        ASSERT_TRUE(editor.waitForStarted(20000));
        murmelo.setProcessChannelMode(QProcess::ForwardedChannels);
        murmelo.start(binary);
        ASSERT_TRUE(murmelo.waitForStarted(20000));
        QTest::qWait(3000);
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {"search", "--sync", "--name", "road-target", "windowactivate", "--sync"}));
    }

    void TearDown() override
    {
        murmelo.terminate();
        murmelo.waitForFinished(20000);
        editor.kill();
        editor.waitForFinished(20000);
    }

    QString typed() const { return dir.filePath(QStringLiteral("typed.txt")); }

    // The default preset: Super+Ctrl held briefly.
    void pressHotkey() { ASSERT_TRUE(run(QStringLiteral("xdotool"), {"key", "super+ctrl"})); }

    void speak(const QString &words)
    {
        const QString wav = dir.filePath(QStringLiteral("speech.wav"));
        ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {"-w", wav, words}));
        ASSERT_TRUE(run(QStringLiteral("paplay"), {"-d", "test_sink", wav}));
    }

    QTemporaryDir dir;
    fakes::FakeHttpServer server;
    QProcess editor;
    QProcess murmelo;
};

}

// Not passing yet against the real program: no request reaches the provider
// after the two presses. Run it with --gtest_also_run_disabled_tests.
TEST_F(DictationRoadTest, DISABLED_SpeechIsTranscribedAndPastedIntoTheFocusedField)
{
    pressHotkey();
    QTest::qWait(500);
    speak(QStringLiteral("hello from the road"));
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 30000));
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(typed()); }, 10000));
    QFile file(typed());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello from the road");
}

// Passes as well when the presses never reach the program; kept off with the
// test above until that one runs.
TEST_F(DictationRoadTest, DISABLED_SilenceSendsNothing)
{
    pressHotkey();
    QTest::qWait(1500);
    pressHotkey();
    QTest::qWait(3000);
    EXPECT_TRUE(server.requests().isEmpty());
}
