#pragma once

#include "app/ui/placeholder_page.h"

#include <QCoro/QCoroTask>
#include <functional>

// The first-run page of the main window. Finishing it stores
// "onboarding_completed" and then hands over through `onComplete`, once.
class OnboardingPage : public PlaceholderPage
{
    Q_OBJECT

public:
    explicit OnboardingPage(std::function<void()> onComplete, QWidget *parent = nullptr);

    // The user finished the last step. A failure to store or to hand over is
    // written to the console and leaves the page where it is.
    QCoro::Task<> completeOnboarding();

private:
    std::function<void()> m_onComplete;
    bool m_completed = false;
};
