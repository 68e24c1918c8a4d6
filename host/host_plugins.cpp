/*
 * Builds the host's plug-ins on the main engine's messenger, handing each one its backend out of
 * the HostBackends bundle and owning each through a unique_ptr, so all of them live and die with
 * this object. After construction it ties the hotkey plug-in to the panel's visibility, first
 * seeding the current state and then following the visibilityChanged signal.
 */
#include "host/host_plugins.h"

#include "host/clipboard_service.h"
#include "host/global_hotkey_plugin.h"
#include "host/launch_at_login_channel.h"
#include "host/main_panel.h"
#include "host/volume_control_plugin.h"
#include "host/window_level_plugin.h"
#include "platform/engine.h"

namespace host {

HostPlugins::HostPlugins(platform::Engine &mainEngine, MainPanel &panel, HostBackends backends, platform::Clock &clock)
{
    platform::BinaryMessenger *messenger = mainEngine.messenger();
    m_launchAtLogin = std::make_unique<LaunchAtLoginChannel>(messenger, std::move(backends.launchAtLogin));
    m_hotkey = std::make_unique<GlobalHotkeyPlugin>(messenger, std::move(backends.hotkey), clock);
    m_windowLevel = std::make_unique<WindowLevelPlugin>(messenger, std::move(backends.windowLevels));
    m_clipboard = std::make_unique<ClipboardService>(messenger, std::move(backends.accessibility),
                                                     std::move(backends.permissionPrompt), clock);
    m_volume = std::make_unique<VolumeControlPlugin>(messenger, std::move(backends.inputVolume));

    // Escape is taken from other applications only while the panel shows.
    GlobalHotkeyPlugin *hotkey = m_hotkey.get();
    // Seeded before connecting, so a panel that is already visible at construction is known
    // without waiting for a change signal.
    hotkey->setMainPanelVisible(panel.isVisible());
    QObject::connect(&panel, &MainPanel::visibilityChanged, hotkey, &GlobalHotkeyPlugin::setMainPanelVisible);
}

// Defaulted here, where the plug-in types are complete, because the header only forward-declares
// them for its unique_ptr members.
HostPlugins::~HostPlugins() = default;

}
