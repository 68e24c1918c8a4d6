/*
 * Runs the picker window's own side. It serves the picker channel on the engine's messenger, keeps
 * the mode names, the selection and the countdown, and reports to the main window through the
 * MainHandlerCall. showPicker fills the state, then sizes, centres and shows the window.
 * updateSelectedIndex, hidePicker and closePicker also come from the main window. Keys, taps and
 * the countdown's end go back as reports. The countdown is a detached task ticking every 50 ms
 * that stops once a generation counter has moved on.
 */
#include "app/picker/mode_picker_page_state.h"

#include "app/picker/mode_picker_protocol.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/focus_return.h"
#include "platform/log.h"
#include "platform/window_control.h"

#include <QTimer>
#include <cmath>

using namespace std::chrono_literals;
namespace protocol = mode_picker_protocol;

namespace {

// Used when showPicker's width or height is missing or not a number.
constexpr double defaultWidth = 340;
constexpr double defaultHeight = 300;

// A mode entry is a map with a text "id" and a text "name"; only the name is kept.
QString pickerModeName(const platform::Value &entry)
{
    // A bad entry throws inside applyShowData's loop, before m_modes is assigned, so the old list
    // stays.
    if (entry.typeId() != QMetaType::QVariantMap)
        throw Exception(QStringLiteral("A mode entry is not a map"));
    const platform::ValueMap map = entry.toMap();
    const platform::Value id = map.value(QStringLiteral("id"));
    const platform::Value name = map.value(QStringLiteral("name"));
    if (id.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString)
        throw Exception(QStringLiteral("A mode entry has no text id and name"));
    return name.toString();
}

// Only the two integer types count; a double such as 2.0 is not taken as an index.
bool isInteger(const platform::Value &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
}

// Integers and doubles are taken; anything else, a missing value included, gives the fallback.
double numberOr(const platform::Value &value, double fallback)
{
    if (isInteger(value) || value.typeId() == QMetaType::Double)
        return value.toDouble();
    return fallback;
}

// Takes its arguments by value, so they outlive the caller while the detached task awaits.
QCoro::Task<> tellQuietly(ModePickerPageState::MainHandlerCall call, QString method, platform::Value arguments)
{
    // The main window decides what a lost report means; the picker goes on.
    try {
        auto sent = call(std::move(method), std::move(arguments));
        co_await sent;
    } catch (...) {
    }
}

}

ModePickerPageState::ModePickerPageState(MainHandlerCall call, platform::WindowControl *window, platform::Clock &clock,
                                         std::unique_ptr<platform::FocusReturn> focusReturn, QObject *parent)
    : QObject(parent), m_call(std::move(call)), m_window(window), m_clock(clock),
      m_focusReturn(std::move(focusReturn))
{
}

ModePickerPageState::~ModePickerPageState()
{
    dispose();
}

// The messenger is kept for dispose. The handler holds a QPointer, so a call after this object is
// gone answers with an empty value. pickerReady goes out only after the handler is set.
void ModePickerPageState::start(platform::BinaryMessenger &messenger)
{
    m_messenger = &messenger;
    QPointer self(this);
    messenger.setHandler(protocol::channelName, [self](platform::MethodCall call) -> QCoro::Task<platform::Value> {
        if (!self)
            co_return platform::Value();
        auto handling = self->handleMethodCallback(std::move(call));
        co_return co_await handling;
    });
    tell(protocol::pickerReady);
}

void ModePickerPageState::dispose()
{
    stopCountdown();
    if (m_messenger)
        m_messenger->removeHandler(protocol::channelName);
    // Clearing m_messenger makes a second dispose, such as the destructor's, skip the removal.
    m_messenger.clear();
}

// Every known method answers true, even when its arguments are ignored; unknown methods get an
// empty value.
QCoro::Task<platform::Value> ModePickerPageState::handleMethodCallback(platform::MethodCall call)
{
    const QPointer self(this);
    if (call.method == protocol::showPicker) {
        if (call.arguments.typeId() == QMetaType::QVariantMap) {
            auto applying = applyShowData(call.arguments.toMap());
            co_await applying;
        }
        co_return true;
    }
    if (call.method == protocol::hidePicker) {
        stopCountdown();
        hideWindow();
        co_return true;
    }
    if (call.method == protocol::updateSelectedIndex) {
        const platform::Value index = call.arguments.toMap().value(QStringLiteral("index"));
        // A non-integer or out-of-range index is ignored. A valid one repaints, scrolls and
        // restarts the shorter countdown without reporting back.
        if (call.arguments.typeId() == QMetaType::QVariantMap && isInteger(index) && index.toLongLong() >= 0
            && index.toLongLong() < m_modes.size()) {
            m_selectedIndex = index.toLongLong();
            emit changed();
            emit scrollToSelected();
            startCountdown();
        }
        co_return true;
    }
    if (call.method == protocol::closePicker) {
        stopCountdown();
        // After the answer, so the main window hears it before the window goes.
        QTimer::singleShot(0, this, [self] {
            try {
                if (!self || !self->m_window)
                    throw Exception(QStringLiteral("The picker window is gone"));
                self->m_window->close();
            } catch (...) {
                platform::debugLog(QStringLiteral("Error closing picker window: ")
                                   + currentExceptionText(std::current_exception()));
            }
        });
        co_return true;
    }
    co_return platform::Value();
}

