/*
 * Runs the main window's side of the mode picker. It creates a hidden picker window ahead of time,
 * shows it with the stored modes, moves and confirms its selection, and sets the chosen mode
 * active. All traffic to the picker is MultiWindow method calls on the picker channel. Showing is
 * awaited; other calls go through send, which only logs failures. The window id, the open flag,
 * the selected index and the mode list are shared by the methods below. m_preLaunching with
 * preLaunchFinished keeps creation single, and the coroutines recheck a QPointer to themselves
 * after each await.
 */
#include "app/picker/mode_picker_control.h"

#include "app/dictation/recording_form_state.h"
#include "app/hotkey/hotkey_storage.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/picker/mode_picker_protocol.h"
#include "app/picker/picker_ready_signal.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/multi_window.h"
#include "platform/screen_info_gui.h"
#include "platform/signal_awaiter.h"

#include <QPointer>
#include <algorithm>
#include <utility>

using namespace std::chrono_literals;
using platform::debugLog;
using platform::startDetached;

namespace {

// Fewer modes still size the window as if this many were listed.
constexpr int minimumListedModes = 4;
constexpr int rowHeight = 40;
constexpr int chromeHeight = 96;
constexpr int minimumHeight = 256;
constexpr int pickerWidth = 340;
// Height cap used when the primary display's size cannot be read.
constexpr int unknownDisplayLimit = 600;
// How long waitUntilReady waits for the picker's ready report before showing anyway.
constexpr auto readyTimeout = 3s;

QString failureText()
{
    return currentExceptionText(std::current_exception());
}

// Fire-and-forget call to the picker: a failure is logged under the given prefix and not rethrown,
// so the detached caller sees no error.
QCoro::Task<> sendLogged(qint64 windowId, QString method, platform::Value arguments, QString failurePrefix)
{
    try {
        auto call = platform::MultiWindow::instance().invokeMethod(windowId, mode_picker_protocol::channelName,
                                                                   std::move(method), std::move(arguments));
        co_await call;
    } catch (...) {
        debugLog(failurePrefix + failureText());
    }
}

// Gives up on the ready signal once readyTimeout passes, unless the ready report came first. The
// shared_ptr keeps this signal alive even after m_pickerReady is replaced.
QCoro::Task<> giveUpAfter(std::shared_ptr<PickerReadySignal> ready, platform::Clock &clock)
{
    auto pause = clock.sleep(readyTimeout);
    co_await pause;
    if (!ready->isCompleted())
        ready->giveUp();
}

}

ModePickerControl::ModePickerControl(Controller controller, platform::Clock &clock, QObject *parent)
    : QObject(parent), m_controller(std::move(controller)), m_clock(clock)
{
}

ModePickerControl::~ModePickerControl() = default;

// Height is the listed rows (at least 4) at 40 each plus 96, capped at half the primary display's
// height but never under 256; the width is always 340. For example, 10 modes on a 1080-high
// display give 10*40+96 = 496, which is under the cap of 540, so the window is 340x496. Two modes
// list as 4 and give 4*40+96 = 256. An unreadable or empty display leaves the cap at 600.
QSize ModePickerControl::computePickerWindowSize(int count, const platform::ScreenInfo &screens)
{
    const int listed = std::max(count, minimumListedModes);
    int limit = unknownDisplayLimit;
    try {
        const QSize display = screens.primaryDisplay().size;
        if (display.isEmpty())
            throw Exception(QStringLiteral("No primary display"));
        limit = display.height() / 2;
    } catch (...) {
        debugLog(QStringLiteral("Error getting display size: ") + failureText());
    }
    // On a display under 512 points half its height is below the smallest
    // picker: the smallest picker wins.
    const int height = std::max(minimumHeight, std::min(listed * rowHeight + chromeHeight, limit));
    return {pickerWidth, height};
}

