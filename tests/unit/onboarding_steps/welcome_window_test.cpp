/*
 * Tests the welcome window as opened through the multi-window facility. The facility's entry gives
 * each new engine an EngineWindow and an AppStartupSteps for it. open() creates the window, loads
 * the saved locale and runs the welcome screen. serveMainHandler answers the window's calls to the
 * main engine and logs their names. Tests read the window title, the don't-show checkbox and the
 * logged calls.
 */
#include "app/startup/app_startup_steps.h"
#include "app/support/preference_keys.h"
#include "app/ui/engine_window.h"
#include "app/welcome/welcome_app.h"
#include "app/welcome/welcome_page.h"
#include "platform/engine.h"
#include "platform/multi_window.h"
#include "platform/platform_exception.h"
#include "support/coro.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The welcome window as the multi-window facility runs it: its own engine and
// language, the main window answering on "app/main_handler" or not at all.
class WelcomeWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The facility is process-wide, so TearDown clears it before this fixture's instance is
        // destroyed.
        platform::MultiWindow::setInstance(&windows);
        windows.setMainEngine(&mainEngine);
    }

    void TearDown() override { platform::MultiWindow::setInstance(nullptr); }

    // Starts the window as start-up does; its id.
    qint64 open()
    {
        // The entry sets `window` and `steps` during createWindow, so they are used only after
        // that task has finished.
        const qint64 id = runTask(windows.createWindow(QStringLiteral(R"({"window":"Windows.welcome"})")));
        runTask(steps->loadSavedLocale());
        steps->runWelcome();
        return id;
    }

    WelcomeApp *app() const { return qobject_cast<WelcomeApp *>(window->root()); }

    void serveMainHandler(platform::Value stored)
    {
        mainEngine.messenger()->setHandler(
            QStringLiteral("app/main_handler"), [this, stored](platform::MethodCall call) -> QCoro::Task<platform::Value> {
                mainCalls.append(call.method);
                co_return call.method == QLatin1String("getWelcomePreference") ? stored : platform::Value(true);
            });
    }

    testsupport::TempPreferences prefs;
    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
    QPointer<EngineWindow> window;
    std::unique_ptr<AppStartupSteps> steps;
    platform::MultiWindow windows{[this](platform::Engine &engine, const QStringList &) {
        window = new EngineWindow;
        engine.setWindow(window);
        steps = std::make_unique<AppStartupSteps>(engine, *window, true);
    }};
    QStringList mainCalls;
};

}

TEST_F(WelcomeWindowTest, TitleInTheWindowsLanguageCardInEnglishAndTheStoredChoiceTicked)
{
    // With French stored, the title is translated while the checkbox text stays English, and the
    // stored false shows as ticked.
    runTask(prefs.store().setString(prefkeys::appLanguage.key(), QStringLiteral("fr")));
    serveMainHandler(false);
    open();
    ASSERT_NE(app(), nullptr);
    ASSERT_SOON_EQ(window->windowTitle(), QStringLiteral("Bienvenue"));
    ASSERT_SOON(app()->page()->state().dontShowAgain());
    EXPECT_EQ(mainCalls, QStringList{"getWelcomePreference"});
    auto *box = app()->findChild<QCheckBox *>();
    EXPECT_EQ(box->text(), "Don't show this message at the start");
    box->click();
    // The click sends setWelcomePreference to the main window as a second call.
    ASSERT_SOON_EQ(mainCalls.size(), 2);
    EXPECT_EQ(mainCalls.last(), "setWelcomePreference");
}

TEST_F(WelcomeWindowTest, AnswersOtherWindowsWithNothingAndWorksWithoutTheMainHandler)
{
    const qint64 id = open();
    ASSERT_NE(app(), nullptr);
    ASSERT_SOON_EQ(window->windowTitle(), QStringLiteral("Welcome"));
    // A call on the window-method channel with an unknown method returns an invalid value instead
    // of failing.
    const platform::Value answer = runTask(windows.invokeMethod(
        id, QString::fromLatin1(platform::MultiWindow::windowMethodChannel), QStringLiteral("anything"), 5));
    EXPECT_FALSE(answer.isValid());
    // Before the recording screen runs, the main window serves nothing: the box stays unticked and clickable.
    QTest::qWait(50);
    EXPECT_FALSE(app()->page()->state().dontShowAgain());
    app()->findChild<QCheckBox *>()->click();
    EXPECT_TRUE(app()->page()->state().dontShowAgain());
    // Installing a handler for a window id the facility never made throws.
    EXPECT_THROW(windows.setWindowMethodHandler(99, {}), platform::PlatformException);
}
