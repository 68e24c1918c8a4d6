/*
 * Checks the bundle that wires the host channels onto the main engine. The fixture builds one fake
 * per backend into HostBackends, each steered through a fixture field, and sets the window on the
 * main engine. It then builds the plug-ins with the main panel and the fake clock. Tests talk to a
 * channel through a client on the main engine's messenger.
 */
#include "fake_host_backends.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_clock.h"
#include "host/host_plugins.h"
#include "host/main_panel.h"
#include "platform/engine.h"
#include "platform/multi_window.h"
#include "platform/platform_exception.h"
#include "support/host_channel_client.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using platform::ValueMap;

class HostPluginsTest : public ::testing::Test
{
protected:
    HostPluginsTest()
    {
        host::HostBackends backends;
        backends.hotkey = std::make_unique<hostfakes::FakeHotkeyBackend>(keyboard);
        backends.windowLevels = std::make_unique<hostfakes::FakeWindowLevels>();
        backends.accessibility = std::make_unique<hostfakes::FakeAccessibility>(system);
        backends.permissionPrompt = std::make_unique<hostfakes::FakePermissionPrompt>(host::PermissionPrompt::Choice{}, shown);
        backends.inputVolume = std::make_unique<hostfakes::FakeInputVolume>(inputs);
        auto autostart = std::make_unique<fakes::FakeAutostart>();
        // The raw pointer is taken before the move, while the unique_ptr still holds the fake.
        launchAtLogin = autostart.get();
        backends.launchAtLogin = std::move(autostart);
        mainEngine.setWindow(&window);
        plugins = std::make_unique<host::HostPlugins>(mainEngine, panel, std::move(backends), clock);
    }

    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
    QWidget window;
    // The panel takes the window's address, so window must be declared before it.
    host::MainPanel panel{&window};
    fakes::FakeClock clock;
    hostfakes::FakeHotkeyBackend::State keyboard;
    hostfakes::FakeAccessibility::State system;
    hostfakes::FakeInputVolume::State inputs;
    int shown = 0;
    fakes::FakeAutostart *launchAtLogin = nullptr;
    // Declared last, so it is destroyed first, before the backend states, the panel and the engine
    // it was given.
    std::unique_ptr<host::HostPlugins> plugins;
};

TEST_F(HostPluginsTest, TheMainEngineServesEveryHostChannelAndExtraWindowsNone)
{
    const std::pair<const char *, const char *> calls[] = {
        {"global_hotkey_listener", "stopListening"},
        {"window_level_channel", "releaseFloating"},
        {"clipboard_service", "hasAccessibilityPermissions"},
        {"com.murmelo/volume_control", "getInputVolume"},
        {"launch_at_startup", "launchAtStartupIsEnabled"},
    };
    // An engine for an extra window; the host channels sit on the main engine only, so calls made
    // from here find no plug-in.
    platform::Engine extra(1, {"multi_window", "1", "{}"});
    for (const auto &[channel, method] : calls) {
        testsupport::HostChannelClient main(channel, mainEngine.messenger());
        // Each channel answers its own method and rejects an unknown one.
        EXPECT_NO_THROW(main.call(method)) << channel;
        EXPECT_THROW(main.call("noSuchMethod"), platform::NotImplementedException) << channel;
        testsupport::HostChannelClient other(channel, extra.messenger());
        EXPECT_THROW(other.call(method), platform::MissingPluginException) << channel;
    }
}

TEST_F(HostPluginsTest, LaunchAtLoginIsQueriedAndSwitched)
{
    testsupport::HostChannelClient app("launch_at_startup", mainEngine.messenger());
    EXPECT_EQ(app.call("launchAtStartupIsEnabled"), platform::Value(false));
    // Setting answers null rather than the new value.
    EXPECT_TRUE(app.call("launchAtStartupSetEnabled", ValueMap{{"setEnabledValue", true}}).isNull());
    EXPECT_EQ(app.call("launchAtStartupIsEnabled"), platform::Value(true));
    // Without a Bool nothing changes, and the answer is still null.
    for (const platform::Value &arguments : {platform::Value(), platform::Value(ValueMap{{"setEnabledValue", "no"}})})
        EXPECT_TRUE(app.call("launchAtStartupSetEnabled", arguments).isNull());
    EXPECT_EQ(app.call("launchAtStartupIsEnabled"), platform::Value(true));
    EXPECT_TRUE(app.call("launchAtStartupSetEnabled", ValueMap{{"setEnabledValue", false}}).isNull());
    EXPECT_EQ(app.call("launchAtStartupIsEnabled"), platform::Value(false));
}

TEST_F(HostPluginsTest, EscapeFollowsThePanelsVisibilityAndReopenBringsItBack)
{
    testsupport::HostChannelClient app("global_hotkey_listener", mainEngine.messenger());
    ASSERT_EQ(app.call("startEscListening"), platform::Value(true));
    // Listening alone does not capture; reopening the panel shows the window, and the capture
    // follows.
    EXPECT_FALSE(keyboard.escapeCaptured);
    panel.reopen();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(keyboard.escapeCaptured);
    // Hiding the window directly releases Escape, so the capture tracks the window's own
    // visibility.
    window.hide();
    EXPECT_FALSE(keyboard.escapeCaptured);
    // After reopen, the window is shown without taking activation or focus.
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

}
