#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

// The main window's root: loading, then the first-run onboarding or the
// recording screen by "onboarding_completed"; the onboarding moves on to the
// recording screen once, when it completes, and nothing moves it back.
class MainAppState : public QObject
{
    Q_OBJECT

public:
    // `centerWindow` centres the main window on the screen; it may throw.
    explicit MainAppState(std::function<void()> centerWindow, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }

    // Decides between onboarding and recording screen (not waited for).
    void start();
    // The onboarding page's completion callback.
    void onOnboardingCompleted();

signals:
    void changed();

private:
    QCoro::Task<> checkOnboardingStatus();

    std::function<void()> m_centerWindow;
    bool m_loading = true;
    bool m_onboardingCompleted = false;
};
