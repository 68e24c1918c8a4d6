#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class OnboardingPageState;
class OnboardingStep;
class QHBoxLayout;
class QVBoxLayout;

namespace platform {
class WindowControl;
}

// The first-run page of the main window: the row of five step labels and the
// shown step in a card. Finishing it stores "onboarding_completed" and then
// hands over through `onComplete`.
class OnboardingPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingPage(std::function<void()> onComplete, QWidget *parent = nullptr);
    // For tests: the window to set up and the start-up sign-in check.
    OnboardingPage(OnboardingPageState *state, QWidget *parent = nullptr);

    OnboardingPageState *state() const { return m_state; }
    OnboardingStep *currentStepWidget() const { return m_step; }

    // The try-it step's final button.
    QCoro::Task<> completeOnboarding();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void showStep();
    void buildProgressIndicator();
    OnboardingStep *buildStepContent();

    OnboardingPageState *m_state;
    QHBoxLayout *m_row;
    QVBoxLayout *m_cardLayout;
    OnboardingStep *m_step = nullptr;
};
