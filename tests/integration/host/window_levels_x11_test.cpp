/*
 * Runs the host's real plug-ins with a plain widget as the main panel under the test window
 * manager, and reads back what the manager made of each request. The app's side is a channel
 * client on window_level_channel; the window's side is read with xprop and xdotool. The manager
 * applies states on its own time, so each check polls until the properties settle. Each focus
 * check waits a moment before reading the active window, so that a focus move that came late still
 * shows.
 */
#include "fakes/fake_clock.h"
#include "host/host_plugins.h"
#include "host/main_panel.h"
#include "platform/engine.h"
#include "support/host_channel_client.h"
#include "support/temp_preferences.h"
#include "x11_test_support.h"

#include <QWidget>

namespace {

using platform::ValueMap;

// The host's real plug-ins on the main panel, under the test window manager.
class WindowLevelsOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_X11();
        window.setWindowTitle(QStringLiteral("Murmelo panel"));
        window.resize(500, 250);
        // The window is given to the engine before HostPlugins is built on that engine and the
        // panel.
        mainEngine.setWindow(&window);
        plugins = std::make_unique<host::HostPlugins>(mainEngine, panel, host::makeSystemBackends(panel), clock);
    }

    // The window's EWMH states and its desktop (4294967295: every desktop).
    QString states()
    {
        const QString id = QString::number(window.winId());
        // Both properties go into one string so that a single check can test the states and the
        // desktop together.
        return x11test::xprop(id, QStringLiteral("_NET_WM_STATE")) + x11test::xprop(id, QStringLiteral("_NET_WM_DESKTOP"));
    }
    bool statesSettle(const std::function<bool(const QString &)> &check)
    {
        return QTest::qWaitFor([&] { return check(states()); }, 30000);
    }
    // The window manager's record of the window: "Normal", "Iconic" or nothing.
    QString wmState() { return x11test::xprop(QString::number(window.winId()), QStringLiteral("WM_STATE")); }
    QString activeWindow()
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        process.waitForFinished(20000);
        // The active window's id as xdotool prints it, the form compared with field.window()
        // below.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Members are destroyed in reverse order, so the temporary preferences outlive the plug-ins.
    // The window, declared before the panel that holds its pointer, outlives the panel.
    testsupport::TempPreferences preferences;
    platform::Engine mainEngine{0, {}};
    QWidget window;
    host::MainPanel panel{&window};
    fakes::FakeClock clock;
    std::unique_ptr<host::HostPlugins> plugins;
    testsupport::HostChannelClient app{QStringLiteral("window_level_channel"), mainEngine.messenger()};
};

TEST_F(WindowLevelsOnX11, ThePanelFloatsWithoutTakingTheFocusAndHasNoTaskbarEntry)
{
    x11test::TextFieldClient field;
    ASSERT_TRUE(field.focus());

    ASSERT_EQ(app.call("showWindowWithoutFocus"), platform::Value(true));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    EXPECT_TRUE(statesSettle([](const QString &s) {
        // The check needs all three at once: above, on every desktop, and no taskbar entry.
        return s.contains("_NET_WM_STATE_ABOVE") && s.contains("= 4294967295")
            && s.contains("_NET_WM_STATE_SKIP_TASKBAR");
    })) << states().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(activeWindow(), field.window());

    // A click into the panel does not take the focus from the field either.
    ASSERT_TRUE(x11test::xdotool({"mousemove", "--window", QString::number(window.winId()), "20", "20", "click", "1"}));
    QTest::qWait(300);
    EXPECT_EQ(activeWindow(), field.window());

    ASSERT_EQ(app.call("setActivationPolicy", ValueMap{{"policy", "regular"}}), platform::Value(true));
    // Each change is waited for on its own: the regular policy gives the window a taskbar entry,
    // and releaseFloating takes it off the above level.
    EXPECT_TRUE(statesSettle([](const QString &s) { return !s.contains("SKIP_TASKBAR"); })) << states().toStdString();
    ASSERT_EQ(app.call("releaseFloating"), platform::Value(true));
    EXPECT_TRUE(statesSettle([](const QString &s) { return !s.contains("ABOVE"); })) << states().toStdString();
    // Back on the normal level it is a window the user can type into.
    EXPECT_TRUE(panel.allowFocus());
    ASSERT_TRUE(x11test::xdotool({"mousemove", "--window", QString::number(window.winId()), "20", "20", "click", "1"}));
    // This time the click does activate the panel, unlike the same click while it floated.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 30000));

    // The window manager forgets the states of a hidden window; they come back with it.
    ASSERT_EQ(app.call("setActivationPolicy", ValueMap{{"policy", "accessory"}}), platform::Value(true));
    ASSERT_EQ(app.call("showWindowWithoutFocus"), platform::Value(true));
    // Showing without focus turns the panel's focus back off.
    EXPECT_FALSE(panel.allowFocus());
    window.hide();
    // Reopening only after the manager has dropped its Normal record makes sure the states seen
    // next were set again on the new map and not left over from before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wmState().contains("Normal"); }, 30000)) << wmState().toStdString();
    panel.reopen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    EXPECT_TRUE(statesSettle([](const QString &s) {
        return s.contains("_NET_WM_STATE_ABOVE") && s.contains("_NET_WM_STATE_SKIP_TASKBAR");
    })) << states().toStdString();
}

