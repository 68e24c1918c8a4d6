#pragma once

#include "host/host_backends.h"

#include <memory>

namespace platform {
class Clock;
class Engine;
}

namespace host {

class ClipboardService;
class GlobalHotkeyPlugin;
class LaunchAtLoginChannel;
class MainPanel;
class VolumeControlPlugin;
class WindowLevelPlugin;

// The host's own channels, on the main window's engine only: extra windows
// reach them by asking the main window. They live as long as this object.
class HostPlugins
{
public:
    HostPlugins(platform::Engine &mainEngine, MainPanel &panel, HostBackends backends, platform::Clock &clock);
    ~HostPlugins();

    GlobalHotkeyPlugin &hotkey() const { return *m_hotkey; }

private:
    std::unique_ptr<LaunchAtLoginChannel> m_launchAtLogin;
    std::unique_ptr<GlobalHotkeyPlugin> m_hotkey;
    std::unique_ptr<WindowLevelPlugin> m_windowLevel;
    std::unique_ptr<ClipboardService> m_clipboard;
    std::unique_ptr<VolumeControlPlugin> m_volume;
};

}
