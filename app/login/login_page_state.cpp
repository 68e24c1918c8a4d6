#include "app/login/login_page_state.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/shown_failure.h"
#include "app/support/preference_keys.h"
#include "app/ui/host_window_requests.h"
#include "app/ui/window_config.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/window_control.h"

#include <QPointer>

const QList<LoginPageState::ProviderButton> &LoginPageState::providerButtons()
{
    static const QList<ProviderButton> buttons{
        {OAuthProvider::google, QStringLiteral("Sign in with Google")},
        {OAuthProvider::github, QStringLiteral("Sign in with Github")},
        {OAuthProvider::apple, QStringLiteral("Sign in with Apple")},
    };
    return buttons;
}

namespace {

// The sign-in's failure as the page shows it: the texts this program adds to
// the session's failures in the interface language.
QString shownError(QString error)
{
    error.replace(BrowserSignInSession::timeLimitMessage(),
                  t.loginPage.signInTimedOut(BrowserSignInSession::timeLimit.count()));
    error.replace(BrowserSignInSession::noBrowserMessage(), t.loginPage.browserNotOpened());
    return shownFailureText(error);
}

}

QString LoginPageState::failureText(OAuthProvider provider, const QString &error)
{
    switch (provider) {
    case OAuthProvider::google:
        return t.loginPage.googleLoginFailed(error);
    case OAuthProvider::github:
        return t.loginPage.githubLoginFailed(error);
    case OAuthProvider::apple:
        break;
    }
    return t.loginPage.appleLoginFailed(error);
}

LoginPageState::LoginPageState(std::function<void()> onLoginSuccess, bool initWindow, platform::WindowControl *window,
                               BrowserSignIn browser, QString baseUrl, QObject *parent)
    : QObject(parent),
      m_onLoginSuccess(std::move(onLoginSuccess)),
      m_initWindow(initWindow),
      m_window(window),
      m_browser(std::move(browser)),
      m_baseUrl(std::move(baseUrl))
{
    platform::debugLog(QStringLiteral("Login Window Init"));
}

LoginPageState::~LoginPageState()
{
    platform::debugLog(QStringLiteral("Login Dispose"));
}

void LoginPageState::start()
{
    if (m_initWindow && m_window)
        platform::startDetached(initWindowSettingsAsync(), QStringLiteral("Login window set-up"));
    platform::startDetached(checkOnboardingStatus(), QStringLiteral("Login onboarding check"));
    HostWindowRequests::instance().showInDock();
}

QCoro::Task<> LoginPageState::initWindowSettingsAsync()
{
    platform::debugLog(QStringLiteral("_initWindowSettingsAsync"));
    HostWindowRequests::instance().setWindowAsRegular();
    const QSize size = WindowConfig::getLoginSize();
    QPointer<platform::WindowControl> window(m_window);
    platform::WindowOptions options;
    options.size = size;
    options.center = true;
    // The window manager's own frame: the user moves, minimises and closes it
    // like any other window; a close goes to the window's owner.
    options.titleBarStyle = platform::TitleBarStyle::Normal;
    auto ready = window->waitUntilReadyToShow(options);
    co_await ready;
    if (!window)
        co_return;
    window->setPreventClose(true);
    window->setDialogFrame();
}

QCoro::Task<> LoginPageState::checkOnboardingStatus()
{
    QPointer self(this);
    try {
        auto read = platform::Preferences::instance().getBool(prefkeys::onboardingCompleted.key());
        const std::optional<bool> completed = co_await read;
        if (self && completed.value_or(false)) {
            m_onboardingCompleted = true;
            emit changed();
        }
    } catch (...) {
        // The explanation simply stays.
    }
}

void LoginPageState::pressButton(OAuthProvider provider)
{
    platform::startDetached(signIn(provider), QStringLiteral("Sign-in"));
}

void LoginPageState::cancelSignIn()
{
    if (!m_loading)
        return;
    ++m_attempt;
    m_loading = false;
    emit changed();
    m_browser.cancel();
}

QCoro::Task<> LoginPageState::signIn(OAuthProvider provider)
{
    QPointer self(this);
    const quint64 attempt = ++m_attempt;
    m_loading = true;
    emit changed();
    // Copied: a sign-in that ends after the page has gone still reports its success.
    const std::function<void()> onLoginSuccess = m_onLoginSuccess;
    const BrowserSignIn browser = m_browser;
    std::optional<QString> failure;
    auto run = browser.run(OAuthWebAuth2Login::signInPageUrl(provider, m_baseUrl));
    const OAuthResult result = co_await run;
    const bool stale = self && attempt != m_attempt;
    if (!result.success) {
        // An abandoned sign-in fails as it is replaced or cancelled: not the user's news.
        if (stale)
            co_return;
        failure = QStringLiteral("Exception: ") + shownError(result.error.value_or(QStringLiteral("Login failed")));
    } else {
        // Signed in all the same (its link came before it was abandoned): a
        // newer one that still waits has nothing left to do.
        if (stale) {
            ++m_attempt;
            browser.cancel();
        }
        try {
            onLoginSuccess();
        } catch (...) {
            failure = currentExceptionText(std::current_exception());
        }
    }
    if (!self)
        co_return;
    if (failure)
        emit notice(failureText(provider, *failure));
    m_loading = false;
    emit changed();
}
