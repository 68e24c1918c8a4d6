// Both windows in one process: the real recording window controller with the
// real inter-window handler on the main engine, and real picker windows made by
// the multi-window facility, each with its own engine and channel.
#include "app/account/auth_token_manager.h"
#include "app/dictation/confirm_dialogs.h"
#include "app/dictation/recording_form.h"
#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/picker/mode_picker_control.h"
#include "app/picker/mode_picker_page_state.h"
#include "app/picker/mode_picker_protocol.h"
#include "app/updates/updater.h"
#include "fakes/fake_http_server.h"
#include "platform/engine.h"
#include "platform/multi_window.h"
#include "platform/screen_info.h"
#include "recording_focus_return.h"
#include "unit/dictation/dictation_fixture.h"

#include <QTest>
#include <QWidget>

using namespace std::chrono_literals;
namespace protocol = mode_picker_protocol;

namespace {

// Confirms every question, so the recording window goes on without any dialog.
class YesDialogs final : public ConfirmDialogs
{
public:
    QCoro::Task<bool> confirm(Question) override { co_return true; }
};

// One picker window as the facility made it.
struct PickerWindow
{
    qint64 id = 0;
    // A guarded pointer, null once the engine is destroyed; window and state are plain pointers
    // into the engine's objects.
    QPointer<platform::Engine> engine;
    fakes::FakeWindowControl *window = nullptr;
    ModePickerPageState *state = nullptr;
};

class PickerProtocolTest : public DictationTest
{
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        serveControllerStartUpFrom(server, clock);
        host.answers[QStringLiteral("isEditableElementFocused")] = false;
        // Transcription answers "hello" at once, with the 16-bit path derived from the recording,
        // so recordings finish without a service.
        RecordingFormState::setTranscriber([](QString wavPath) -> QCoro::Task<TranscriptionResult> {
            TranscriptionResult result;
            result.text = QStringLiteral("hello");
            result.pcm16Path = transcription_service::pcm16PathFor(wavPath);
            result.pasted = true;
            co_return result;
        });
        // The facility's main engine is where extra windows find "app/main_handler";
        // the controller serves it on the main messenger of the host's channels.
        mainEngine.messenger()->setHandler(QStringLiteral("app/main_handler"), [this](platform::MethodCall call) {
            return messenger.call(QStringLiteral("app/main_handler"), std::move(call));
        });
        facility.setMainEngine(&mainEngine);
        platform::MultiWindow::setInstance(&facility);

        // Three modes with ids dictate, translate and notes, stored in that order, with the first
        // made active.
        QList<Mode> modes;
        for (const char *name : {"Dictate", "Translate", "Notes"}) {
            Mode mode = ModeStorage::defaultMode();
            mode.id = QString::fromLatin1(name).toLower();
            mode.name = QString::fromLatin1(name);
            modes.append(mode);
        }
        runTask(ModeStorage::reorderModes(modes));
        runTask(ActiveModeManager::setActiveMode(modes.first()));
        // Tokens that expire one hour and thirty days after the clock's now are stored before any
        // test starts the screen.
        AuthTokenManager::TokenUpdate update;
        update.accessToken = QStringLiteral("access-1");
        update.accessTokenExpiresAt = clock.now().addSecs(3600);
        update.refreshToken = QStringLiteral("refresh-1");
        update.refreshTokenExpiresAt = clock.now().addDays(30);
        runTask(AuthTokenManager::setTokens(update));
    }

    void TearDown() override
    {
        // The screen is destroyed and settled first, so its clean-up still reaches the facility.
        // The process-wide transcriber, host lookup and updater are then cleared.
        screen.reset();
        settle();
        platform::MultiWindow::setInstance(nullptr);
        RecordingFormState::setTranscriber(nullptr);
        TokenRefreshService::setHostLookup(nullptr);
        Updater::setInstance(nullptr);
        DictationTest::TearDown();
    }

    // The picker window's entry, as the app runs it, over a window that exists
    // only as state. `startLate` keeps a picker from serving its channel until
    // the test lets it, as a picker still starting up.
    void pickerEntry(platform::Engine &engine, const QStringList &arguments)
    {
        // Every picker window must be started with the picker argument in third place.
        EXPECT_EQ(arguments.value(2), protocol::windowArgument);
        if (refuseWindows)
            throw Exception(QStringLiteral("No more windows"));
        // The engine's window is a bare widget; show, size and focus calls go to the
        // FakeWindowControl, parented to the engine.
        engine.setWindow(new QWidget);
        PickerWindow made;
        made.id = engine.id();
        made.engine = &engine;
        made.window = new fakes::FakeWindowControl(&engine);
        made.state = new ModePickerPageState(&callMain, made.window, clock,
                                             std::make_unique<RecordingFocusReturn>(&focus), &engine);
        // A late picker does not serve its channel; a test calls start on it by hand.
        if (!startLate)
            made.state->start(*engine.messenger());
        pickers.append(made);
    }

