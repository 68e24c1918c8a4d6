#include "app/onboarding/onboarding_page.h"

#include "app/support/preference_keys.h"
#include "app/i18n/current_translations.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingPage::OnboardingPage(std::function<void()> onComplete, QWidget *parent)
    : PlaceholderPage(QStringLiteral("OnboardingPage"), parent), m_onComplete(std::move(onComplete))
{
    // Until the onboarding steps exist, one button finishes the onboarding.
    auto *layout = new QVBoxLayout(content());
    auto *finish = new QPushButton(t.onboarding.getStarted(), content());
    finish->setObjectName(QStringLiteral("finishOnboarding"));
    layout->addWidget(finish);
    connect(finish, &QPushButton::clicked, this,
            [this] { platform::startDetached(completeOnboarding(), QStringLiteral("Completing onboarding")); });
}

QCoro::Task<> OnboardingPage::completeOnboarding()
{
    QPointer self(this);
    try {
        co_await platform::Preferences::instance().setBool(prefkeys::onboardingCompleted.key(), true);
        if (!self || m_completed)
            co_return;
        m_completed = true;
        m_onComplete();
    } catch (...) {
        platform::consoleLog(QStringLiteral("Error completing onboarding: ") + currentExceptionText(std::current_exception()));
    }
}
