#pragma once

#include <QCoro/QCoroTask>
#include <QPointF>

namespace platform {
class ScreenInfo;
}

// The app side of the host's window-level plug-in ("window_level_channel"):
// taskbar entry (the Dock icon of the host's names) on or off, the main
// window's floating level and whether it may take focus, and where the
// recording window stands by default.
namespace window_utils {

inline constexpr const char *windowLevelChannel = "window_level_channel";

// Sent without waiting for the answer.
void hideFromDock();
void showInDock();
void setWindowAsRegular();

// Waits for the host; a failure is logged and not passed on.
QCoro::Task<> setWindowFocusMode(bool allowFocus);

// Shows the main window above the others without taking the focus from the
// application in front. The host's answer: false when it has no window.
// Channel failures are passed on, so the caller can fall back to a plain show.
QCoro::Task<bool> showWindowWithoutFocus();

// The recording window's default top-left corner, in global coordinates, in
// the part of the primary display that windows may use.
QPointF getOffsetRecordingWindow();
QPointF getOffsetRecordingWindow(const platform::ScreenInfo &screens);

}
