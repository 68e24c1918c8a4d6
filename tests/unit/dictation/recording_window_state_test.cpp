/*
 * Tests the screen that drives the main window: the start-up sign-in check, hotkey and tray
 * presses, the hand-over to the settings, keyring waits, leftover recordings and the recording
 * panel's layout. Each test uses the fixture's fake HTTP server, fake clock, host channels, tray
 * and keyring, and builds a RecordingWindow over the fake window with ScriptedDialogs answering
 * its confirmations. A test usually stores tokens or leaves them out, starts the screen, then
 * presses through `host.press`. It then checks the window's visibility, the form's state, the tray
 * labels and the requests the server saw. HeldSecretStore wraps a memory store whose reads wait on
 * a Completer, so a keyring that holds its reads can be opened at a chosen moment.
 */
#include "app/audio/temporary_recording_dir.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/dictation/confirm_dialogs.h"
#include "app/dictation/recording_form.h"
#include "app/dictation/recording_form_state.h"
#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/host_channels/window_utils.h"
#include "app/i18n/current_translations.h"
#include "app/i18n/interface_language.h"
#include "app/settings/settings_frame_state.h"
#include "app/support/completer.h"
#include "app/settings/settings_page.h"
#include "app/settings/providers/providers_page.h"
#include "app/transcription/local/download_dialog.h"
#include "app/transcription/local/download_dialog_state.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "platform/folders.h"
#include "app/ui/widgets/app_title.h"
#include "app/ui/window_config.h"
#include "app/updates/updater.h"
#include "dictation_fixture.h"
#include "fakes/fake_http_server.h"
#include "unit/local_engine/local_engine_fixture.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Answers each question as scripted (yes by default) and writes it down.
class ScriptedDialogs final : public ConfirmDialogs
{
public:
    // The question is appended before the answer is returned, so tests can check which questions
    // were asked and in what order. `answer` is read on each call, so a test can change it between
    // two presses.
    QCoro::Task<bool> confirm(Question question) override
    {
        asked.append(question);
        co_return answer;
    }

    // Grows over the whole test and is never cleared, so a second confirmation shows up as a
    // second entry.
    QList<Question> asked;
    bool answer = true;
};

// A keyring whose reads wait until `open` is called, as while its unlock
// prompt is shown.
class HeldSecretStore final : public platform::SecretStore
{
public:
    // The items are written through runTask at construction. Writes do not wait on `m_opened`, so
    // filling the store never blocks.
    explicit HeldSecretStore(QMap<QString, QString> items)
    {
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            runTask(m_store.write(it.key(), it.value()));
    }

