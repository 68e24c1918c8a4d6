#pragma once

#include "app/onboarding/onboarding_step.h"

#include <functional>

// Stands for a step whose own screen is built elsewhere: it names that screen
// and offers Back and Continue so the onboarding can be walked through.
class PendingStep : public OnboardingStep
{
    Q_OBJECT

public:
    PendingStep(const QString &screenName, std::function<void()> onNext, std::function<void()> onBack, QWidget *parent = nullptr);

    QString screenName() const { return m_screenName; }
    void rebuild() override;

private:
    QString m_screenName;
    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    QWidget *m_content = nullptr;
};
