// The focus return on the test services' X server under its window manager:
// the window noted before ours took the focus is active again afterwards.
#include "platform/focus_return.h"
#include "support/murmelo_program.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using testsupport::runTool;

namespace {

// Starts two xterm clients with known titles so the tests can move the focus between windows that
// are not ours; the synced xdotool search holds each start until a window of that name exists, so
// a later activate cannot race the terminal's startup.
class FocusReturnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        for (QProcess *client : {&first, &second}) {
            const QString title = client == &first ? QStringLiteral("focus-first") : QStringLiteral("focus-second");
            client->start(QStringLiteral("xterm"), {QStringLiteral("-T"), title});
            ASSERT_TRUE(client->waitForStarted(20000));
            ASSERT_TRUE(runTool(QStringLiteral("xdotool"), {"search", "--sync", "--name", title}));
        }
    }

    // Kills both terminals and waits for them, so their titles are gone before the next test
    // starts terminals with the same names.
    void TearDown() override
    {
        for (QProcess *client : {&first, &second}) {
            client->kill();
            client->waitForFinished(20000);
        }
    }

    // A failed ASSERT here returns from this helper only; the calling test goes on, and its own
    // checks then fail.
    static void activate(const QString &title)
    {
        ASSERT_TRUE(runTool(QStringLiteral("xdotool"), {"search", "--sync", "--name", title, "windowactivate", "--sync"}));
    }

    // The tool's result is not checked: when the lookup fails, the comparisons that use this name
    // are what report it.
    static QByteArray activeName()
    {
        QByteArray name;
        runTool(QStringLiteral("xdotool"), {"getactivewindow", "getwindowname"}, &name);
        return name;
    }

    QProcess first;
    QProcess second;
};

}

TEST_F(FocusReturnTest, GivesTheFocusBackToTheNotedWindowOnce)
{
    const std::unique_ptr<platform::FocusReturn> focus = platform::makeSystemFocusReturn();
    activate(QStringLiteral("focus-first"));
    focus->remember();
    // Another application takes the focus meanwhile, as the picker does.
    activate(QStringLiteral("focus-second"));
    focus->giveBack();
    EXPECT_TRUE(QTest::qWaitFor([] { return activeName() == "focus-first"; }, 30000)) << activeName().constData();

    // Given back once: a second call leaves the focus where it is.
    activate(QStringLiteral("focus-second"));
    focus->giveBack();
    // The pause gives a wrongful second giveBack time to move the focus before the active window
    // is read.
    QTest::qWait(300);
    EXPECT_EQ(activeName(), "focus-second");
}

TEST_F(FocusReturnTest, NeverNotesAWindowOfOurOwn)
{
    QWidget own;
    own.setWindowTitle(QStringLiteral("focus-own"));
    own.show();
    activate(QStringLiteral("focus-own"));
    const std::unique_ptr<platform::FocusReturn> focus = platform::makeSystemFocusReturn();
    // Our own window is the active one here, so remember has nothing to note and giveBack must
    // leave focus-second active.
    focus->remember();
    activate(QStringLiteral("focus-second"));
    focus->giveBack();
    QTest::qWait(300);
    EXPECT_EQ(activeName(), "focus-second");
}
