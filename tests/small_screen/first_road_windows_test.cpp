#include "app/account/browser_sign_in_session.h"
#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/host_channels/host_messenger.h"
#include "app/login/login_page.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/ui/engine_window.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_channels.h"
#include "platform/engine.h"
#include "platform/window_control_widget.h"
#include "support/temp_preferences.h"
#include "support/window_manager_close.h"
#include "unit/audio/fake_input_volume_command.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The first-run and login windows on a small screen (the X server that
// with_screen.sh starts, under openbox with a panel's band kept free): the
// window manager frames them, and frame, page and buttons are all on screen.
namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The actions the window manager offers on a window, as `xprop` prints them.
QString allowedActions(QWidget *window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_ALLOWED_ACTIONS"});
    return xprop.waitForFinished(20000) ? QString::fromLocal8Bit(xprop.readAllStandardOutput()) : QString();
}

// Shown and framed: the window manager has taken it in.
void waitUntilFramed(QWidget *window)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 30000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() != window->geometry(); }, 30000))
        << "no window manager frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return allowedActions(window).contains("_NET_WM_ACTION_"); }, 30000))
        << "the window manager offers no actions on the window";
}

// The window with its frame and close control, and every named button of the
// page, whole and on screen.
void expectWholeOnScreen(QWidget *window, const QStringList &buttonNames)
{
    // Where the window manager places the frame, once it has placed it.
    const QRect area = availableArea();
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window->frameGeometry()); }, 30000))
        << "frame " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " at "
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " outside " << area.width() << "x"
        << area.height();
    QString actions;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            actions = allowedActions(window);
            return actions.contains("_NET_WM_ACTION_CLOSE") && actions.contains("_NET_WM_ACTION_MINIMIZE")
                && actions.contains("_NET_WM_ACTION_MOVE");
        },
        30000))
        << actions.toStdString();
    // The page's layouts have placed what they were given.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const QString &name : buttonNames) {
        QPushButton *shown = nullptr;
        QTest::qWaitFor(
            [&] {
                for (QPushButton *button : window->findChildren<QPushButton *>(name))
                    if (button->isVisible())
                        shown = button;
                return shown != nullptr;
            },
            30000);
        ASSERT_NE(shown, nullptr) << name.toStdString();
        // Not cut by a scrolled or squeezed parent once the layouts have
        // settled, and inside the window.
        QTest::qWaitFor([&] { return shown->visibleRegion().boundingRect() == shown->rect(); }, 30000);
        EXPECT_EQ(shown->visibleRegion().boundingRect(), shown->rect()) << name.toStdString();
        EXPECT_TRUE(window->rect().contains(QRect(shown->mapTo(window, QPoint(0, 0)), shown->size())))
            << name.toStdString();
    }
}

// A sign-in waiting for the browser adds its line and Cancel to the buttons.
void expectRoomForAWaitingSignIn(QWidget *window)
{
    BrowserSignInSession::setUrlOpener([](const QUrl &) { return true; });
    const auto restore = qScopeGuard([] {
        BrowserSignInSession::cancel();
        BrowserSignInSession::setUrlOpener(nullptr);
    });
    auto *login = window->findChild<LoginPage *>();
    ASSERT_NE(login, nullptr);
    login->button(OAuthProvider::google)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->cancelButton() && login->cancelButton()->isVisible(); }, 30000));
    expectWholeOnScreen(window, {"signIn_google-oauth2", "signIn_github", "signIn_apple-id", "cancelSignIn"});
    login->cancelButton()->click();
}

class FirstRoadWindows : public ::testing::Test
{
protected:
    FirstRoadWindows()
    {
        host_channels::setMainMessenger(engine.messenger());
        capture.devices = {{0, QStringLiteral("Test Mic")}};
        VolumeController::setInstance(std::make_unique<VolumeController>(nullptr, std::make_unique<FakeInputVolumeCommand>()));
        RecordingService::setInstance(std::make_unique<RecordingService>(capture, VolumeController::instance(), clock));
        InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(capture));
    }

    ~FirstRoadWindows() override
    {
        delete window.data();
        QTest::qWait(0);
        RecordingService::setInstance(nullptr);
        InputDeviceManager::setInstance(nullptr);
        VolumeController::setInstance(nullptr);
        host_channels::setMainMessenger(nullptr);
    }

    testsupport::TempPreferences prefs;
    platform::Engine engine{0, {}};
    fakes::FakeHostChannels host{*engine.messenger()};
    fakes::FakeAudioCapture capture;
    fakes::FakeClock clock;
    QPointer<EngineWindow> window = new EngineWindow;
};

TEST_F(FirstRoadWindows, TheFirstRunWindowFitsWithItsFrameAndEveryStepsButtons)
{
    auto *state = new OnboardingPageState([] {}, nullptr, false, []() -> QCoro::Task<bool> { co_return false; });
    auto *page = new OnboardingPage(state);
    window->setRoot(page);
    waitUntilFramed(window);
    EXPECT_FALSE(window->isMaximized());

    const QStringList buttonsByStep[] = {{"continue"}, {"signIn_google-oauth2", "signIn_github", "signIn_apple-id"},
                                         {"continue", "back"}, {"mainButton", "back"}, {"next", "back"}, {"back"}};
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        expectWholeOnScreen(window, buttonsByStep[step]);
        if (step == 1) {
            expectRoomForAWaitingSignIn(window);
            state->onLoginSuccess();
        } else {
            state->nextStep();
        }
    }
}

TEST_F(FirstRoadWindows, TheLoginWindowIsFramedAndItsCloseButtonClosesIt)
{
    auto *login = new LoginPage([] {}, LoginPage::Options{}, platform::WidgetWindowControl::of(window));
    window->setRoot(login);
    window->show();
    waitUntilFramed(window);
    EXPECT_EQ(window->size(), QSize(600, 400));
    expectWholeOnScreen(window, {"signIn_google-oauth2", "signIn_github", "signIn_apple-id"});

    // The close goes to the window's owner (the recording window hides it).
    QSignalSpy closes(platform::WidgetWindowControl::of(window), &platform::WindowControl::windowClose);
    ASSERT_TRUE(closeThroughWindowManager(window->winId()));
    EXPECT_TRUE(closes.wait(30000));
}

}