    // Completes the shared completer, which releases the reads that are waiting on it.
    void open() { m_opened->complete(); }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The shared_ptr is copied into the coroutine frame, so the completer lives as long as the
        // suspended read.
        const std::shared_ptr<Completer> opened = m_opened;
        auto opening = opened->settled();
        co_await opening;
        auto reading = m_store.read(key);
        co_return co_await reading;
    }
    // Only reads wait for `open`; writes and removals go straight to the memory store.
    QCoro::Task<> write(QString key, QString value) override { return m_store.write(key, value); }
    QCoro::Task<> remove(QString key) override { return m_store.remove(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override
    {
        const std::shared_ptr<Completer> opened = m_opened;
        auto opening = opened->settled();
        co_await opening;
        auto reading = m_store.readAll();
        co_return co_await reading;
    }
    QCoro::Task<> removeAll() override { return m_store.removeAll(); }

private:
    platform::MemorySecretStore m_store;
    // Shared by `read` and `readAll`, so one `open` releases both kinds of read.
    std::shared_ptr<Completer> m_opened = std::make_shared<Completer>();
};

class RecordingWindowTest : public DictationTest
{
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        // Each test starts signed out; only a test that stores tokens and starts the screen is
        // signed in by the start-up.
        AppState::isLoggedIn = false;
        // A start offers what earlier tests left in the recordings folder.
        recordings = runTask(getTemporaryRecordingDir());
        for (const QString &name : QDir(recordings).entryList(QDir::Files))
            QFile::remove(QDir(recordings).filePath(name));
        serveControllerStartUpFrom(server, clock);
        // Tells the screen that no editable element has focus, for the host's
        // `isEditableElementFocused` question.
        host.answers[QStringLiteral("isEditableElementFocused")] = false;
        // Replaces transcription with a fake that records the wav path it was given and returns
        // "hello there" as pasted. Tests read `transcribed` to count stops that reached
        // transcription.
        RecordingFormState::setTranscriber([this](QString wavPath) -> QCoro::Task<TranscriptionResult> {
            transcribed.append(wavPath);
            TranscriptionResult result;
            result.text = QStringLiteral("hello there");
            result.pcm16Path = transcription_service::pcm16PathFor(wavPath);
            result.pasted = true;
            co_return result;
        });
    }

    void TearDown() override
    {
        // The screen goes first and its posted work is settled; only then are the static hooks
        // cleared, so nothing left running calls a cleared hook.
        screen.reset();
        settle();
        RecordingFormState::setTranscriber(nullptr);
        TokenRefreshService::setHostLookup(nullptr);
        Updater::setInstance(nullptr);
        DictationTest::TearDown();
    }

    // Expiry times are relative to the fake clock. For example, storeTokens(-10, 86400 * 30) gives
    // an access token that expired 10 s ago and a refresh token valid for 30 days.
    void storeTokens(qint64 accessSeconds, qint64 refreshSeconds)
    {
        AuthTokenManager::TokenUpdate update;
        update.accessToken = QStringLiteral("access-1");
        update.accessTokenExpiresAt = clock.now().addSecs(accessSeconds);
        update.refreshToken = QStringLiteral("refresh-1");
        update.refreshTokenExpiresAt = clock.now().addSecs(refreshSeconds);
        runTask(AuthTokenManager::setTokens(update));
    }

    // The body is the same whatever `status` is: a new access token "access-2" expiring one hour
    // after the clock's now. Only the status decides whether the refresh succeeds.
    void answerRefresh(int status)
    {
        const QJsonObject body{{QStringLiteral("access_token"), QStringLiteral("access-2")},
                               {QStringLiteral("access_token_expires_at"),
                                clock.now().addSecs(3600).toString(Qt::ISODate)}};
        server.on("POST", QStringLiteral("/api/v1/auth/user/access_token_refresh/"),
                  fakes::ScriptedResponse::json(status, QJsonDocument(body).toJson()));
    }

    // Starts the screen and waits until its start-up sequence is through (the
    // hotkey is its last step); `tick` moves the clock meanwhile, for waits
    // inside the start-up such as the keyring retries.
    void startScreen(std::chrono::milliseconds tick = std::chrono::milliseconds(0))
    {
        // The dialogs are owned by the RecordingWindow; `questions` keeps only a raw pointer,
        // valid while `screen` lives.
        auto dialogs = std::make_unique<ScriptedDialogs>();
        questions = dialogs.get();
        screen = std::make_unique<RecordingWindow>(&window, std::move(dialogs));
        // Polls for up to 10 s of real time. Each poll moves the fake clock by `tick` when it is
        // non-zero, so clock-driven retries inside the start-up can run.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (tick.count())
                    clock.advance(tick);
                return controller().isLoginCheckFinished() && MacOSHotkeyListener::instance().isListening();
            },
            10000));
        settle();
    }

    // Starts the screen and returns once the tray and the hotkey are there,
    // whatever the sign-in check is still waiting for.
    bool startScreenUntilTheHotkeyListens()
    {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        questions = dialogs.get();
        screen = std::make_unique<RecordingWindow>(&window, std::move(dialogs));
        // Waits only for the hotkey, up to 5 s, not for the login check; tests use this when the
        // check is meant to stay unfinished.
        return QTest::qWaitFor([] { return MacOSHotkeyListener::instance().isListening(); }, 5000);
    }

    // Valid only after a start function has created `screen`.
    RecordingWindowState &controller() { return screen->state(); }
    // Null while the screen shows no recording form, e.g. on the login page or in the settings;
    // tests use this to tell those states from the signed-in recording window.
    RecordingFormState *form() { return screen->form() ? &screen->form()->state() : nullptr; }

    // The host shows the window when asked to; the fake window does not know the host.
    void pressAndLetTheHostShow()
    {
        host.press(QStringLiteral("onShortPress"));
        settle();
        // The window is shown by hand only when it is still hidden and the host was asked to show
        // it without focus, as the real host would do.
        if (!window.isVisible() && host.methods(fakes::FakeHostChannels::windowLevelChannel)
                                           .contains(QStringLiteral("showWindowWithoutFocus")))
            window.showWithoutFocus();
        settle();
    }

    QString recordings;
    fakes::FakeHttpServer server;
    std::unique_ptr<RecordingWindow> screen;
    ScriptedDialogs *questions = nullptr;
    QStringList transcribed;
};

}

