/*
 * Builds the root widget of the mode picker's own engine. It keeps the window above others and
 * makes the page state, which reports through callMainWindow, drives this window and returns
 * focus. It then lays the page over that state and starts the state on the engine's messenger.
 */
#include "app/picker/mode_picker_app.h"

#include "app/picker/mode_picker_page.h"
#include "app/settings/main_window_call.h"
#include "platform/engine.h"
#include "platform/focus_return.h"
#include "platform/window_control_widget.h"

#include <QWidget>

QWidget *makeModePickerApp(platform::Engine &engine, QWidget *window, platform::Clock &clock)
{
    // Above the application the user works in, from its first show on.
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *state = new ModePickerPageState(&callMainWindow, platform::WidgetWindowControl::of(window), clock,
                                          platform::makeSystemFocusReturn());
    auto *page = new ModePickerPage(state);
    // Started only after the page exists, so the page has connected to the state's signals before
    // the state serves its channel.
    state->start(*engine.messenger());
    return page;
}