// A second caller during creation waits for preLaunchFinished instead of making another window. A
// fresh ready signal is set before creation begins, so a ready report arriving at any point after
// that completes it.
QCoro::Task<> ModePickerControl::preLaunchModePicker()
{
    QPointer self(this);
    if (m_preLaunching) {
        auto finished = platform::nextSignal(this, &ModePickerControl::preLaunchFinished);
        co_await finished;
        co_return;
    }
    m_preLaunching = true;
    m_pickerReady = std::make_shared<PickerReadySignal>();
    std::optional<qint64> created;
    try {
        auto creating = platform::MultiWindow::instance().createWindow(mode_picker_protocol::windowArgument);
        created = co_await creating;
    } catch (...) {
        debugLog(QStringLiteral("Error pre-launching mode picker: ") + failureText());
    }
    // If the control was destroyed during the await, none of its members may be touched.
    if (!self)
        co_return;
    m_pickerWindowId = created;
    // Without a window no ready report can come, so the signal is dropped and waitUntilReady
    // returns at once.
    if (!created)
        m_pickerReady.reset();
    m_preLaunching = false;
    emit preLaunchFinished();
}

// Returns at once when no signal exists or it has already completed. Otherwise it waits until the
// signal settles, either by the ready report or by giveUpAfter's timeout, and goes on in both
// cases.
QCoro::Task<> ModePickerControl::waitUntilReady()
{
    // A copy, so a later pre-launch replacing m_pickerReady cannot change which signal this wait
    // watches.
    const std::shared_ptr<PickerReadySignal> ready = m_pickerReady;
    if (!ready || ready->isCompleted())
        co_return;
    startDetached(giveUpAfter(ready, m_clock), QStringLiteral("Picker ready timeout"));
    auto settled = platform::nextSignal(ready.get(), &PickerReadySignal::settled);
    co_await settled;
    if (!ready->isCompleted())
        debugLog(QStringLiteral("Picker ready timeout — proceeding anyway"));
}

// Reads m_pickerModes and m_pickerIndex, which showModePicker sets before calling. The size comes
// from the current screens and the hotkey label from storage. Width and height go as doubles, and
// the picker rounds them.
QCoro::Task<platform::ValueMap> ModePickerControl::showArguments()
{
    platform::ValueList modes;
    for (const Mode &mode : std::as_const(m_pickerModes))
        modes.append(platform::ValueMap{{QStringLiteral("id"), mode.id}, {QStringLiteral("name"), mode.name}});
    const QSize size = computePickerWindowSize(int(m_pickerModes.size()), platform::GuiScreenInfo());
    const qint64 selectedIndex = m_pickerIndex;
    auto loading = HotkeyStorage::loadHotkeyConfig();
    const HotkeyConfig hotkey = co_await loading;
    co_return platform::ValueMap{{QStringLiteral("modes"), modes},
                                 {QStringLiteral("selectedIndex"), selectedIndex},
                                 {QStringLiteral("width"), double(size.width())},
                                 {QStringLiteral("height"), double(size.height())},
                                 {QStringLiteral("hotkeyDisplayName"), constants::hotkeyKeysLabel(hotkey)}};
}

// Unlike send, this throws when there is no window or the call fails, so showInWindow can retry or
// fall back.
QCoro::Task<> ModePickerControl::sendShowPicker(platform::ValueMap arguments)
{
    if (!m_pickerWindowId)
        throw Exception(QStringLiteral("No mode picker window"));
    auto call = platform::MultiWindow::instance().invokeMethod(*m_pickerWindowId, mode_picker_protocol::channelName,
                                                               mode_picker_protocol::showPicker, arguments);
    co_await call;
}