// Table-driven: each case sets tokens, a refresh answer and the keyring lock, starts a fresh
// screen, and checks the sign-in state, auto-refresh, form and window visibility.
TEST_F(RecordingWindowTest, StartUpSignInCheckDecidesTheState)
{
    struct Case
    {
        const char *name;
        // Pair of (access, refresh) expiry offsets in seconds for storeTokens; nullopt stores
        // none.
        std::optional<std::pair<qint64, qint64>> tokens;
        std::optional<int> refreshStatus;
        // Locks the keyring after the tokens are stored and before the screen starts, so the
        // start-up reads meet a locked keyring.
        bool lockKeyringBeforeRefresh;
        bool signedIn;
        // The host leaves the window hidden until the screen knows what it shows.
        bool hiddenAtStart = false;
    };
    // The cases without tokens come first: a refresh of an earlier case may
    // still reach the server after it ended.
    const Case cases[] = {
        {"no tokens", std::nullopt, std::nullopt, false, false},
        {"no tokens, hidden", std::nullopt, std::nullopt, false, false, true},
        {"valid access token", std::pair<qint64, qint64>{3600, 86400 * 30}, std::nullopt, false, true},
        {"valid access token, hidden", std::pair<qint64, qint64>{3600, 86400 * 30}, std::nullopt, false, true, true},
        {"refreshed", std::pair<qint64, qint64>{-10, 86400 * 30}, 200, false, true},
        {"refresh refused", std::pair<qint64, qint64>{-10, 86400 * 30}, 401, false, false},
        {"keyring locked during refresh", std::pair<qint64, qint64>{-10, 86400 * 30}, 200, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no tokens, an open keyring and no recorded requests, since the
        // fixture is shared by the loop.
        runTask(AuthTokenManager::clearTokens());
        keyring->setLocked(false);
        server.clearRequests();
        if (c.tokens)
            storeTokens(c.tokens->first, c.tokens->second);
        if (c.refreshStatus)
            answerRefresh(*c.refreshStatus);
        // Set after storeTokens, so the tokens are written while the keyring is still open.
        keyring->setLocked(c.lockKeyringBeforeRefresh);
        if (c.hiddenAtStart)
            window.hide();
        else
            window.showWithoutFocus();
        // With a locked keyring, a 5 s tick per poll moves the clock past the start-up's keyring
        // retries. The keyring is opened again right after the start, so the next case begins
        // unlocked.
        startScreen(c.lockKeyringBeforeRefresh ? 5s : 0s);
        keyring->setLocked(false);
        EXPECT_FALSE(controller().isCheckingLogin());
        EXPECT_EQ(AppState::isLoggedIn, c.signedIn);
        EXPECT_EQ(TokenRefreshService::isAutoRefreshRunning(), c.signedIn);
        EXPECT_EQ(screen->form() != nullptr, c.signedIn);
        // Signed in, the recording window waits hidden for the hotkey.
        EXPECT_EQ(window.isVisible(), !c.signedIn);
        // Whatever the case, the tray menu was set at least once and the hotkey listens.
        EXPECT_GT(tray->menusSet, 0);
        EXPECT_TRUE(MacOSHotkeyListener::instance().isListening());
        // Signed out, neither the credits nor a refresh are asked for.
        if (!c.tokens) {
            for (const fakes::RecordedRequest &request : server.requests())
                EXPECT_FALSE(request.path.startsWith(QStringLiteral("/api/"))) << request.path.toStdString();
        }
        // The periodic check's first refresh runs on after the start-up: it
        // ends here, not in a later case or test.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Moves the clock 1 s per poll until no refresh is running, up to 10 s of real
                // time.
                clock.advance(1s);
                return !TokenRefreshService::isRefreshing();
            },
            10000));
        // The screen, the auto-refresh and the sign-in flag are reset per case, as TearDown would
        // do between tests.
        screen.reset();
        settle();
        TokenRefreshService::stopAutoRefresh();
        AppState::isLoggedIn = false;
    }
}

TEST_F(RecordingWindowTest, ASilentBackEndHoldsNeitherTheTrayNorTheHotkey)
{
    const QString userInfo = QStringLiteral("/api/v1/auth/user");
    // The answer waits one hour, so within the test the user-info request is never answered.
    fakes::ScriptedResponse silent = fakes::ScriptedResponse::json(200, R"({"email":"late@example.com"})");
    silent.delay = 1h;
    server.on("GET", userInfo, silent);
    storeTokens(3600, 86400 * 30);
    startScreen();
    // The credits are asked for beside the start-up, and stay unanswered.
    ASSERT_SOON_EQ(server.requests("GET", userInfo).size(), 1);
    // With no answer, no email is known, yet the tray and the hotkey are there and a press
    // records.
    EXPECT_FALSE(ApiService::email);
    EXPECT_GT(tray->menusSet, 0);
    ASSERT_TRUE(MacOSHotkeyListener::instance().isListening());
    pressAndLetTheHostShow();
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());
}

// The morning after a night offline: the access token has expired and the
// back-end takes the refresh but does not answer. The tray and the hotkey are
// there at once, a press records, and the refresh's failure keeps the sign-in.
TEST_F(RecordingWindowTest, ASilentBackEndAtStartHoldsNeitherTheTrayNorTheHotkeyNorTheSignIn)
{
    const QString refreshPath = QStringLiteral("/api/v1/auth/user/access_token_refresh/");
    fakes::ScriptedResponse silent = fakes::ScriptedResponse::json(200, R"({"access_token":"late"})");
    silent.delay = 1h;
    server.on("POST", refreshPath, silent);
    // With a 1 s request time limit, the hour-long delay becomes a timeout the client reports.
    ApiService::setRequestTimeout(1s);
    storeTokens(-10, 86400 * 30);
    window.hide();
    ASSERT_TRUE(startScreenUntilTheHotkeyListens());
    EXPECT_GT(tray->menusSet, 0);
    EXPECT_TRUE(AppState::isLoggedIn);
    // Only the hotkey was waited for, so the refresh is still pending here while the user is
    // already signed in.
    EXPECT_FALSE(controller().isLoginCheckFinished()) << "the refresh is still waiting for its answer";
    pressAndLetTheHostShow();
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());

    // Three attempts run into the time limit, 4 s and 8 s apart; then the
    // periodic check starts and tries once more at once.
    const auto refreshesEnded = [&] {
        return QTest::qWaitFor(
            [&] {
                clock.advance(500ms);
                return controller().isLoginCheckFinished() && !TokenRefreshService::isRefreshing();
            },
            30000);
    };
    EXPECT_TRUE(refreshesEnded());
    // Restores the 15 s time limit before the checks, so later requests in this test use it.
    ApiService::setRequestTimeout(15s);
    EXPECT_GE(server.requests("POST", refreshPath).size(), 3);
    EXPECT_TRUE(AppState::isLoggedIn);
    EXPECT_TRUE(TokenRefreshService::isAutoRefreshRunning());
    // The failed refreshes leave the stored refresh token in place, so the sign-in is kept.
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshToken()), QStringLiteral("refresh-1"));
}

