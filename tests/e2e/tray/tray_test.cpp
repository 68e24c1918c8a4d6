// The real program under the test services with a desktop panel's tray on the
// session bus: the user works it through the tray menu, as the panel shows it.
#include "support/murmelo_process.h"
#include "support/status_notifier_host.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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

}
