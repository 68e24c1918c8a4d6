/*
 * Tracks the page's step index, sign-in flag and completion, and runs the start-up work: a
 * detached sign-in check, the deep-link sign-in service and the window set-up. nextStep and
 * previousStep keep the index within 0..lastStep and emit stepChanged. Sign-in updates emit
 * changed. completeOnboarding stores the completed preference and calls onComplete at most once.
 */
#include "app/onboarding/onboarding_page_state.h"

#include "app/account/deep_link_sign_in.h"
#include "app/i18n/current_translations.h"
#include "app/support/preference_keys.h"
#include "app/ui/host_window_requests.h"
#include "app/ui/window_config.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/window_control.h"

#include <QPointer>

OnboardingPageState::OnboardingPageState(std::function<void()> onComplete, platform::WindowControl *window,
                                         bool startLoggedIn, std::function<QCoro::Task<bool>()> hasValidAccessToken,
                                         QObject *parent)
    : QObject(parent),
      m_onComplete(std::move(onComplete)),
      m_window(window),
      m_hasValidAccessToken(std::move(hasValidAccessToken)),
      m_isLoggedIn(startLoggedIn)
{
}

OnboardingPageState::~OnboardingPageState()
{
    // Disposes the deep-link service only when initDeepLinks created it.
    if (m_deepLinkLogin)
        m_deepLinkLogin->dispose();
}

void OnboardingPageState::start()
{
    // The sign-in check and the window set-up run as detached coroutines with deep links set up in
    // between, so their results may arrive in any order.
    platform::startDetached(checkLoginStatus(), QStringLiteral("Onboarding sign-in check"));
    initDeepLinks();
    platform::startDetached(setupMainWindowOnboarding(), QStringLiteral("Onboarding window set-up"));
}

QStringList OnboardingPageState::stepTitles()
{
    return {t.onboarding.language(), t.onboarding.signIn(), t.onboarding.permissions(), t.onboarding.setUp(),
            t.onboarding.tryIt()};
}

OnboardingPageState::StepLook OnboardingPageState::lookOf(int index) const
{
    if (index == m_currentStep)
        return StepLook::current;
    // Indices below the current one are done and indices above it are future, so an out-of-range
    // index still gets one of these two looks.
    return index < m_currentStep ? StepLook::done : StepLook::future;
}

void OnboardingPageState::nextStep()
{
    // At lastStep (4) a further Continue does nothing, so the page never builds a step past the
    // last one.
    if (m_currentStep >= lastStep)
        return;
    ++m_currentStep;
    emit stepChanged();
}

void OnboardingPageState::previousStep()
{
    if (m_currentStep <= 0)
        return;
    --m_currentStep;
    emit stepChanged();
}

void OnboardingPageState::onLoginSuccess()
{
    m_isLoggedIn = true;
    emit changed();
}

QCoro::Task<> OnboardingPageState::checkLoginStatus()
{
    QPointer self(this);
    bool loggedIn = false;
    try {
        auto check = m_hasValidAccessToken();
        // If the check throws, the start-up flag stays as given and nothing is emitted.
        loggedIn = co_await check;
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    m_isLoggedIn = loggedIn;
    emit changed();
    platform::debugLog(QStringLiteral("Is user Logged in: ") + (loggedIn ? QStringLiteral("true") : QStringLiteral("false")));
}

void OnboardingPageState::initDeepLinks()
{
    // The service is kept even when initialize throws, so hasDeepLinkLogin reports true and the
    // destructor still disposes it.
    m_deepLinkLogin = std::make_unique<OAuthDeepLinkLogin>();
    try {
        m_deepLinkLogin->initialize();
        platform::debugLog(QStringLiteral("OAuth deep link service initialized in onboarding"));
    } catch (...) {
        platform::debugLog(QStringLiteral("Failed to initialize OAuth deep link service in onboarding: ")
                           + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> OnboardingPageState::setupMainWindowOnboarding()
{
    HostWindowRequests::instance().setWindowAsRegular();
    HostWindowRequests::instance().showInDock();
    // Set once: a later language switch leaves the title in the start language.
    const QString title = t.onboarding.welcomeTitle();
    // With no window control, only the title is reported, for the page to set on its own window.
    if (!m_window) {
        emit windowTitleChosen(title);
        co_return;
    }
    QPointer self(this);
    QPointer<platform::WindowControl> window(m_window);
    platform::WindowOptions options;
    options.size = WindowConfig::getOnboardingSize();
    options.center = true;
    // The window manager's own frame: the user moves, minimises and closes it
    // like any other window.
    options.titleBarStyle = platform::TitleBarStyle::Normal;
    // The wait is started before the dialog frame and title are set, and the window is shown only
    // once it is ready. Both self and window are rechecked because either may be gone by then.
    auto ready = window->waitUntilReadyToShow(options);
    window->setDialogFrame();
    emit windowTitleChosen(title);
    co_await ready;
    if (self && window)
        window->show();
}

QCoro::Task<> OnboardingPageState::completeOnboarding()
{
    QPointer self(this);
    try {
        auto store = platform::Preferences::instance().setBool(prefkeys::onboardingCompleted.key(), true);
        co_await store;
    } catch (...) {
        platform::consoleLog(QStringLiteral("Error completing onboarding: ") + currentExceptionText(std::current_exception()));
        co_return;
    }
    // The hand-over happens once, however often the final button is pressed.
    if (!self || m_completed)
        co_return;
    m_completed = true;
    m_onComplete();
}