// A back-end that answers 503 at start is an outage, not a sign-out: the user
// stays signed in, the window waits hidden for the hotkey, and once the
// back-end answers again the token is refreshed without a new sign-in.
TEST_F(RecordingWindowTest, AnOutageAtStartKeepsTheSignInUntilTheBackEndIsBack)
{
    const QString refreshPath = QStringLiteral("/api/v1/auth/user/access_token_refresh/");
    storeTokens(-10, 86400 * 30);
    // Every refresh is answered 503 until the route is replaced below.
    answerRefresh(503);
    window.hide();
    // The back-end client repeats a 503 after waits on the clock.
    startScreen(1s);
    // At least four refreshes: the first request and the client's three repeats.
    EXPECT_GE(server.requests("POST", refreshPath).size(), 4);
    EXPECT_TRUE(AppState::isLoggedIn);
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(form());
    EXPECT_TRUE(TokenRefreshService::isAutoRefreshRunning());
    EXPECT_FALSE(runTask(AuthTokenManager::hasValidAccessToken()));
    // The periodic check starts with a refresh of its own (a request and the
    // client's three repeats): it meets the outage too and ends before the
    // back-end is back, or the next check would find it running and skip.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(500ms);
            // Waits for a total of at least eight refreshes, four from the start-up and four from
            // the periodic check's first refresh, and for that refresh to end.
            return server.requests("POST", refreshPath).size() >= 8 && !TokenRefreshService::isRefreshing();
        },
        30000));

    server.on("POST", refreshPath,
              fakes::ScriptedResponse::json(200, R"({"access_token":"access-2","expires_in":3600})"));
    // Moves the clock past one check interval plus 5 s in 1 s steps, so the next periodic check
    // runs and meets the 200 answer.
    advance(std::chrono::seconds(TokenRefreshService::checkIntervalSeconds) + 5s, 1s);
    // The next check's refresh ends when its answer is in.
    ASSERT_SOON(!TokenRefreshService::isRefreshing()
                && runTask(AuthTokenManager::getAccessToken()) == QStringLiteral("access-2"));
    EXPECT_TRUE(runTask(AuthTokenManager::hasValidAccessToken()));
    EXPECT_TRUE(AppState::isLoggedIn);
}

// An unlock prompt of the keyring holds its read at start: the tray and the
// hotkey are there meanwhile, and a press waits for the answer, then records.
TEST_F(RecordingWindowTest, AKeyringThatHoldsItsReadHoldsNeitherTheTrayNorTheHotkey)
{
    storeTokens(3600, 86400 * 30);
    // The held store starts with the tokens the memory keyring holds, so the only difference at
    // start is that reads wait.
    auto held = std::make_unique<HeldSecretStore>(keyring->items());
    HeldSecretStore *store = held.get();
    platform::SecretStore::setInstance(std::move(held));
    // The held store is now the installed instance, so the fixture's keyring pointer is cleared.
    keyring = nullptr;
    // Without the in-memory copy, the start-up must read the tokens from the held store and wait.
    AuthTokenManager::forgetMemoryCopy();
    window.hide();
    ASSERT_TRUE(startScreenUntilTheHotkeyListens());
    EXPECT_GT(tray->menusSet, 0);
    EXPECT_TRUE(controller().isCheckingLogin());

    host.press(QStringLiteral("onShortPress"));
    settle();
    // A press while the login check waits starts no capture and shows no window.
    EXPECT_TRUE(capture.starts.isEmpty()) << "the press waits for the keyring";
    EXPECT_FALSE(window.isVisible());

    // Once the read is released, the check ends signed in, and the press that was waiting starts
    // the recording.
    store->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller().isLoginCheckFinished(); }, 5000));
    settle();
    EXPECT_TRUE(AppState::isLoggedIn);
    EXPECT_EQ(tray->itemByKey(QStringLiteral("log_in_out"))->label, t.logout());
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());
}

TEST_F(RecordingWindowTest, TheAccountsMaximumRecordingTimeArrivesWithTheCredits)
{
    // The user-info answer carries max_recording_minutes 7 after 200 ms, which arrives after the
    // form exists; the form's maximum must change to 7 min.
    fakes::ScriptedResponse figures = fakes::ScriptedResponse::json(200, R"({"max_recording_minutes":7})");
    figures.delay = 200ms;
    server.on("GET", QStringLiteral("/api/v1/auth/user"), figures);
    storeTokens(3600, 86400 * 30);
    startScreen();
    ASSERT_TRUE(form());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form()->maxDuration() == 7min; }, 10000));
}

TEST_F(RecordingWindowTest, ShortPressesShowWithoutFocusRecordThenStopAndTranscribe)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    ASSERT_TRUE(AppState::isLoggedIn);
    pressAndLetTheHostShow();
    const QStringList level = host.methods(fakes::FakeHostChannels::windowLevelChannel);
    EXPECT_TRUE(level.contains(QStringLiteral("showWindowWithoutFocus")));
    EXPECT_FALSE(window.calls().contains(QStringLiteral("show")));
    // The window is placed at the recording window's offset from window_utils.
    EXPECT_EQ(window.position(), window_utils::getOffsetRecordingWindow().toPoint());
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());
    EXPECT_TRUE(form()->isEscListenerActive());

    // The second short press stops the recording and hands the file to the fake transcriber once.
    pressAndLetTheHostShow();
    EXPECT_EQ(transcribed.size(), 1);
    EXPECT_FALSE(form()->isRecording());
    EXPECT_EQ(AppState::lastTranscription, QStringLiteral("hello there"));
}

