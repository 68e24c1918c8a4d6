#pragma once

#include "app/onboarding/onboarding_step.h"

#include <functional>

class QVBoxLayout;

// Step 1: while signed out a welcome and the embedded sign-in form, with no way
// to leave; once signed in a congratulation with Back and Continue.
class SignInStep : public OnboardingStep
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void()> onLoginSuccess;
        std::function<void()> onNext;
        std::function<void()> onBack;
    };

    SignInStep(std::function<bool()> isLoggedIn, Callbacks callbacks, QWidget *parent = nullptr);

    void rebuild() override;

private:
    QWidget *buildSignInContent();
    QWidget *buildSignedInContent();

    std::function<bool()> m_isLoggedIn;
    Callbacks m_callbacks;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};
