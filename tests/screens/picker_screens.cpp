/*
 * Draws the mode picker page in several states and saves a picture of each. The show data is built
 * here the way the main window sends it, including the hotkey name its picker control reports.
 * Each shot makes its own page state with a fake window and the scene's clock. An optional step
 * then advances that clock or moves the selection before the picture is taken. The countdown is
 * stopped after every shot.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/picker/mode_picker_control.h"
#include "app/picker/mode_picker_page.h"
#include "app/picker/mode_picker_page_state.h"
#include "fakes/fake_window_control.h"
#include "platform/focus_return.h"
#include "support/coro.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// The hotkey's name as the main window's picker control sends it.
QString sentHotkeyName(ScreenScene &scene)
{
    // The control is built with empty arguments and the scene's clock; only the hotkeyDisplayName
    // entry of the arguments it would send is read.
    ModePickerControl control({}, scene.clock());
    return runTask(control.showArguments()).value(QStringLiteral("hotkeyDisplayName")).toString();
}

// Each mode's id is its name in lower case, so "Email reply" becomes "email reply". selectedIndex
// picks the highlighted row. The width is fixed at 340 and the height is given per shot.
platform::ValueMap showData(ScreenScene &scene, const QStringList &names, qint64 selected, int height)
{
    platform::ValueList modes;
    for (const QString &name : names)
        modes.append(platform::ValueMap{{"id", name.toLower()}, {"name", name}});
    return {{"modes", modes}, {"selectedIndex", selected}, {"width", 340.0}, {"height", double(height)},
            {"hotkeyDisplayName", sentHotkeyName(scene)}};
}

// The picker window as the main window shows it, with its countdown on the
// scene's clock; `step` plays what happens before the picture.
void shootPickerState(ScreenScene &scene, const QString &name, const platform::ValueMap &data,
                      const std::function<void(ModePickerPageState &)> &step = {})
{
    fakes::FakeWindowControl window;
    // The state's callback answers every call with true, so nothing the page invokes reaches a
    // real window.
    auto *state = new ModePickerPageState(
        [](QString, platform::Value) -> QCoro::Task<platform::Value> { co_return true; }, &window, scene.clock(), nullptr);
    ModePickerPage page(state);
    // The show data is applied before the page is sized and shown, so its first layout already
    // holds the modes and the selected row.
    runTask(state->applyShowData(data));
    page.resize(window.size());
    // WA_DontShowOnScreen keeps the page off the display while it still lays out and paints for
    // grab().
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    settle();
    if (step)
        step(*state);
    // The list scrolls to the selected row over 150 ms of real time.
    QTest::qWait(250);
    page.repaint();
    scene.save(&page, name);
    // Stopping the countdown before the page and state go out of scope keeps its timer from
    // running on into the next shot.
    state->stopCountdown();
}

}

void shootPicker(ScreenScene &scene)
{
    const QStringList many{QStringLiteral("Dictation"),     QStringLiteral("Email reply"),
                           QStringLiteral("Translate to English"), QStringLiteral("Meeting notes"),
                           QStringLiteral("Code comments"), QStringLiteral("Local (offline)"),
                           QStringLiteral("Customer support answers in a friendly but short tone"),
                           QStringLiteral("Journal"),       QStringLiteral("Spanish"),
                           QStringLiteral("German"),        QStringLiteral("Shopping list"),
                           QStringLiteral("Tweets")};
    shootPickerState(scene, QStringLiteral("picker-one-mode"), showData(scene, {QStringLiteral("Dictation")}, 0, 256));
    // Twelve modes in the taller 450 high page, with index 9 (German) selected, so the list has to
    // scroll to reach the row.
    shootPickerState(scene, QStringLiteral("picker-many-modes"), showData(scene, many, 9, 450));
    // advance() moves the scene clock 2500 ms in 50 ms steps with a settle after each, so the
    // countdown is drawn at that fake time.
    shootPickerState(scene, QStringLiteral("picker-countdown-half"), showData(scene, many.mid(0, 4), 1, 256),
                     [&](ModePickerPageState &) { scene.advance(2500ms); });
    shootPickerState(scene, QStringLiteral("picker-countdown-after-change"), showData(scene, many.mid(0, 4), 1, 256),
                     [&](ModePickerPageState &state) {
                         // The selection moves one row 2000 ms in, and the clock then runs 1000 ms
                         // more before the shot.
                         scene.advance(2000ms);
                         state.moveSelection(+1);
                         scene.advance(1000ms);
                     });
    // Four modes with index 2 selected and 5000 ms on the scene clock.
    shootPickerState(scene, QStringLiteral("picker-countdown-ended"), showData(scene, many.mid(0, 4), 2, 256),
                     [&](ModePickerPageState &) { scene.advance(5000ms); });
}