// Selects the active mode in the stored list, or the first mode when the active one is not listed.
// It then tries the pre-launched window. If that fails, it closes that window and tries a newly
// created one. If that fails too, it drops that window and shows the recording window instead.
// With no modes stored nothing is shown.
QCoro::Task<> ModePickerControl::showModePicker()
{
    QPointer self(this);
    auto reading = ModeStorage::getModes();
    const QList<Mode> modes = co_await reading;
    if (!self || modes.isEmpty())
        co_return;
    auto readingActive = ActiveModeManager::getActiveMode();
    const Mode active = co_await readingActive;
    if (!self)
        co_return;
    const auto found = std::find_if(modes.cbegin(), modes.cend(), [&](const Mode &mode) { return mode.id == active.id; });
    m_pickerModes = modes;
    // For example, an active id matching the third mode gives index 2; an id missing from the list
    // gives 0.
    m_pickerIndex = found == modes.cend() ? 0 : qint64(found - modes.cbegin());
    auto building = showArguments();
    const platform::ValueMap arguments = co_await building;
    if (!self)
        co_return;

    // A window still starting is the window to show: asking it before it
    // serves its channel would find it "dead" and start a second one.
    if (m_preLaunching) {
        auto finished = platform::nextSignal(this, &ModePickerControl::preLaunchFinished);
        co_await finished;
        if (!self)
            co_return;
    }
    // Named tasks: GCC 12 mishandles temporaries inside an awaited expression.
    if (m_pickerWindowId) {
        auto showing = showInWindow(arguments, false, QStringLiteral("Pre-launched picker dead, re-creating: "));
        if (co_await showing || !self)
            co_return;
        dropPickerWindow();
    }
    auto recreating = showInWindow(arguments, true, QStringLiteral("Error showing mode picker: "));
    if (co_await recreating || !self)
        co_return;
    dropPickerWindow();
    // The picker could not show, so it is marked closed before the recording window takes its
    // place.
    setPickerOpen(false);
    co_await m_controller.showRecordingWindow();
}

// With createFirst the window is made here, joining any creation already running. In both cases
// the call waits for the ready report before sending showPicker. Only a successful send marks the
// picker open and starts the longer first timer.
QCoro::Task<bool> ModePickerControl::showInWindow(platform::ValueMap arguments, bool createFirst, QString failurePrefix)
{
    QPointer self(this);
    try {
        if (createFirst) {
            co_await preLaunchModePicker();
            if (!self)
                co_return false;
            if (!m_pickerWindowId)
                throw Exception(QStringLiteral("The mode picker window could not be created"));
        }
        co_await waitUntilReady();
        if (!self)
            co_return false;
        auto sending = sendShowPicker(arguments);
        co_await sending;
    } catch (...) {
        debugLog(failurePrefix + failureText());
        co_return false;
    }
    if (!self)
        co_return false;
    setPickerOpen(true);
    startPickerInactivityTimer(true);
    co_return true;
}

// Clearing the id makes later sends only log "no mode picker window" instead of reaching a closed
// window.
void ModePickerControl::dropPickerWindow()
{
    // The dead window goes, so it cannot linger hidden beside a new one.
    if (m_pickerWindowId)
        platform::MultiWindow::instance().closeWindow(*m_pickerWindowId);
    m_pickerWindowId.reset();
}

// Each start bumps the generation, so an earlier timer still sleeping finds a newer one when it
// wakes and ends without acting. The first period after showing is 5 s; later periods are 3 s.
void ModePickerControl::startPickerInactivityTimer(bool initial)
{
    const quint64 generation = ++m_timerGeneration;
    m_timerRunning = true;
    startDetached(runInactivityTimer(generation, initial ? 5s : 3s), QStringLiteral("Picker inactivity timer"));
}

// When the sleep ends on the current generation and the control still exists, the current
// selection is taken as if confirmed.
QCoro::Task<> ModePickerControl::runInactivityTimer(quint64 generation, std::chrono::milliseconds duration)
{
    QPointer self(this);
    auto pause = m_clock.sleep(duration);
    co_await pause;
    if (!self || generation != m_timerGeneration)
        co_return;
    m_timerRunning = false;
    co_await selectModeAndHide();
}

// Ends a running timer without waiting for it: the sleeping task sees the changed generation and
// returns.
void ModePickerControl::cancelPickerTimer()
{
    ++m_timerGeneration;
    m_timerRunning = false;
}

