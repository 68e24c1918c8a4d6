#include "support/window_manager_close.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The visible X windows of a process, by xdotool.
QStringList visibleWindowsOf(qint64 pid)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "Murmelo"});
    if (!xdotool.waitForFinished(20000))
        return {};
    return QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Murmelo lives in the tray: closing its main window through the window
// manager leaves it running.
TEST(MurmeloExecutableTest, KeepsRunningWhenItsWindowIsClosed)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
    QProcess murmelo;
    murmelo.setProcessChannelMode(QProcess::ForwardedChannels);
    murmelo.start(QStringLiteral(MURMELO_BINARY_DIR "/bin/Murmelo"));
    ASSERT_TRUE(murmelo.waitForStarted(20000));

    QStringList windows;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(windows = visibleWindowsOf(murmelo.processId())).isEmpty(); }, 30000))
        << "the main window did not appear";
    ASSERT_EQ(windows.size(), 1);

    // The window never takes the keyboard focus, so it is closed as its close button does.
    ASSERT_TRUE(closeThroughWindowManager(windows.first().toULong()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowsOf(murmelo.processId()).isEmpty(); }, 30000))
        << "the main window stayed open";

    // A process that ends on its last window would be gone by the next round trip.
    QTest::qWait(1000);
    EXPECT_EQ(murmelo.state(), QProcess::Running);

    murmelo.terminate();
    ASSERT_TRUE(murmelo.waitForFinished(20000));
}

}
