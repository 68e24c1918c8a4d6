#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class OAuthDeepLinkLogin;

namespace platform {
class WindowControl;
}

// The first-run page's state: which of the five steps is shown, whether the
// user is signed in, and the completion that hands the window on.
class OnboardingPageState : public QObject
{
    Q_OBJECT

public:
    static constexpr int lastStep = 4;

    enum class StepLook { current, done, future };

    // `hasValidAccessToken` answers the start-up sign-in check.
    OnboardingPageState(std::function<void()> onComplete, platform::WindowControl *window, bool startLoggedIn,
                        std::function<QCoro::Task<bool>()> hasValidAccessToken, QObject *parent = nullptr);
    ~OnboardingPageState() override;

    // The four start actions; once, on creation.
    void start();

    platform::WindowControl *window() const { return m_window; }
    void setWindow(platform::WindowControl *window) { m_window = window; }

    int currentStep() const { return m_currentStep; }
    bool isLoggedIn() const { return m_isLoggedIn; }
    bool hasDeepLinkLogin() const { return m_deepLinkLogin != nullptr; }

    // The step labels, read from the current catalogue at each call.
    static QStringList stepTitles();
    StepLook lookOf(int index) const;

    void nextStep();
    void previousStep();
    void onLoginSuccess();
    // A failure is written to the console and leaves the step shown.
    QCoro::Task<> completeOnboarding();

signals:
    // Rebuild the page, keeping the shown step's state.
    void changed();
    // Another step is shown; the old step's state is discarded and the row
    // follows.
    void stepChanged();
    void windowTitleChosen(const QString &title);

private:
    QCoro::Task<> checkLoginStatus();
    void initDeepLinks();
    QCoro::Task<> setupMainWindowOnboarding();

    std::function<void()> m_onComplete;
    platform::WindowControl *m_window;
    std::function<QCoro::Task<bool>()> m_hasValidAccessToken;
    int m_currentStep = 0;
    bool m_isLoggedIn;
    bool m_completed = false;
    std::unique_ptr<OAuthDeepLinkLogin> m_deepLinkLogin;
};