TEST_F(RecordingWindowTest, PressesDuringAStartNeverStartASecondRecording)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    // Two presses with no settle between them: both arrive while the first start is still under
    // way, and only one capture starts. The second press must not stop it either, as no
    // transcription ran.
    host.press(QStringLiteral("onShortPress"));
    host.press(QStringLiteral("onShortPress"));
    settle();
    EXPECT_EQ(capture.starts.size(), 1);
    EXPECT_TRUE(transcribed.isEmpty());
}

TEST_F(RecordingWindowTest, HidingFollowsStateChangesNotRedraws)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    pressAndLetTheHostShow();
    ASSERT_TRUE(window.isVisible());
    // The tick redraws the panel every second; the window stays.
    advance(3s, 1s);
    emit controller().changed();
    settle();
    EXPECT_TRUE(window.isVisible());
    // The elapsed time follows the fake clock: three 1 s steps give 3 s.
    EXPECT_EQ(form()->elapsed(), 3s);
}

TEST_F(RecordingWindowTest, SignedOutPressShowsTheLoginWindowAndRecordsNothing)
{
    startScreen();
    window.hide();
    // Signed out, a press brings the login window up focused and released from floating, and
    // starts no capture.
    host.press(QStringLiteral("onShortPress"));
    settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isFocused());
    EXPECT_TRUE(host.methods(fakes::FakeHostChannels::windowLevelChannel).contains(QStringLiteral("releaseFloating")));
    EXPECT_TRUE(capture.starts.isEmpty());
    EXPECT_EQ(screen->currentBody()->objectName(), QStringLiteral("LoginPage"));
    EXPECT_EQ(screen->window()->windowTitle(), t.loginPage.title());
}

TEST_F(RecordingWindowTest, CloseButtonDuringARecordingAsksAndDiscardsOnlyOnYes)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    pressAndLetTheHostShow();
    // The path is taken while recording, so the test can check below that the discard deleted the
    // file.
    const QString path = *RecordingService::instance().currentPath();

    // A "no" keeps the recording and the window.
    questions->answer = false;
    window.simulateCloseRequest();
    settle();
    EXPECT_TRUE(form()->isRecording());
    EXPECT_TRUE(window.isVisible());

    questions->answer = true;
    window.simulateCloseRequest();
    settle();
    // Both close requests asked to discard, once answered no and once yes.
    EXPECT_EQ(questions->asked, (QList<ConfirmDialogs::Question>{ConfirmDialogs::Question::discardRecording,
                                                                 ConfirmDialogs::Question::discardRecording}));
    EXPECT_FALSE(form()->isRecording());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(transcribed.isEmpty());
}

TEST_F(RecordingWindowTest, SettingsHandOverKeepsTheRecordingPlaceAndAPressBringsItBack)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    pressAndLetTheHostShow();
    // The recording is stopped first, so opening the settings asks nothing.
    runTask(form()->stopAndTranscribe());
    window.showWithoutFocus();
    // This position is the one the recording window should come back to after the settings.
    window.simulateMove(QPoint(300, 200));

    runAdvancing(controller().openSettings());
    EXPECT_TRUE(controller().isSettingsOpen());
    EXPECT_EQ(window.size(), WindowConfig::getSettingsSize());
    EXPECT_EQ(screen->form(), nullptr);
    // Moving the settings window does not move the recording window's place.
    window.simulateMove(QPoint(10, 10));
    EXPECT_EQ(controller().savedPosition(), QPoint(300, 200));

    host.calls.clear();
    host.press(QStringLiteral("onShortPress"));
    // 200 ms of clock is enough for the press to close the settings, restore the size and
    // position, and start recording.
    advance(200ms);
    EXPECT_FALSE(controller().isSettingsOpen());
    EXPECT_EQ(window.position(), QPoint(300, 200));
    EXPECT_EQ(window.size(), WindowConfig::getRecordingSize());
    EXPECT_TRUE(host.methods(fakes::FakeHostChannels::windowLevelChannel).contains(QStringLiteral("showWindowWithoutFocus")));
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());
}

// Every opening of the settings makes a new view with new pages, starting on
// the home page, whatever page was shown when they closed.
TEST_F(RecordingWindowTest, SettingsOpenAfreshOnTheHomePage)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    runAdvancing(controller().openSettings());
    QPointer<SettingsPage> first = screen->findChild<SettingsPage *>();
    ASSERT_TRUE(first);
    EXPECT_EQ(screen->currentBody(), first.data());
    // Selects another page before closing, so the next opening can show that the choice was not
    // kept.
    first->state().select(2);

    runAdvancing(controller().closeSettings());
    // Runs the pending deleteLater calls, so the QPointer becomes null if the old page was
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(screen->findChild<SettingsPage *>(), nullptr);

    runAdvancing(controller().openSettings());
    auto *second = screen->findChild<SettingsPage *>();
    ASSERT_NE(second, nullptr);
    // The new page starts at the home index, not at the 2 selected before.
    EXPECT_EQ(second->state().selectedIndex(), SettingsFrameState::homeIndex);
    EXPECT_EQ(screen->currentBody(), second);
}

