#pragma once

#include "app/onboarding/onboarding_step.h"

#include <functional>

class PermissionsStepState;
class QHBoxLayout;

namespace platform {
class Clock;
}

// Step 2: microphone, then the key posting that pastes the text; each is
// checked when the main button is pressed and then watched for 30 s.
class PermissionsStep : public OnboardingStep
{
    Q_OBJECT

public:
    PermissionsStep(std::function<void()> onNext, std::function<void()> onBack, QWidget *parent = nullptr);
    // For tests: the state's clock and probes.
    PermissionsStep(std::function<void()> onNext, std::function<void()> onBack, PermissionsStepState *state,
                    QWidget *parent = nullptr);

    PermissionsStepState *state() const { return m_state; }

    void rebuild() override;

private:
    void pressMainButton();
    QWidget *buildLeftPanel(QWidget *parent);
    QWidget *buildRightPanel(QWidget *parent);

    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    PermissionsStepState *m_state;
    QHBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};
