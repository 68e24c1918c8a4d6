#pragma once

#include "host/accessibility_backend.h"
#include "host/hotkey_backend.h"
#include "host/input_volume_backend.h"
#include "host/window_level_backend.h"
#include "platform/autostart.h"

#include <QString>
#include <memory>
#include <optional>

namespace host {

class MainPanel;

// What the host's plug-ins run on; tests hand in recording fakes.
struct HostBackends
{
    std::unique_ptr<HotkeyBackend> hotkey;
    std::unique_ptr<WindowLevelBackend> windowLevels;
    std::unique_ptr<AccessibilityBackend> accessibility;
    std::unique_ptr<PermissionPrompt> permissionPrompt;
    std::unique_ptr<InputVolumeBackend> inputVolume;
    std::unique_ptr<platform::Autostart> launchAtLogin;
};

// Why the host cannot run in this session (one line for the user), or none.
std::optional<QString> sessionProblem();
// What the user should know about this session at start, or none.
std::optional<QString> sessionNotice();

// This system's backends; only after sessionProblem() found none.
HostBackends makeSystemBackends(MainPanel &panel);

}
