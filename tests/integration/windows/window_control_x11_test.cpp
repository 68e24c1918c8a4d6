#include "platform/screen_info_gui.h"
#include "platform/window_control_widget.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// What the window manager holds for a window, as `xprop` prints it.
QString windowProperty(QWidget *window, const char *property)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), QString::fromLatin1(property)});
    if (!xprop.waitForFinished(20000))
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// Runs against the real X server and window manager of the test services.
class WindowControlX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
    }

    static std::unique_ptr<QWidget> makeWindow(const QString &title)
    {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(title);
        window->resize(320, 200);
        return window;
    }

    static void pressKeys(const QString &keys)
    {
        QProcess xdotool;
        xdotool.start("xdotool", {"key", keys});
        ASSERT_TRUE(xdotool.waitForFinished(20000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    // The window manager has taken the window in (it offers actions on it), and
    // whatever focus it handed out while it did has reached us.
    static void waitUntilManaged(QWidget *window)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return windowProperty(window, "_NET_WM_ALLOWED_ACTIONS").contains("_NET_WM_ACTION_"); }, 30000))
            << "the window manager did not take the window in";
        QGuiApplication::sync();
    }

    // The window manager has let the hidden window go: a show after this maps
    // it anew.
    static void waitUntilWithdrawn(QWidget *window)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString state = windowProperty(window, "WM_STATE");
                return !state.contains("Normal") && !state.contains("Iconic");
            },
            30000))
            << windowProperty(window, "WM_STATE").toStdString();
    }

    // Waits for the window manager to set a property to `expected`.
    static void expectPropertySoon(QWidget *window, const char *property, const QString &expected)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowProperty(window, property) == expected; }, 30000))
            << windowProperty(window, property).toStdString();
    }
};

TEST_F(WindowControlX11Test, ShowWithoutFocusLeavesTheFocusWithTheWindowInFront)
{
    auto front = makeWindow("front");
    WidgetWindowControl::of(front.get())->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(front.get(), 30000));

    auto floating = makeWindow("floating");
    WidgetWindowControl *control = WidgetWindowControl::of(floating.get());
    QSignalSpy focused(control, &WindowControl::windowFocus);
    control->showWithoutFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating.get(), 30000));
    waitUntilManaged(floating.get());

    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(front->isActiveWindow());
    EXPECT_FALSE(control->isFocused());
    EXPECT_EQ(focused.count(), 0);

    // The same window takes the focus when asked to, so the check above can see it.
    control->focus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(floating.get(), 30000));
    EXPECT_TRUE(control->isFocused());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused.count() >= 1; }, 30000));
}

// The user minimised the window (the login window can be): it counts as out
// of sight, and every show brings it up, also after it was hidden minimised.
TEST_F(WindowControlX11Test, AMinimisedWindowCountsAsHiddenAndEveryShowBringsItUp)
{
    struct Case
    {
        const char *name;
        void (WindowControl::*show)();
        bool hiddenBetween;
    };
    const Case cases[] = {
        {"show without focus", &WindowControl::showWithoutFocus, false},
        {"show", &WindowControl::show, false},
        {"focus", &WindowControl::focus, false},
        {"show without focus after a hide", &WindowControl::showWithoutFocus, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow("minimised");
        WidgetWindowControl *control = WidgetWindowControl::of(window.get());
        control->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        waitUntilManaged(window.get());
        QProcess xdotool;
        xdotool.start("xdotool", {"windowminimize", "--sync", QString::number(window->winId())});
        ASSERT_TRUE(xdotool.waitForFinished(20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, 30000));
        EXPECT_FALSE(control->isVisible());
        if (c.hiddenBetween) {
            control->hide();
            waitUntilWithdrawn(window.get());
        }

        (control->*c.show)();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized() && window->windowHandle()->isExposed(); }, 30000));
        EXPECT_TRUE(control->isVisible());
    }
}

TEST_F(WindowControlX11Test, APlainShowTakesTheFocus)
{
    auto front = makeWindow("front");
    WidgetWindowControl::of(front.get())->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(front.get(), 30000));

    auto other = makeWindow("other");
    WidgetWindowControl::of(other.get())->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(other.get(), 30000));
}