    // The picker's report function: it calls the main window by its id on "app/main_handler"
    // through the current facility.
    static QCoro::Task<platform::Value> callMain(QString method, platform::Value arguments)
    {
        auto call = platform::MultiWindow::instance().invokeMethod(platform::MultiWindow::mainWindowId,
                                                                   QStringLiteral("app/main_handler"), method, arguments);
        co_return co_await call;
    }

    // Waits up to ten seconds until the login check is over and the hotkey listener runs, so
    // presses reach the controller.
    void startScreen()
    {
        screen = std::make_unique<RecordingWindow>(&window, std::make_unique<YesDialogs>());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !controller().isCheckingLogin() && MacOSHotkeyListener::instance().isListening(); }, 10000));
        settle();
    }

    void longPress()
    {
        host.press(QStringLiteral("onLongPress"));
        settle();
    }

    RecordingWindowState &controller() { return screen->state(); }
    ModePickerControl &picker() { return controller().picker(); }
    RecordingFormState *form() { return screen->form() ? &screen->form()->state() : nullptr; }
    // Need at least one picker; form() is null while the screen has no form.
    ModePickerPageState &lastPicker() { return *pickers.last().state; }
    fakes::FakeWindowControl &lastPickerWindow() { return *pickers.last().window; }

    QString activeModeId() { return runTask(ActiveModeManager::getActiveMode()).id; }

    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
    platform::MultiWindow facility{
        [this](platform::Engine &engine, const QStringList &arguments) { pickerEntry(engine, arguments); }};
    fakes::FakeHttpServer server;
    std::unique_ptr<RecordingWindow> screen;
    QList<PickerWindow> pickers;
    QStringList focus;
    bool refuseWindows = false;
    bool startLate = false;
};

class FixedScreen final : public platform::ScreenInfo
{
public:
    // Reports one primary display of the given size, with its geometry at the origin and a scale
    // of 1.
    explicit FixedScreen(QSize size) : m_size(size) {}
    platform::DisplayInfo primaryDisplay() const override { return {m_size, QRect(QPoint(), m_size), 1.0}; }

private:
    QSize m_size;
};

}

// The width stays 340; the height is 256 for up to four modes and grows 40 per extra mode, capped
// at half the display. For example, 10 modes want 496, which a 992-tall display allows but a
// 900-tall one caps at 450.
TEST(PickerWindowSize, GrowsWithTheModesUpToHalfTheDisplay)
{
    struct Case
    {
        int count;
        QSize display;
        int height;
    };
    const Case cases[] = {
        {0, {1440, 900}, 256},   {4, {1440, 900}, 256},   {5, {1440, 900}, 296},
        {10, {1440, 992}, 496},  {10, {1440, 900}, 450},  {100, {1920, 1080}, 540},
        // Half of a small display is below the smallest picker: the smallest wins.
        {10, {800, 400}, 256},
        // A display that cannot be read counts as 1200 points tall.
        {100, {}, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(ModePickerControl::computePickerWindowSize(c.count, FixedScreen(c.display)), QSize(340, c.height));
    }
}

TEST_F(PickerProtocolTest, StartUpPreLaunchesOneHiddenPickerThatReportsReady)
{
    startScreen();
    ASSERT_EQ(pickers.size(), 1);
    // Start-up makes exactly one picker, hidden and not open, and the control keeps its id.
    EXPECT_EQ(picker().pickerWindowId(), pickers.first().id);
    EXPECT_FALSE(lastPickerWindow().isVisible());
    EXPECT_FALSE(picker().isPickerOpen());
}

TEST_F(PickerProtocolTest, LongPressShowsTheModesAndShortPressesCycleWithoutRecording)
{
    startScreen();
    longPress();
    ASSERT_TRUE(picker().isPickerOpen());
    EXPECT_EQ(pickers.size(), 1);
    EXPECT_TRUE(lastPickerWindow().isVisible());
    EXPECT_EQ(lastPicker().modes(), (QStringList{"Dictate", "Translate", "Notes"}));
    EXPECT_EQ(lastPicker().selectedIndex(), 0);
    // Three modes fit the smallest size, 340x256.
    EXPECT_EQ(lastPickerWindow().size(), QSize(340, 256));
    // The keys as pressed here, never the stored preset's name ("Fn+Control").
    EXPECT_EQ(lastPicker().hotkeyDisplayName(), "Super+Ctrl");
    EXPECT_TRUE(picker().isTimerRunning());

    // Short presses step the selection 1, 2 and back to 0 in both windows; each one sets the
    // three-second countdown.
    for (const qint64 expected : {1, 2, 0}) {
        host.press(QStringLiteral("onShortPress"));
        settle();
        EXPECT_EQ(picker().pickerIndex(), expected);
        EXPECT_EQ(lastPicker().selectedIndex(), expected);
        EXPECT_DOUBLE_EQ(lastPicker().countdownTotal(), 3.0);
    }
    EXPECT_TRUE(capture.starts.isEmpty());
    // A second long press while it shows changes nothing.
    longPress();
    EXPECT_EQ(pickers.size(), 1);
    EXPECT_EQ(picker().pickerIndex(), 0);
}

TEST_F(PickerProtocolTest, CountdownChoosesTheCycledModeWhichBecomesActiveAndRecords)
{
    startScreen();
    longPress();
    host.press(QStringLiteral("onShortPress"));
    host.press(QStringLiteral("onShortPress"));
    settle();
    // The two presses leave notes selected. The three-second countdown from the last press has not
    // ended at 2950 ms and has ended 100 ms later, making notes active and starting a recording.
    advance(2950ms);
    EXPECT_TRUE(picker().isPickerOpen());
    EXPECT_EQ(activeModeId(), "dictate");
    advance(100ms);
    EXPECT_FALSE(picker().isPickerOpen());
    EXPECT_FALSE(lastPickerWindow().isVisible());
    EXPECT_EQ(activeModeId(), "notes");
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->currentMode()->id, "notes");
    EXPECT_TRUE(form()->isRecording());
    EXPECT_EQ(capture.starts.size(), 1);
    // The focus went back to the application that had it before the picker.
    EXPECT_EQ(focus, (QStringList{"remember", "giveBack"}));
}

