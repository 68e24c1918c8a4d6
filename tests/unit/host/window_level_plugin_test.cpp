/*
 * Tests the window-level plugin: its static name tables for levels and activation policies, and
 * the host-channel methods that turn arguments into requests on a fake window backend. The fake
 * records each request as a string, so each case checks both the true or false answer and exactly
 * what reached the backend, if anything.
 */
#include "fake_host_backends.h"
#include "host/window_level_plugin.h"
#include "platform/engine.h"
#include "platform/platform_exception.h"
#include "support/host_channel_client.h"

#include <gtest/gtest.h>

namespace {

using host::WindowLevelPlugin;
using platform::ValueMap;

TEST(WindowLevelTables, NamesLevelsAndPolicies)
{
    // Names match case-sensitively: 'Normal' and the empty name both fall back to 3, the same
    // value as 'floating'.
    const std::pair<const char *, int> levels[] = {{"normal", 0},    {"floating", 3},   {"statusBar", 25},
                                                   {"modalPanel", 8}, {"popUpMenu", 101}, {"screenSaver", 1000},
                                                   {"Normal", 3},    {"", 3}};
    for (const auto &[name, level] : levels)
        EXPECT_EQ(WindowLevelPlugin::levelNamed(QString::fromUtf8(name)), level) << name;
    EXPECT_EQ(WindowLevelPlugin::policyNamed("regular"), host::ActivationPolicy::Regular);
    EXPECT_EQ(WindowLevelPlugin::policyNamed("accessory"), host::ActivationPolicy::Accessory);
    EXPECT_EQ(WindowLevelPlugin::policyNamed("prohibited"), host::ActivationPolicy::Prohibited);
    // An unknown policy name falls back to Accessory rather than failing.
    EXPECT_EQ(WindowLevelPlugin::policyNamed("dock"), host::ActivationPolicy::Accessory);
}

class WindowLevelPluginTest : public ::testing::Test
{
protected:
    platform::Engine engine{0, {}};
    // The fixture keeps this raw pointer to read the recorded requests, while the plugin takes
    // ownership through the unique_ptr below, so the fixture must not delete it itself.
    hostfakes::FakeWindowLevels *windows = new hostfakes::FakeWindowLevels;
    WindowLevelPlugin plugin{engine.messenger(), std::unique_ptr<hostfakes::FakeWindowLevels>(windows)};
    testsupport::HostChannelClient app{QStringLiteral("window_level_channel"), engine.messenger()};
};

TEST_F(WindowLevelPluginTest, EachMethodPlacesItsWindowAsTheRulesSay)
{
    struct Case
    {
        const char *method;
        platform::Value arguments;
        const char *request;
    };
    // An unknown policy such as 'sideways' is still accepted, and setWindowLevelForCurrentWindow
    // records level 3 although 'normal' names level 0 in the table.
    const Case cases[] = {
        {"setActivationPolicy", ValueMap{{"policy", "regular"}}, "policy 0"},
        {"setActivationPolicy", ValueMap{{"policy", "sideways"}}, "policy 1"},
        {"showWindowWithoutFocus", {}, "showWithoutFocus level=3 behavior=1"},
        {"releaseFloating", {}, "placeFirst level=0 behavior=256"},
        {"setWindowFocusMode", ValueMap{{"allowFocus", true}}, "panelFocus 1 style=15 level=3 behavior=257"},
        {"setWindowFocusMode", ValueMap{{"allowFocus", false}}, "panelFocus 0 style=131 level=3 behavior=321"},
        {"setWindowLevel", ValueMap{{"windowId", 42}, {"level", "screenSaver"}}, "place 42 level=1000 behavior=329"},
        {"setWindowLevelForCurrentWindow", ValueMap{{"level", "normal"}}, "floatCurrent level=3 behavior=1"},
        {"showWindowOnActiveScreen", ValueMap{{"windowId", 42}}, "activeScreen 42 level=3 behavior=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        // Requests are cleared for each case, so each case expects exactly one request.
        windows->requests.clear();
        EXPECT_EQ(app.call(c.method, c.arguments), platform::Value(true));
        EXPECT_EQ(windows->requests, QStringList{QString::fromUtf8(c.request)});
    }
}

TEST_F(WindowLevelPluginTest, MissingArgumentsOrWindowsAnswerFalseAndChangeNothing)
{
    // The fake knows only window 42, so 7 is refused. A windowId given as a double or a string, a
    // missing level, a non-map argument and a non-bool allowFocus are refused too.
    const std::pair<const char *, platform::Value> refused[] = {
        {"setActivationPolicy", ValueMap{}},
        {"setActivationPolicy", ValueMap{{"policy", 0}}},
        {"setWindowFocusMode", ValueMap{{"allowFocus", "yes"}}},
        {"setWindowFocusMode", platform::Value(true)},
        {"setWindowLevel", ValueMap{{"windowId", 7}, {"level", "normal"}}},
        {"setWindowLevel", ValueMap{{"windowId", 42}}},
        {"setWindowLevel", ValueMap{{"windowId", 42.0}, {"level", "normal"}}},
        {"setWindowLevelForCurrentWindow", ValueMap{}},
        {"showWindowOnActiveScreen", ValueMap{{"windowId", "42"}}},
        {"showWindowOnActiveScreen", ValueMap{{"windowId", 7}}},
    };
    for (const auto &[method, arguments] : refused)
        EXPECT_EQ(app.call(method, arguments), platform::Value(false)) << method;

    windows->hasWindows = false;
    for (const char *method : {"showWindowWithoutFocus", "releaseFloating"})
        EXPECT_EQ(app.call(method), platform::Value(false)) << method;
    EXPECT_EQ(app.call("setWindowFocusMode", ValueMap{{"allowFocus", true}}), platform::Value(false));
    // No refused call reached the backend, including the calls refused because there was no
    // window.
    EXPECT_EQ(windows->requests, QStringList());
    // Unknown methods throw instead of answering false.
    EXPECT_THROW(app.call("minimize"), platform::NotImplementedException);
}

}
