// A first start walked through to the end, in this process as the host program
// runs it (app entry, host plug-ins with the X11 and PulseAudio backends) under
// the test services: the sign-in's callback link is handed in by a second
// start of Murmelo over the deep-link socket, the permissions are checked for
// real, speech played into the virtual microphone moves the levels, the hotkey
// is pressed with xdotool, and the fake cloud's sentence ends up in the try-it
// step and on the clipboard. The back-end and the cloud are fakes on
// 127.0.0.1, given to the services as a test may; the built program's
// addresses are fixed.
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/account/api_service.h"
#include "app/account/browser_sign_in_session.h"
#include "app/account/token_refresh_service.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/permissions_step.h"
#include "app/onboarding/permissions_step_state.h"
#include "app/onboarding/setup/setup_step.h"
#include "app/onboarding/setup/setup_step_state.h"
#include "app/dictation/recording_window.h"
#include "app/onboarding/try_it/try_it_step.h"
#include "app/onboarding/try_it/try_it_step_state.h"
#include "app/support/preference_keys.h"
#include "app/ui/main_app.h"
#include "fakes/fake_http_server.h"
#include "platform/deep_links.h"
#include "platform/preferences.h"
#include "started_as_host.h"
#include "support/coro.h"
#include "support/shown_child.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString binary = QStringLiteral(MURMELO_BINARY_DIR "/bin/Murmelo");
const QByteArray sentence = "Hello from the first run";

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class OnboardingEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        ASSERT_TRUE(QFileInfo::exists(binary)) << "the second start needs the built program";
        ASSERT_FALSE(host::sessionProblem());
        server.on("POST", QStringLiteral("/api/v1/auth/oauth/exchange/"),
                  fakes::ScriptedResponse::json(200, R"({"access_token":"e2e-access","refresh_token":"e2e-refresh",
                      "access_token_expires_in":3600,"refresh_token_expires_in":86400})"));
        server.on("GET", QStringLiteral("/api/v1/auth/user"),
                  fakes::ScriptedResponse::json(200, R"({"email":"first@run.test","available_credits":100})"));
        server.on("GET", QStringLiteral("/api/v1/auth/user/access_token_validate/"), fakes::ScriptedResponse::json(200, "{}"));
        server.on("POST", QStringLiteral("/api/v1/ai/transcribe/"),
                  fakes::ScriptedResponse::json(200, R"({"text":")" + sentence + R"("})"));
        ApiService::setDefaultBaseUrl(server.baseUrl());
        TokenRefreshService::setBackendUrl(server.baseUrl());
        TokenRefreshService::setHostLookup([](QString) -> QCoro::Task<bool> { co_return true; });
        transcription_service::setCloudServiceUrl(server.baseUrl());
        BrowserSignInSession::setUrlOpener([this](const QUrl &page) {
            openedPages.append(page);
            return true;
        });

        ASSERT_TRUE(program->start());
        program->window()->show();
    }

    void TearDown() override
    {
        program.reset();
        BrowserSignInSession::setUrlOpener(nullptr);
        TokenRefreshService::stopAutoRefresh();
        TokenRefreshService::setHostLookup(nullptr);
        transcription_service::setCloudServiceUrl(QString());
    }

    OnboardingPage *page() const { return program->window()->findChild<OnboardingPage *>(); }

    // The shown button of that name in the current step, once there.
    QPushButton *button(const QString &name, int waitMs = 20000)
    {
        QPushButton *found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = page() ? testsupport::shownChild<QPushButton>(page()->currentStepWidget(), name) : nullptr;
                return found && found->isEnabled();
            },
            waitMs);
        return shown ? found : nullptr;
    }

    bool click(const QString &name, int waitMs = 20000)
    {
        QPushButton *target = button(name, waitMs);
        if (!target)
            return false;
        target->click();
        return true;
    }

    bool reachStep(int step)
    {
        return QTest::qWaitFor([&] { return page() && page()->state()->currentStep() == step; }, 20000);
    }

    // The host has taken the hotkey and watches for it.
    static bool hostListens() { return MacOSHotkeyListener::instance().isListening(); }

    void pressHotkey() { ASSERT_TRUE(run(QStringLiteral("xdotool"), {"key", "super+ctrl"})); }

    // Plays the sentence into the virtual microphone while the event loop runs,
    // so the levels keep coming.
    void speak()
    {
        const QString speech = dir.filePath(QStringLiteral("speech.wav"));
        ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {"-w", speech, QString::fromLatin1(sentence)}));
        QProcess player;
        player.start(QStringLiteral("paplay"), {"-d", "test_sink", speech});
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(player.exitCode(), 0);
    }

    fakes::FakeHttpServer server;
    QList<QUrl> openedPages;
    std::unique_ptr<StartedAsHost> program = std::make_unique<StartedAsHost>();
    QTemporaryDir dir;
};

}