// The window is titled by what it shows, for screen readers and the desktop.
TEST_F(RecordingWindowTest, TheWindowTitleSaysWhetherItShowsTheRecordingWindowOrTheSettings)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    // On the recording window the title is the application's name; in the settings it is the
    // translated settings title.
    EXPECT_EQ(screen->window()->windowTitle(), QStringLiteral("Murmelo"));
    runAdvancing(controller().openSettings());
    EXPECT_EQ(screen->window()->windowTitle(), t.settings());
    runAdvancing(controller().closeSettings());
    EXPECT_EQ(screen->window()->windowTitle(), QStringLiteral("Murmelo"));
}

TEST_F(RecordingWindowTest, OpeningSettingsDuringARecordingDiscardsItOnlyWhenConfirmed)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    pressAndLetTheHostShow();
    questions->answer = false;
    // A "no" needs no clock, so runTask is enough. The "yes" below uses runAdvancing, since
    // opening the settings waits on the clock.
    runTask(controller().openSettingsWithConfirmation());
    EXPECT_FALSE(controller().isSettingsOpen());
    EXPECT_TRUE(form()->isRecording());
    questions->answer = true;
    runAdvancing(controller().openSettingsWithConfirmation());
    EXPECT_TRUE(controller().isSettingsOpen());
    // The confirmed opening discards the recording; nothing reaches transcription.
    EXPECT_FALSE(RecordingService::instance().isRecording());
    EXPECT_TRUE(transcribed.isEmpty());
}

TEST_F(RecordingWindowTest, SignInSuccessAndLossSwitchTheWindowAndTheTray)
{
    startScreen();
    ASSERT_FALSE(AppState::isLoggedIn);
    // An email is set before the success call, as a sign-in would leave it.
    ApiService::email = QStringLiteral("user@example.com");
    controller().onLoginSuccess();
    settle();
    EXPECT_TRUE(AppState::isLoggedIn);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(screen->form());
    ASSERT_TRUE(tray->itemByKey(QStringLiteral("log_in_out")));
    EXPECT_EQ(tray->itemByKey(QStringLiteral("log_in_out"))->label, t.logout());

    // Losing the sign-in brings back the visible login page, and the tray item reads "log in"
    // again.
    runTask(controller().handleLoginRequired());
    settle();
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(tray->itemByKey(QStringLiteral("log_in_out"))->label, t.login());
    EXPECT_EQ(screen->currentBody()->objectName(), QStringLiteral("LoginPage"));
}

// The sign-in is lost and the main window's screen goes while the tray is
// rebuilt (the application quitting): nothing is shown for a controller gone.
TEST_F(RecordingWindowTest, ASignInLostAsTheScreenGoesShowsNothingAfterIt)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    ASSERT_TRUE(AppState::isLoggedIn);
    window.hide();
    // The screen is destroyed while the tray menu is being set, in the middle of the sign-in loss.
    tray->whileSettingMenu = [this] { screen.reset(); };
    // The task is taken from the state before it runs, so it keeps running after the screen is
    // gone.
    auto losing = screen->state().handleLoginRequired();
    runTask(std::move(losing));
    settle();
    // The screen is gone and the window stays hidden: nothing was shown for the destroyed
    // controller.
    EXPECT_FALSE(screen);
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RecordingWindowTest, SignOutReshapesTheWindowForTheLoginScreen)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    runAdvancing(controller().onLogout());
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_EQ(window.size(), WindowConfig::getLoginSize());
    // Either centering call counts; the test accepts both.
    EXPECT_TRUE(window.calls().contains(QStringLiteral("centerUnderPointer")) || window.calls().contains(QStringLiteral("center")));
    EXPECT_TRUE(window.isVisible());
    // The window manager's frame, whose close button hides the window.
    EXPECT_EQ(window.titleBarStyle(), platform::TitleBarStyle::Normal);
    EXPECT_TRUE(window.isMinimizable());
    // With the normal frame, a close request hides the window.
    window.simulateCloseRequest();
    ASSERT_SOON(!window.isVisible());
}

TEST_F(RecordingWindowTest, TheRecordingWindowAndTheSettingsBarShowTheLogoWithTheName)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    // Exactly one title widget on the recording window, and one inside the settings page.
    ASSERT_EQ(screen->findChildren<AppTitle *>().size(), 1);
    runAdvancing(controller().openSettings());
    auto *settings = screen->findChild<SettingsPage *>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->findChildren<AppTitle *>().size(), 1);
}

TEST_F(RecordingWindowTest, ResumeChecksTheTokensFiveSecondsLaterOnlyWhenSignedIn)
{
    startScreen();
    // Signed out, a resume starts no auto-refresh even after 6 s.
    controller().onApplicationResumed();
    advance(6s, 500ms);
    EXPECT_FALSE(TokenRefreshService::isAutoRefreshRunning());

    storeTokens(3600, 86400 * 30);
    AppState::isLoggedIn = true;
    // Signed in, the check comes 5 s after the resume: not yet at 4 s, running by 6 s.
    controller().onApplicationResumed();
    advance(4s, 500ms);
    EXPECT_FALSE(TokenRefreshService::isAutoRefreshRunning());
    advance(2s, 500ms);
    EXPECT_TRUE(TokenRefreshService::isAutoRefreshRunning());
}

