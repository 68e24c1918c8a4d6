// The real program under the test services with a desktop panel's tray on the
// session bus: the user works it through the tray menu, as the panel shows it.
#include "support/murmelo_process.h"
#include "support/status_notifier_host.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QSize settingsSize(900, 700);

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitCode() == 0;
}

class TrayEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        // The program asks for the panel's tray once, when it makes its icon.
        ASSERT_TRUE(panel.isServing()) << "another tray serves the session bus";
        e2e::seedSignedInProfile();
    }

    std::string output() const { return murmelo.output().toStdString(); }

    e2e::StatusNotifierHost panel;
    e2e::TargetField field;
    e2e::MurmeloProcess murmelo;
};

// Everything that owns a widget goes before the application object does.
TEST_F(TrayEndToEnd, CloseTheAppEndsTheProgramWithExitCodeZero)
{
    ASSERT_TRUE(murmelo.start()) << output();
    ASSERT_TRUE(panel.click(murmelo.processId(), QStringLiteral("Close the App"))) << output();
    ASSERT_TRUE(murmelo.waitForExit()) << output();
    EXPECT_EQ(murmelo.exitStatus(), QProcess::NormalExit) << output();
    EXPECT_EQ(murmelo.exitCode(), 0) << output();
}

// Escape is taken from other programs only while the recording window needs
// it: never while the settings show, nor after they close; in the settings it
// goes back.
TEST_F(TrayEndToEnd, EscapeReachesOtherProgramsWhileTheSettingsAreOpenAndAfterTheyClose)
{
    field.focusField();
    ASSERT_TRUE(murmelo.start()) << output();
    ASSERT_TRUE(panel.click(murmelo.processId(), QStringLiteral("Settings"))) << output();
    QStringList settings;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(settings = murmelo.visibleWindowsSized(settingsSize)).isEmpty(); },
                                30000))
        << output();

    field.focusField();
    ASSERT_TRUE(xdotool({"type", "a"}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(xdotool({"type", "b"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == "ab"; }, 10000)) << field.text().toStdString();
    EXPECT_EQ(field.escapes(), 1) << "Escape did not reach another program while the settings were open";

    ASSERT_TRUE(murmelo.activate(settings.first()));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !murmelo.hasVisibleWindow(); }, 10000))
        << "Escape did not close the settings\n" << output();

    field.focusField();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(xdotool({"type", "c"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == "abc"; }, 10000)) << field.text().toStdString();
    EXPECT_EQ(field.escapes(), 2) << "Escape did not reach another program after the settings closed";
}

}