TEST_F(PickerProtocolTest, WithoutInteractionTheShownModeIsChosenAfterFiveSeconds)
{
    runTask(ActiveModeManager::setActiveMode(runTask(ModeStorage::getModes()).at(1)));
    startScreen();
    longPress();
    EXPECT_EQ(lastPicker().selectedIndex(), 1);
    // With nothing pressed, translate (index 1) is still shown at 4.9 s and is chosen by 5.1 s.
    advance(4900ms);
    EXPECT_TRUE(picker().isPickerOpen());
    advance(200ms);
    EXPECT_FALSE(picker().isPickerOpen());
    EXPECT_EQ(activeModeId(), "translate");
    EXPECT_EQ(capture.starts.size(), 1);
}

TEST_F(PickerProtocolTest, AnActiveModeThatIsNoLongerListedSelectsTheFirst)
{
    Mode gone = ModeStorage::defaultMode();
    gone.id = QStringLiteral("gone");
    runTask(ActiveModeManager::setActiveMode(gone));
    startScreen();
    longPress();
    // No listed id matches the stored one, so both windows start at index 0.
    EXPECT_EQ(lastPicker().selectedIndex(), 0);
    EXPECT_EQ(picker().pickerIndex(), 0);
}

TEST_F(PickerProtocolTest, ArrowKeysAndClickInThePickerReachTheMainWindow)
{
    startScreen();
    longPress();
    // Moving up from 0 wraps to 2 in the picker, and the main window's index follows. The tap on
    // index 1 then chooses translate and starts a recording.
    lastPicker().moveSelection(-1);
    settle();
    EXPECT_EQ(picker().pickerIndex(), 2);
    lastPicker().onModeTapped(1);
    settle();
    EXPECT_FALSE(picker().isPickerOpen());
    EXPECT_EQ(activeModeId(), "translate");
    EXPECT_TRUE(form()->isRecording());
}

