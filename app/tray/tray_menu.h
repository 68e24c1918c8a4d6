#pragma once

#include "platform/tray.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Clock;
}
class TrayCommands;

// The tray icon and its menu: built as a whole from the current state (devices,
// modes, sign-in, version), the device sub-menu kept current by a 2 s poll, and
// the menu's commands.
namespace tray_menu {

// The shared tray, the desktop's unless a test gave its own.
platform::Tray &tray();
void setTray(std::unique_ptr<platform::Tray> tray);
// The poll's clock and how the exit item ends the process; tests give their own.
void setClock(platform::Clock *clock);
void setQuit(std::function<void(int exitCode)> quit);

// The plain icon, or the coloured one while the on-device model is loaded.
QCoro::Task<> updateTrayIcon();
// Rebuilds the whole menu; without a sign-in state given, AppState's.
QCoro::Task<> initTrayManager(std::optional<bool> isLoggedIn = std::nullopt);
void startDeviceRefresh();
void stopDeviceRefresh();
bool isDeviceRefreshRunning();
// Carries out a clicked item's command; a device id that is not available fails
// with "Device not found".
QCoro::Task<> trayMenuHandle(platform::TrayMenuItem item, TrayCommands &controller);

}
