#pragma once

#include "app/account/browser_redirect_sign_in.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

namespace platform {
class WindowControl;
}

// The sign-in form's state: one browser sign-in at a time for the three
// providers, the failure notice, and whether the first run is behind the user.
class LoginPageState : public QObject
{
    Q_OBJECT

public:
    using SignIn = std::function<QCoro::Task<OAuthResult>(QUrl)>;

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
                   SignIn signIn = OAuthWebAuth2Login::performOAuthLogin, QString baseUrl = OAuthWebAuth2Login::defaultSignInBaseUrl(),
                   QObject *parent = nullptr);
    ~LoginPageState() override;

    // The creation actions: window set-up, onboarding check, taskbar entry.
    void start();

    bool loading() const { return m_loading; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }

    // A press on a provider's button; does nothing while a sign-in runs.
    void pressButton(OAuthProvider provider);
    QCoro::Task<> signIn(OAuthProvider provider);

signals:
    void changed();
    void notice(const QString &text);

private:
    QCoro::Task<> initWindowSettingsAsync();
    QCoro::Task<> checkOnboardingStatus();

    std::function<void()> m_onLoginSuccess;
    bool m_initWindow;
    platform::WindowControl *m_window;
    SignIn m_signIn;
    QString m_baseUrl;
    bool m_loading = false;
    bool m_onboardingCompleted = false;
};