TEST_F(PickerProtocolTest, EscInThePickerKeepsTheModeStopsTheTimerAndRecordsNothing)
{
    startScreen();
    longPress();
    host.press(QStringLiteral("onShortPress"));
    settle();
    lastPicker().handleKey(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(picker().isPickerOpen());
    EXPECT_FALSE(picker().isTimerRunning());
    EXPECT_FALSE(lastPickerWindow().isVisible());
    // Six seconds pass without a choice, so the dismissal really stopped the countdown.
    advance(6s);
    EXPECT_EQ(activeModeId(), "dictate");
    EXPECT_TRUE(capture.starts.isEmpty());
    // The next short press is a plain press again.
    host.press(QStringLiteral("onShortPress"));
    settle();
    EXPECT_EQ(capture.starts.size(), 1);
}

TEST_F(PickerProtocolTest, EscMeantForThePickerNeverCancelsARunningRecording)
{
    startScreen();
    host.press(QStringLiteral("onShortPress"));
    settle();
    ASSERT_TRUE(form() && form()->isRecording());
    host.calls.clear();
    longPress();
    ASSERT_TRUE(picker().isPickerOpen());
    // Esc is left to the picker while it shows...
    EXPECT_TRUE(host.methods(fakes::FakeHostChannels::hotkeyChannel).contains("stopEscListening"));
    // ...and an Esc report already on its way cancels nothing.
    host.press(QStringLiteral("onEscPress"));
    settle();
    EXPECT_TRUE(form()->isRecording());

    lastPicker().handleKey(Qt::Key_Escape);
    settle();
    EXPECT_TRUE(form()->isRecording());
    // Once the picker is gone, Esc listening is turned on again.
    EXPECT_EQ(host.methods(fakes::FakeHostChannels::hotkeyChannel).last(), "startEscListening");
    // Once the picker is gone, Esc cancels the recording as before.
    host.press(QStringLiteral("onEscPress"));
    settle();
    EXPECT_FALSE(form()->isRecording());
}

TEST_F(PickerProtocolTest, AModeChosenDuringARecordingSwitchesItAndTheRecordingGoesOn)
{
    startScreen();
    host.press(QStringLiteral("onShortPress"));
    settle();
    ASSERT_TRUE(form()->isRecording());
    longPress();
    // One short press moves to translate and Return chooses it; the running recording switches
    // mode without a second start.
    host.press(QStringLiteral("onShortPress"));
    settle();
    lastPicker().handleKey(Qt::Key_Return);
    settle();
    EXPECT_FALSE(picker().isPickerOpen());
    EXPECT_EQ(activeModeId(), "translate");
    EXPECT_EQ(form()->currentMode()->id, "translate");
    EXPECT_TRUE(form()->isRecording());
    EXPECT_EQ(capture.starts.size(), 1);
}

TEST_F(PickerProtocolTest, ALongPressWhileThePickerStillStartsWaitsForItInsteadOfMakingAnother)
{
    startLate = true;
    startScreen();
    ASSERT_EQ(pickers.size(), 1);
    longPress();
    // After a second of waiting the unready picker is still not shown; once it starts and reports
    // ready, it shows within 100 ms, and it is the only extra window.
    advance(1s);
    EXPECT_FALSE(picker().isPickerOpen());
    pickers.first().state->start(*pickers.first().engine->messenger());
    settle();
    advance(100ms);
    EXPECT_TRUE(picker().isPickerOpen());
    EXPECT_EQ(pickers.size(), 1);
    EXPECT_EQ(facility.extraWindowIds(), QList<qint64>{pickers.first().id});
    EXPECT_TRUE(pickers.first().window->isVisible());
}

TEST_F(PickerProtocolTest, ADeadPickerIsReplacedAndTheOldWindowClosed)
{
    startScreen();
    const qint64 dead = pickers.first().id;
    // After dispose the first picker no longer serves its channel; the long press makes a second
    // one, and the first is closed.
    pickers.first().state->dispose();
    longPress();
    ASSERT_EQ(pickers.size(), 2);
    EXPECT_TRUE(picker().isPickerOpen());
    EXPECT_EQ(picker().pickerWindowId(), pickers.last().id);
    EXPECT_FALSE(facility.extraWindowIds().contains(dead));
    EXPECT_EQ(facility.extraWindowIds().size(), 1);
    EXPECT_TRUE(lastPickerWindow().isVisible());
}

TEST_F(PickerProtocolTest, ANewPickerThatNeverReportsReadyIsAskedAfterThreeSeconds)
{
    startScreen();
    pickers.first().state->dispose();
    startLate = true;
    longPress();
    ASSERT_EQ(pickers.size(), 2);
    // Serving its channel without the report, as a picker whose report got lost.
    platform::Engine *second = pickers.last().engine;
    ModePickerPageState *state = pickers.last().state;
    // The second picker's handler is installed directly, with no ready report. It is not shown at
    // 2.9 s but is shown by 3.1 s.
    second->messenger()->setHandler(protocol::channelName,
                                    [state](platform::MethodCall call) { return state->handleMethodCallback(call); });
    advance(2900ms);
    EXPECT_FALSE(picker().isPickerOpen());
    advance(200ms);
    EXPECT_TRUE(picker().isPickerOpen());
}

TEST_F(PickerProtocolTest, WhenNoPickerCanBeMadeTheLongPressActsAsAShortPress)
{
    startScreen();
    pickers.first().state->dispose();
    // The disposed picker cannot be replaced because the entry throws. No picker id is kept, no
    // extra window remains, and the long press starts a recording.
    refuseWindows = true;
    longPress();
    EXPECT_FALSE(picker().isPickerOpen());
    EXPECT_FALSE(picker().pickerWindowId());
    EXPECT_TRUE(facility.extraWindowIds().isEmpty());
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isRecording());
}

TEST_F(PickerProtocolTest, TeardownClosesThePicker)
{
    startScreen();
    longPress();
    fakes::FakeWindowControl *pickerWindow = pickers.first().window;
    // Destroying the screen asks the open picker's window to close.
    screen.reset();
    settle();
    EXPECT_TRUE(pickerWindow->calls().contains("close"));
}
