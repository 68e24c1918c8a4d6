#pragma once

#include "app/account/browser_redirect_sign_in.h"
#include "app/account/browser_sign_in_session.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {
class WindowControl;
}

// The browser sign-in a login page runs.
struct LoginBrowserSignIn
{
    // Completes with the outcome; a new sign-in ends one that still waits.
    std::function<QCoro::Task<OAuthResult>(QUrl)> run = OAuthWebAuth2Login::performOAuthLogin;
    // Ends the sign-in that waits for the browser.
    std::function<void()> cancel = BrowserSignInSession::cancel;
};

// The sign-in form's state: one browser sign-in at a time for the three
// providers, the failure notice, and whether the first run is behind the user.
// A sign-in that waits for the browser can be abandoned: a press on any
// provider's button replaces it, Cancel ends it; what the abandoned one brings
// back later is stale and changes nothing on the page.
class LoginPageState : public QObject
{
    Q_OBJECT

public:
    using BrowserSignIn = LoginBrowserSignIn;

    struct ProviderButton
    {
        OAuthProvider provider;
        QString text;
    };
    // In the order of the buttons; the texts are the same in every language.
    static const QList<ProviderButton> &providerButtons();
    // "<Provider> login failed: " + error, from the current catalogue.
    static QString failureText(OAuthProvider provider, const QString &error);

    // `window` is set up for sign-in when `initWindow` is true (it may be null otherwise).
    LoginPageState(std::function<void()> onLoginSuccess, bool initWindow, platform::WindowControl *window,
                   BrowserSignIn browser = {}, QString baseUrl = OAuthWebAuth2Login::defaultSignInBaseUrl(),
                   QObject *parent = nullptr);
    ~LoginPageState() override;

    // The creation actions: window set-up, onboarding check, taskbar entry.
    void start();

    // A sign-in waits for the browser.
    bool loading() const { return m_loading; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }

    // A press on a provider's button: starts its sign-in, in place of one that waits.
    void pressButton(OAuthProvider provider);
    QCoro::Task<> signIn(OAuthProvider provider);
    // The user gives the waiting sign-in up: no failure notice follows.
    void cancelSignIn();

signals:
    void changed();
    void notice(const QString &text);

private:
    QCoro::Task<> initWindowSettingsAsync();
    QCoro::Task<> checkOnboardingStatus();

    std::function<void()> m_onLoginSuccess;
    bool m_initWindow;
    platform::WindowControl *m_window;
    BrowserSignIn m_browser;
    QString m_baseUrl;
    bool m_loading = false;
    // Counts the sign-ins started and abandoned; only the latest one's outcome counts.
    quint64 m_attempt = 0;
    bool m_onboardingCompleted = false;
};