TEST_F(RecordingWindowTest, TrayIconPopsTheMenuAndTheRecordingItemToggles)
{
    storeTokens(3600, 86400 * 30);
    startScreen();
    // Both a left and a right mouse-down pop the menu, so popUps counts 2.
    emit tray->iconMouseDown();
    emit tray->iconRightMouseDown();
    EXPECT_EQ(tray->popUps, 2);
    ASSERT_TRUE(tray->click(QStringLiteral("recording")));
    settle();
    EXPECT_TRUE(host.methods(fakes::FakeHostChannels::windowLevelChannel).contains(QStringLiteral("showWindowWithoutFocus")));
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());
}

TEST_F(RecordingWindowTest, WithoutATrayTheWindowSaysHowItComesBackUntilClosedOnce)
{
    // Without a tray, a notice tells how the window comes back. The first close request hides it
    // for good.
    tray->available = false;
    storeTokens(3600, 86400 * 30);
    startScreen();
    const auto *notice = screen->findChild<QLabel *>(QStringLiteral("noTrayNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(controller().showsNoTrayNotice());
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), t.noTrayNotice());

    window.simulateCloseRequest();
    settle();
    EXPECT_FALSE(controller().showsNoTrayNotice());
    EXPECT_TRUE(notice->isHidden());
}

TEST_F(RecordingWindowTest, WithATrayNoNoticeIsShown)
{
    startScreen();
    EXPECT_FALSE(controller().showsNoTrayNotice());
    // With a tray, the notice label exists but stays hidden.
    EXPECT_TRUE(screen->findChild<QLabel *>(QStringLiteral("noTrayNotice"))->isHidden());
}

TEST_F(RecordingWindowTest, ALockedKeyringAtStartIsSaidAndReadAgainUntilItOpens)
{
    storeTokens(3600, 86400 * 30);
    // Forgetting the in-memory copy makes the start-up read the locked keyring.
    AuthTokenManager::forgetMemoryCopy();
    keyring->setLocked(true);
    window.hide();
    startScreen();
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_TRUE(controller().isKeyringUnavailable());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(screen->currentBody()->objectName(), QStringLiteral("keyringUnavailable"));
    EXPECT_EQ(qobject_cast<QLabel *>(screen->currentBody())->text(), t.keyringUnavailable());

    // One retry interval plus 1 s, in 500 ms steps, passes while still locked: the notice stays.
    advance(RecordingWindowState::keyringRetryInterval + 1s, 500ms);
    EXPECT_TRUE(controller().isKeyringUnavailable()) << "still locked";
    EXPECT_EQ(screen->currentBody()->objectName(), QStringLiteral("keyringUnavailable"));

    keyring->setLocked(false);
    // After opening, the next retry reads the tokens and signs in, and the window hides for the
    // hotkey.
    advance(RecordingWindowState::keyringRetryInterval + 1s, 500ms);
    EXPECT_FALSE(controller().isKeyringUnavailable());
    EXPECT_TRUE(AppState::isLoggedIn);
    EXPECT_TRUE(TokenRefreshService::isAutoRefreshRunning());
    EXPECT_TRUE(screen->form());
    EXPECT_FALSE(window.isVisible()) << "signed in, the window waits for the hotkey";
    EXPECT_EQ(tray->itemByKey(QStringLiteral("log_in_out"))->label, t.logout());
}

TEST_F(RecordingWindowTest, ALeftoverRecordingIsOfferedAtStartAndOlderOnesAreDeleted)
{
    const QDir folder(recordings);
    const QByteArray speech = localenginetest::wavBytes(16000);
    // Two recordings with their pcm16 siblings, named 1000 and 2000. The start-up keeps only
    // recording_2000.wav and deletes the rest.
    for (const char *name : {"recording_1000.wav", "recording_1000_pcm16.wav", "recording_2000.wav", "recording_2000_pcm16.wav"})
        localenginetest::writeFile(folder.filePath(name), speech);
    const QString newest = folder.filePath("recording_2000.wav");
    storeTokens(3600, 86400 * 30);
    window.hide();
    startScreen();
    settle();
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"recording_2000.wav"});
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->offersLeftoverRecording());
    // The offer is shown as the form's error message with a retry, and the window is shown without
    // focus.
    EXPECT_EQ(form()->errorMessage(), t.recording.leftoverRecording());
    EXPECT_TRUE(form()->canRetry());
    EXPECT_TRUE(host.methods(fakes::FakeHostChannels::windowLevelChannel).contains(QStringLiteral("showWindowWithoutFocus")));

    // Retrying sends the kept file to the fake transcriber; after that the folder is empty.
    runTask(form()->retryTranscription());
    settle();
    EXPECT_EQ(transcribed, QStringList{newest});
    EXPECT_FALSE(form()->hasError());
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty());
}