// The short-press step. It moves the selection one on and wraps from the last mode to the first,
// so with 3 modes index 2 becomes 0. It then tells the picker and restarts the shorter timer.
// Nothing happens while the picker is closed.
void ModePickerControl::cyclePickerMode()
{
    if (!m_isPickerOpen || m_pickerModes.isEmpty())
        return;
    m_pickerIndex = (m_pickerIndex + 1) % m_pickerModes.size();
    send(mode_picker_protocol::updateSelectedIndex, platform::ValueMap{{QStringLiteral("index"), m_pickerIndex}},
         QStringLiteral("Error updating picker selection: "));
    startPickerInactivityTimer();
}

// Takes the given index, or the current selection when none is given. Out-of-range choices only
// close the picker. The recording form, if there is one, switches to the mode. While it is
// recording the recording window is not shown again. A local transcription mode gets its model
// preloaded first.
QCoro::Task<> ModePickerControl::selectModeAndHide(std::optional<qint64> index)
{
    QPointer self(this);
    // The picker is marked closed before the first await, so a second choice arriving during this
    // one, such as a timer firing beside a tap, is ignored.
    if (!m_isPickerOpen)
        co_return;
    const qint64 chosen = index.value_or(m_pickerIndex);
    cancelPickerTimer();
    send(mode_picker_protocol::hidePicker, {}, QStringLiteral("Error hiding picker window: "));
    setPickerOpen(false);
    if (chosen < 0 || chosen >= m_pickerModes.size())
        co_return;
    // A copy, since m_pickerModes may be replaced while the mode is being set.
    const Mode mode = m_pickerModes.at(chosen);
    auto activating = ActiveModeManager::setActiveMode(mode);
    co_await activating;
    if (!self)
        co_return;
    if (QPointer<RecordingFormState> form = m_controller.form()) {
        auto switching = form->switchMode(mode);
        co_await switching;
        if (!self)
            co_return;
    }
    // Asked again, because the form may have gone or changed during the switch.
    RecordingFormState *form = m_controller.form();
    if (form && form->isRecording())
        co_return;
    if (mode.transcriptionMode == QLatin1String("local"))
        RecordingFormState::preloadLocalModel();
    co_await m_controller.showRecordingWindow();
}

// Sends closePicker only when a window exists, then forgets the window in every case, so the next
// show has to create a new one.
void ModePickerControl::closePickerIfOpen()
{
    cancelPickerTimer();
    if (m_pickerWindowId)
        send(mode_picker_protocol::closePicker, {}, QStringLiteral("Error closing picker on cleanup: "));
    m_pickerWindowId.reset();
    setPickerOpen(false);
}

void ModePickerControl::onPickerReady()
{
    // The pre-launched picker is made and answers: the start-up's windows are there.
    debugLog(QStringLiteral("Mode picker ready"));
    if (m_pickerReady)
        m_pickerReady->complete();
}

// The picker moved its own selection. This side follows it and restarts the shorter timer without
// sending the index back.
void ModePickerControl::updatePickerIndex(qint64 index)
{
    m_pickerIndex = index;
    startPickerInactivityTimer();
}

// The choice runs in its own detached task, so this returns at once.
void ModePickerControl::selectPickerModeAndHide(qint64 index)
{
    m_pickerIndex = index;
    startDetached(selectModeAndHide(index), QStringLiteral("Mode picker choice"));
}

// The picker hid itself; only the state here changes and nothing is sent back.
void ModePickerControl::dismissPicker()
{
    if (!m_isPickerOpen)
        return;
    cancelPickerTimer();
    setPickerOpen(false);
}

// Emits only on a real change, so listeners never see a repeated open or close.
void ModePickerControl::setPickerOpen(bool open)
{
    if (m_isPickerOpen == open)
        return;
    m_isPickerOpen = open;
    emit pickerOpenChanged(open);
}

// The window id is read now, so a later drop does not redirect a call already started.
void ModePickerControl::send(const QString &method, platform::Value arguments, const QString &failurePrefix)
{
    if (!m_pickerWindowId) {
        debugLog(failurePrefix + QStringLiteral("no mode picker window"));
        return;
    }
    startDetached(sendLogged(*m_pickerWindowId, method, std::move(arguments), failurePrefix), method);
}