TEST_F(WindowControlX11Test, PreventCloseTurnsTheWindowManagersCloseIntoACloseRequest)
{
    auto window = makeWindow("guarded");
    WidgetWindowControl *control = WidgetWindowControl::of(window.get());
    control->setPreventClose(true);
    control->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    QSignalSpy closeRequests(control, &WindowControl::windowClose);

    pressKeys("alt+F4");
    ASSERT_TRUE(closeRequests.wait(30000));
    // Whatever else the window manager sent for the key has reached us.
    QGuiApplication::sync();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closeRequests.count(), 1);

    control->setPreventClose(false);
    pressKeys("alt+F4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 30000));
    EXPECT_EQ(closeRequests.count(), 2);
}

TEST_F(WindowControlX11Test, CentresOnThePrimaryDisplayAndReportsMoves)
{
    auto window = makeWindow("centred");
    WidgetWindowControl *control = WidgetWindowControl::of(window.get());
    control->setSize(QSize(400, 300));
    control->setPosition(QPoint(10, 10));
    control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));

    QSignalSpy moved(control, &WindowControl::windowMoved);
    control->center(CenterOn::PrimaryDisplay);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (window->frameGeometry().center() - centre).manhattanLength() <= 2; }, 30000))
        << "frame at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return moved.count() >= 1; }, 30000));
    EXPECT_EQ(control->size(), QSize(400, 300));
}

TEST_F(WindowControlX11Test, ThePrimaryDisplayIsTheTestScreen)
{
    const DisplayInfo display = GuiScreenInfo().primaryDisplay();
    EXPECT_EQ(display.size, QSize(1440, 900));
    EXPECT_TRUE(QRect(QPoint(0, 0), display.size).contains(display.visibleFrame));
    EXPECT_EQ(display.scaleFactor, 1.0);
}

TEST_F(WindowControlX11Test, AWindowOnAllWorkspacesStaysThereUntilAskedBack)
{
    auto window = makeWindow("everywhere");
    WidgetWindowControl *control = WidgetWindowControl::of(window.get());
    control->setVisibleOnAllWorkspaces(true);
    control->showWithoutFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    expectPropertySoon(window.get(), "_NET_WM_DESKTOP", "_NET_WM_DESKTOP(CARDINAL) = 4294967295");

    control->setVisibleOnAllWorkspaces(false);
    expectPropertySoon(window.get(), "_NET_WM_DESKTOP", "_NET_WM_DESKTOP(CARDINAL) = 0");

    // Hidden and shown again, as the mode picker is each time.
    control->hide();
    waitUntilWithdrawn(window.get());
    control->setVisibleOnAllWorkspaces(true);
    control->showWithoutFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    expectPropertySoon(window.get(), "_NET_WM_DESKTOP", "_NET_WM_DESKTOP(CARDINAL) = 4294967295");
}

// A frame changed just after a show, before the window manager has taken the
// window in (the login page sets its frame so): the window is never taken down
// and shown again, which could leave it unmapped; the window manager follows
// the new frame in place.
TEST_F(WindowControlX11Test, AFrameChangedJustAfterAShowKeepsTheWindowMapped)
{
    auto window = makeWindow("reframed");
    WidgetWindowControl *control = WidgetWindowControl::of(window.get());
    control->show();
    QWindow *native = window->windowHandle();
    ASSERT_NE(native, nullptr);
    QSignalSpy visibility(native, &QWindow::visibleChanged);
    control->setDialogFrame();
    EXPECT_EQ(window->windowHandle(), native);
    EXPECT_EQ(visibility.count(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    const auto allowed = [&window](const char *action) {
        return windowProperty(window.get(), "_NET_WM_ALLOWED_ACTIONS").contains(QLatin1String(action));
    };
    // Managed (it can be minimised) with the new frame.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return allowed("_NET_WM_ACTION_MINIMIZE") && !allowed("_NET_WM_ACTION_MAXIMIZE"); }, 30000));

    control->setResizable(true);
    control->setMaximizable(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return allowed("_NET_WM_ACTION_MAXIMIZE"); }, 30000));
    EXPECT_EQ(visibility.count(), 0);
}

}