// A missing or non-integer selectedIndex selects 0, and the hotkey label is empty unless it is
// text.
QCoro::Task<> ModePickerPageState::applyShowData(platform::ValueMap data)
{
    QStringList modes;
    for (const platform::Value &entry : data.value(QStringLiteral("modes")).toList())
        modes.append(pickerModeName(entry));
    const platform::Value selected = data.value(QStringLiteral("selectedIndex"));
    m_modes = modes;
    m_selectedIndex = isInteger(selected) ? selected.toLongLong() : 0;
    const double width = numberOr(data.value(QStringLiteral("width")), defaultWidth);
    const double height = numberOr(data.value(QStringLiteral("height")), defaultHeight);
    const platform::Value hotkey = data.value(QStringLiteral("hotkeyDisplayName"));
    m_hotkeyDisplayName = hotkey.typeId() == QMetaType::QString ? hotkey.toString() : QString();
    emit changed();

    if (!m_window)
        throw Exception(QStringLiteral("The picker window is gone"));
    // The picker needs the keys, so it takes the focus; the application that
    // had it gets it back when the picker hides.
    if (!m_window->isVisible() && m_focusReturn)
        m_focusReturn->remember();
    // Rounded to whole points, so a width of 339.6 becomes 340.
    m_window->setSize(QSize(int(std::lround(width)), int(std::lround(height))));
    m_window->setVisibleOnAllWorkspaces(true);
    m_window->center(platform::CenterOn::DisplayUnderPointer);
    m_window->show();
    m_window->focus();
    // The first countdown after showing uses the initial length.
    startCountdown(true);
    emit shown();
    co_return;
}

void ModePickerPageState::startCountdown(bool initial)
{
    m_countdownTotal = initial ? initialCountdownSeconds : selectionCountdownSeconds;
    // The total divided by tickSeconds, rounded; a total of 3 with a tickSeconds of 0.05 would
    // give 60 ticks.
    m_countdownTicksLeft = int(std::lround(m_countdownTotal / tickSeconds));
    m_countdownRunning = true;
    // A new generation makes an earlier countdown task end when it next wakes, so only one task
    // counts down.
    const quint64 generation = ++m_countdownGeneration;
    emit countdownTicked();
    platform::startDetached(runCountdown(generation), QStringLiteral("Picker countdown"));
}

void ModePickerPageState::stopCountdown()
{
    ++m_countdownGeneration;
    m_countdownRunning = false;
}

// Each 50 ms wake takes one tick off and repaints the bar. At zero the current selection is chosen
// as if tapped.
QCoro::Task<> ModePickerPageState::runCountdown(quint64 generation)
{
    QPointer self(this);
    platform::Clock &clock = m_clock;
    while (true) {
        auto tick = clock.sleep(50ms);
        co_await tick;
        if (!self || generation != m_countdownGeneration)
            co_return;
        --m_countdownTicksLeft;
        emit countdownTicked();
        if (m_countdownTicksLeft <= 0) {
            stopCountdown();
            onModeTapped(m_selectedIndex);
            co_return;
        }
    }
}

void ModePickerPageState::onModeTapped(qint64 index)
{
    // With no modes there is nothing to choose. Otherwise the index goes to the main window, and
    // the window is not hidden here.
    if (m_modes.isEmpty())
        return;
    stopCountdown();
    // The main window answers with "hidePicker".
    tell(protocol::pickerModeSelected, platform::ValueMap{{QStringLiteral("index"), index}});
}

void ModePickerPageState::moveSelection(int delta)
{
    if (m_modes.isEmpty())
        return;
    const qint64 count = m_modes.size();
    // Wraps both ways. Adding count before the second modulo keeps a negative remainder in range:
    // with 4 modes, index 0 moved by -1 gives ((-1 % 4) + 4) % 4 = 3.
    m_selectedIndex = ((m_selectedIndex + delta) % count + count) % count;
    emit changed();
    emit scrollToSelected();
    startCountdown();
    tell(protocol::pickerIndexChanged, platform::ValueMap{{QStringLiteral("index"), m_selectedIndex}});
}

void ModePickerPageState::onEscPressed()
{
    // The window hides before the report is sent, so it disappears even if the report is lost.
    stopCountdown();
    hideWindow();
    tell(protocol::pickerDismissed);
}

// Returns whether the key was used, so the page can pass the rest on.
bool ModePickerPageState::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        onEscPressed();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onModeTapped(m_selectedIndex);
        return true;
    case Qt::Key_Down:
        moveSelection(+1);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    default:
        return false;
    }
}

void ModePickerPageState::hideWindow()
{
    if (!m_window)
        return;
    const bool wasVisible = m_window->isVisible();
    m_window->hide();
    // Focus is given back only when the window really was visible, so a repeated hide does not
    // hand focus away again.
    if (wasVisible && m_focusReturn)
        m_focusReturn->giveBack();
}

void ModePickerPageState::tell(const QString &method, platform::Value arguments)
{
    // Reports run detached through tellQuietly, so the caller neither waits nor sees a failure.
    platform::startDetached(tellQuietly(m_call, method, std::move(arguments)), method);
}
