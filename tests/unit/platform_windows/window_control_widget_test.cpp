#include "platform/window_control_widget.h"
#include "support/coro.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class WidgetWindowControlTest : public ::testing::Test
{
protected:
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    WidgetWindowControl *control = WidgetWindowControl::of(window.get());
};

TEST_F(WidgetWindowControlTest, OneControlServesEveryCallerOfAWindow)
{
    EXPECT_EQ(WidgetWindowControl::of(window.get()), control);
    QWidget other;
    EXPECT_NE(WidgetWindowControl::of(&other), control);
}

TEST_F(WidgetWindowControlTest, AppliesOptionsBeforeTheFirstShowAndStaysHidden)
{
    runTask(control->waitUntilReadyToShow({QSize(600, 400), TitleBarStyle::Hidden, true}));

    EXPECT_FALSE(control->isVisible());
    EXPECT_EQ(control->size(), QSize(600, 400));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_NE(window->winId(), WId(0));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().center(), area.center());
}

TEST_F(WidgetWindowControlTest, SizesMovesAndCentres)
{
    control->setSize(QSize(300, 200));
    control->setPosition(QPoint(40, 50));
    control->show();
    EXPECT_EQ(control->size(), QSize(300, 200));
    EXPECT_EQ(control->position(), QPoint(40, 50));

    for (CenterOn display : {CenterOn::PrimaryDisplay, CenterOn::DisplayUnderPointer}) {
        control->setPosition(QPoint(0, 0));
        control->center(display);
        EXPECT_EQ(window->frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    }
}

TEST_F(WidgetWindowControlTest, AFixedSizeWindowKeepsItsSizeThroughResizes)
{
    control->setSize(QSize(500, 250));
    control->setResizable(false);
    EXPECT_FALSE(control->isResizable());
    EXPECT_EQ(window->minimumSize(), QSize(500, 250));
    EXPECT_EQ(window->maximumSize(), QSize(500, 250));

    control->setSize(QSize(700, 500));
    EXPECT_EQ(window->minimumSize(), QSize(700, 500));
    EXPECT_EQ(window->maximumSize(), QSize(700, 500));

    control->setResizable(true);
    window->resize(320, 240);
    EXPECT_EQ(control->size(), QSize(320, 240));
}

TEST_F(WidgetWindowControlTest, ASizeBeyondTheScreenIsCutToItsFreeArea)
{
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (const bool resizable : {true, false}) {
        SCOPED_TRACE(resizable);
        control->setResizable(resizable);
        control->setSize(area + QSize(500, 300));
        EXPECT_EQ(control->size(), area);
        control->setSize(QSize(area.width() / 2, area.height() + 1));
        EXPECT_EQ(control->size(), QSize(area.width() / 2, area.height()));
    }
}

TEST_F(WidgetWindowControlTest, WindowButtonsAndTitleBarFollowTheirSwitchesAndKeepAShownWindowShown)
{
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    control->setPosition(QPoint(60, 70));
    control->show();

    control->setTitleBarStyle(TitleBarStyle::Hidden);
    control->setMaximizable(false);
    control->setMinimizable(false);
    Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(control->position(), QPoint(60, 70));

    control->setTitleBarStyle(TitleBarStyle::Normal);
    flags = window->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));

    control->setMaximizable(true);
    flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));

    control->setMinimizable(true);
    control->setTitleBarStyle(TitleBarStyle::Hidden);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(WidgetWindowControlTest, PreventCloseTurnsAClosingIntoACloseEvent)
{
    control->setPreventClose(true);
    control->show();
    QSignalSpy closeEvents(control, &WindowControl::windowClose);
    QSignalSpy named(control, &WindowControl::windowEvent);

    control->close();
    EXPECT_TRUE(window->close() == false);
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(closeEvents.count(), 2);
    EXPECT_EQ(named.count(), 2);
    EXPECT_EQ(named.value(0).value(0).toString(), "close");

    control->setPreventClose(false);
    control->close();
    EXPECT_FALSE(control->isVisible());
    EXPECT_EQ(closeEvents.count(), 3);
}

TEST_F(WidgetWindowControlTest, ReportsMovesByNameAndSignal)
{
    control->show();
    QSignalSpy moved(control, &WindowControl::windowMoved);
    QSignalSpy named(control, &WindowControl::windowEvent);

    control->setPosition(control->position() + QPoint(25, 15));
    QCoreApplication::processEvents();

    EXPECT_GE(moved.count(), 1);
    ASSERT_GE(named.count(), 1);
    EXPECT_EQ(named.value(0).value(0).toString(), "moved");
}

TEST_F(WidgetWindowControlTest, ShowHideAndShowWithoutFocus)
{
    control->showWithoutFocus();
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    control->hide();
    EXPECT_FALSE(control->isVisible());
    control->show();
    EXPECT_TRUE(control->isVisible());
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
}

}
