#pragma once

#include <QStringList>

namespace platform {
class Engine;
}

// The app-logic library's entry point, served by App and called by the host for
// the main window (no arguments) and by the multi-window facility for extra
// windows (["multi_window", id, json]). Host and App meet only here and over
// channels.
void murmeloAppMain(platform::Engine &engine, const QStringList &arguments);