TEST_F(OnboardingEndToEnd, AFirstStartIsWalkedThroughToTheRecordingScreen)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return page() != nullptr; }, 30000)) << "no onboarding on a first start";
    ASSERT_TRUE(click(QStringLiteral("continue")));

    // Sign-in: the browser is asked for Google's page, the link comes back through a second start.
    ASSERT_TRUE(reachStep(1));
    ASSERT_TRUE(click(QStringLiteral("signIn_google-oauth2")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openedPages.isEmpty(); }, 10000));
    EXPECT_EQ(openedPages.first().path(), "/desktop-deeplink-oauth/login/google-oauth2/");
    QProcess second;
    second.start(binary, {QStringLiteral("murmelo-oauth://callback?code=e2e-code&temp_token=e2e-temp")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(click(QStringLiteral("continue"))) << "the sign-in did not complete";
    bool exchanged = false;
    for (const fakes::RecordedRequest &request : server.requests())
        exchanged |= request.path == QLatin1String("/api/v1/auth/oauth/exchange/") && request.body.contains("e2e-code");
    EXPECT_TRUE(exchanged);

    // Permissions: the capture device opens and XTest is there.
    ASSERT_TRUE(reachStep(2));
    auto *permissions = qobject_cast<PermissionsStep *>(page()->currentStepWidget());
    ASSERT_NE(permissions, nullptr);
    ASSERT_TRUE(click(QStringLiteral("mainButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return permissions->state()->microphoneGranted(); }, 20000))
        << "the microphone did not open";
    ASSERT_TRUE(click(QStringLiteral("mainButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return permissions->state()->accessibilityGranted(); }, 20000))
        << "no key posting";
    ASSERT_TRUE(click(QStringLiteral("mainButton")));

    // Set-up: the microphone's level moves with the speech, the hotkey is proven
    // by a press, and one dictation language is chosen.
    ASSERT_TRUE(reachStep(3));
    auto *setup = qobject_cast<SetupStep *>(page()->currentStepWidget());
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup->state()->isListening(); }, 20000)) << "no level check";
    double setupLevel = 0;
    QObject::connect(setup->state(), &SetupStepState::levelChanged, setup,
                     [&setupLevel](double level) { setupLevel = std::max(setupLevel, level); });
    speak();
    // The levels of the end of the speech come a moment after it has played.
    EXPECT_TRUE(QTest::qWaitFor([&] { return setupLevel > 0.1; }, 30000))
        << "the set-up level did not move: " << setupLevel;
    ASSERT_TRUE(click(QStringLiteral("next")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup->state()->stage() == SetupStage::hotkey; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup->state()->isWaitingForHotkey() && hostListens(); }, 10000));
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup->state()->hotkeyPressed(); }, 10000)) << "the press did not arrive";
    ASSERT_TRUE(click(QStringLiteral("next")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup->state()->stage() == SetupStage::languages; }, 10000));
    ASSERT_TRUE(click(QStringLiteral("language_en")));
    ASSERT_TRUE(click(QStringLiteral("next")));

    // Try it: the hotkey starts a recording, the level moves with the speech, the
    // second press transcribes and the sentence is shown and on the clipboard.
    ASSERT_TRUE(reachStep(4));
    auto *step = qobject_cast<TryItStep *>(page()->currentStepWidget());
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(click(QStringLiteral("mainButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hostListens(); }, 10000));
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step->state()->isRecording(); }, 10000)) << "the press did not arrive";
    double loudest = 0;
    QObject::connect(RecordingService::instance().amplitudeStream(), &LevelStream::value, step,
                     [&loudest](double level) { loudest = std::max(loudest, level); });
    speak();
    EXPECT_TRUE(QTest::qWaitFor([&] { return loudest > 0.1; }, 30000)) << "the level did not move: " << loudest;
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step->state()->status() == TryItStepState::Status::text; }, 30000))
        << "status " << int(step->state()->status());
    QLabel *shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (shown = testsupport::shownChild<QLabel>(step, QStringLiteral("resultText"))); }, 30000));
    EXPECT_EQ(shown->text(), QString::fromLatin1(sentence));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(sentence));

    ASSERT_TRUE(click(QStringLiteral("continue")));
    ASSERT_TRUE(click(QStringLiteral("getStarted")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page() == nullptr; }, 20000)) << "the onboarding stayed";
    EXPECT_NE(program->window()->findChild<RecordingWindow *>(), nullptr);
    EXPECT_EQ(runTask(platform::Preferences::instance().getBool(prefkeys::onboardingCompleted.key())), true);
}
