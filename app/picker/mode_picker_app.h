#pragma once

class QWidget;

namespace platform {
class Clock;
class Engine;
}

// The mode picker window's root for its own engine: the page over its state,
// which serves the picker's channel on that engine, drives the engine's window
// and reports to the main window over "app/main_handler".
QWidget *makeModePickerApp(platform::Engine &engine, QWidget *window, platform::Clock &clock);