// The text box keeps its 100 high and its whole border while a notice of a few
// lines is shown, in languages with long texts too; nothing overlaps it.
TEST_F(RecordingWindowTest, TheTextBoxKeepsItsHeightAndBorderBesideANotice)
{
    // The "alwaysOpen" close behaviour keeps the window after the second press stops and
    // transcribes, so the transcription box is there to measure.
    runTask(prefs.store().setString(prefkeys::recordingWindowCloseBehavior.key(), QStringLiteral("alwaysOpen")));
    storeTokens(3600, 86400 * 30);
    startScreen();
    // Sized and shown, so the layout has real geometry for the checks below.
    screen->resize(WindowConfig::getRecordingSize());
    screen->show();
    pressAndLetTheHostShow();
    pressAndLetTheHostShow();
    ASSERT_TRUE(form() && form()->transcription());
    for (const char *language : {"en", "de", "pl", "ru"}) {
        runTask(locale::setLanguage(QString::fromLatin1(language)));
        // Emitted for each language, so each translated notice is laid out again.
        emit form()->notice(t.recording.localModelError(QStringLiteral(
                                "Exception: Local model not downloaded. Please download the model first.")),
                            RecordingFormState::noticeMs, RecordingFormState::NoticeOutcome::failure);
        settle();

        RecordingForm *panel = screen->form();
        // Maps a widget's rectangle into the panel's coordinates, so widgets from different
        // parents can be compared.
        const auto placeOf = [panel](const QWidget *widget) {
            return QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size());
        };
        auto *text = panel->findChild<QWidget *>(QStringLiteral("transcription"));
        auto *notice = panel->findChild<QLabel *>(QStringLiteral("notice"));
        auto *menu = panel->findChild<QWidget *>(QStringLiteral("modeMenu"));
        ASSERT_TRUE(text && notice && menu);
        ASSERT_TRUE(notice->isVisible());
        EXPECT_EQ(text->height(), 100) << language;
        EXPECT_TRUE(panel->rect().contains(placeOf(text))) << language;
        EXPECT_TRUE(panel->rect().contains(placeOf(notice))) << language;
        // The notice is tall enough for its wrapped text at its width, so no line is cut.
        EXPECT_GE(notice->height(), notice->heightForWidth(notice->width())) << language;
        EXPECT_FALSE(placeOf(text).intersects(placeOf(menu))) << language;
        EXPECT_FALSE(placeOf(text).intersects(placeOf(notice))) << language;
        EXPECT_FALSE(placeOf(menu).intersects(placeOf(notice))) << language;
    }
    // English is restored, so later tests see English texts.
    runTask(locale::setLanguage(QStringLiteral("en")));
}

// A download started on the providers page holds the settings as one from the
// mode editor does: a press asks first; no keeps the settings and the download,
// yes ends the download (no part file, no dialog left) and records.
TEST_F(RecordingWindowTest, AProvidersPageDownloadIsAskedAboutBeforeThePressClosesTheSettings)
{
    fakes::FakeHttpServer hub;
    // 2 MiB sent in 8 KiB chunks every 10 ms: 256 chunks, about 2.56 s. The download is still
    // running when the presses come.
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, QByteArray(2 * 1024 * 1024, 'm'));
    slow.chunkSize = 8 * 1024;
    slow.chunkDelay = 10ms;
    hub.on("GET", QStringLiteral("/ggerganov/whisper.cpp/resolve/main/ggml-small.bin"), slow);
    transcription_service::setModelHubUrl(hub.baseUrl());
    // Restores the hub URL when the test leaves, even through a failed ASSERT.
    struct ModelHubReset
    {
        ~ModelHubReset() { transcription_service::setModelHubUrl({}); }
    } reset;
    // The `.part` file the download writes; chopped(5) removes the ".part" suffix to get the
    // finished model file. Both are removed so the download starts fresh.
    const QString part = modelFilePath(platform::folders::applicationSupport(), *findLocalModel("standard")) + ".part";
    QFile::remove(part);
    QFile::remove(part.chopped(5));

    storeTokens(3600, 86400 * 30);
    startScreen();
    runAdvancing(controller().openSettings());
    auto *settings = screen->findChild<SettingsPage *>();
    ASSERT_NE(settings, nullptr);
    settings->state().select(2);
    settle();
    auto *page = settings->findChild<ProvidersPage *>();
    ASSERT_NE(page, nullptr);
    // The window is not on a screen here: the page loads when shown.
    runTask(page->state().loadProviders());
    page->state().toggleLocalModels();
    settle();
    auto *button = page->findChild<QToolButton *>(QStringLiteral("downloadLocalModel_standard"));
    ASSERT_NE(button, nullptr);
    button->click();
    QPointer<DownloadProgressDialog> dialog = screen->findChild<DownloadProgressDialog *>();
    ASSERT_TRUE(dialog);
    // Progress above zero means the download is under way before the press.
    ASSERT_SOON(dialog->state().progress() > 0);

    questions->answer = false;
    host.press(QStringLiteral("onShortPress"));
    advance(200ms);
    // A "no" asks once about cancelling the download, and keeps the settings, the download and its
    // part file.
    EXPECT_EQ(questions->asked, QList<ConfirmDialogs::Question>{ConfirmDialogs::Question::cancelDownload});
    EXPECT_TRUE(controller().isSettingsOpen());
    EXPECT_TRUE(transcription_service::localTranscriptionService().isDownloading());
    EXPECT_TRUE(QFile::exists(part));

    questions->answer = true;
    host.press(QStringLiteral("onShortPress"));
    advance(200ms);
    // The second press asks again; the "yes" ends the download, removes the part file and the
    // dialog, closes the settings and records.
    EXPECT_EQ(questions->asked.size(), 2);
    EXPECT_FALSE(controller().isSettingsOpen());
    EXPECT_FALSE(transcription_service::localTranscriptionService().isDownloading());
    EXPECT_FALSE(QFile::exists(part));
    ASSERT_SOON(!dialog);
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());
}
