/*
 * Runs the built program as a separate process in two tests. Started without a usable X display,
 * it must fail with exactly one error line on stderr. On the test X server, a second start must
 * exit 0 while the first instance shows its closed window again and keeps running.
 * visibleWindowsOf polls xdotool for a process's visible windows, and the second test waits on it
 * at each step.
 */
#include "support/window_manager_close.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString murmelo = QStringLiteral(MURMELO_BINARY_DIR "/bin/Murmelo");

QStringList visibleWindowsOf(qint64 pid)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "Murmelo"});
    // A search that hangs past 20 s yields an empty list, so the surrounding qWaitFor polls simply
    // try again.
    if (!xdotool.waitForFinished(20000))
        return {};
    return QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(HostProgram, WithoutAnXServerItSaysSoInOneLineAndFails)
{
    // Covers an empty DISPLAY as well as one set to another display number.
    for (const char *display : {"", ":987"}) {
        SCOPED_TRACE(display);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromLatin1(display));
        // Without this variable, Qt picks its default platform itself instead of one the test
        // environment forces.
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        program.start(murmelo);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_NE(program.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().startsWith("Murmelo needs an X11 session: ")) << lines.first().toStdString();
    }
}

TEST(HostProgram, ASecondStartBringsTheRunningWindowBackAndEnds)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(murmelo);
    ASSERT_TRUE(first.waitForStarted(20000));
    QStringList windows;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(windows = visibleWindowsOf(first.processId())).isEmpty(); }, 30000));
    ASSERT_EQ(windows.size(), 1);

    // The window must be gone before the second start, so that the single visible window found
    // later is the one brought back.
    ASSERT_TRUE(closeThroughWindowManager(windows.first().toULong()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowsOf(first.processId()).isEmpty(); }, 30000));

    QProcess second;
    second.start(murmelo);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowsOf(first.processId()).size() == 1; }, 30000))
        << "the running instance did not bring its window back";
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
}

}