// The login window was minimised when the sign-in finished: the recording
// window's show brings it up, still without the focus of the field.
TEST_F(WindowLevelsOnX11, AMinimisedPanelComesUpWithoutTakingTheFocus)
{
    ASSERT_EQ(app.call("setActivationPolicy", ValueMap{{"policy", "regular"}}), platform::Value(true));
    ASSERT_EQ(app.call("setWindowFocusMode", ValueMap{{"allowFocus", true}}), platform::Value(true));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    // The window is minimised with focus allowed under the regular policy, as the login window
    // ends; the field takes the focus only afterwards.
    ASSERT_TRUE(x11test::xdotool({"windowminimize", "--sync", QString::number(window.winId())}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMinimized(); }, 30000));
    x11test::TextFieldClient field;
    ASSERT_TRUE(field.focus());

    ASSERT_EQ(app.call("setActivationPolicy", ValueMap{{"policy", "accessory"}}), platform::Value(true));
    ASSERT_EQ(app.call("showWindowWithoutFocus"), platform::Value(true));
    // Exposed alone is not enough: the window must also have left the minimised state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowHandle()->isExposed() && !window.isMinimized(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wmState().contains("Normal"); }, 30000)) << wmState().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(activeWindow(), field.window());
}

TEST_F(WindowLevelsOnX11, TheSettingsModeTakesTheFocusAndGivesItUpAgain)
{
    x11test::TextFieldClient field;
    ASSERT_TRUE(field.focus());
    ASSERT_EQ(app.call("showWindowWithoutFocus"), platform::Value(true));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));

    ASSERT_EQ(app.call("setWindowFocusMode", ValueMap{{"allowFocus", true}}), platform::Value(true));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    EXPECT_TRUE(panel.allowFocus());

    ASSERT_EQ(app.call("setWindowFocusMode", ValueMap{{"allowFocus", false}}), platform::Value(true));
    EXPECT_FALSE(panel.allowFocus());
    // Giving up the focus keeps the window on screen and marks it as not accepting focus.
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window.isVisible());

    const qint64 id = qint64(window.winId());
    EXPECT_EQ(app.call("setWindowLevel", ValueMap{{"windowId", id}, {"level", "normal"}}), platform::Value(true));
    EXPECT_TRUE(statesSettle([](const QString &s) { return !s.contains("ABOVE"); })) << states().toStdString();
    // An id that is not the panel's is answered false.
    EXPECT_EQ(app.call("setWindowLevel", ValueMap{{"windowId", id + 12345}, {"level", "normal"}}),
              platform::Value(false));
    EXPECT_EQ(app.call("showWindowOnActiveScreen", ValueMap{{"windowId", id}}), platform::Value(true));
    // Showing on the active screen puts the window back above after the normal level.
    EXPECT_TRUE(statesSettle([](const QString &s) { return s.contains("ABOVE"); })) << states().toStdString();
}

}
