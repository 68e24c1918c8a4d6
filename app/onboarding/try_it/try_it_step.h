#pragma once

#include "app/onboarding/onboarding_step.h"

#include <functional>

class QHBoxLayout;
class TryItStepState;

// Step 4: a test dictation with the chosen hotkey, then the quick guide and
// "Get Started", which completes the onboarding.
class TryItStep : public OnboardingStep
{
    Q_OBJECT

public:
    TryItStep(std::function<void()> onComplete, std::function<void()> onBack, QWidget *parent = nullptr);
    // For tests: a state with its own transcription.
    TryItStep(std::function<void()> onComplete, std::function<void()> onBack, TryItStepState *state,
              QWidget *parent = nullptr);

    TryItStepState *state() const { return m_state; }

    void rebuild() override;

private:
    QWidget *buildTestingStage();
    QWidget *buildInstructionsStage();
    QWidget *buildTestingButtons(QWidget *parent);
    QWidget *buildStatusCard(QWidget *parent);
    QWidget *hotkeyCaps(int keySize, QWidget *parent) const;

    std::function<void()> m_onComplete;
    std::function<void()> m_onBack;
    TryItStepState *m_state;
    QHBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};
