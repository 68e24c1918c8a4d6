#pragma once

#include <QWidget>
#include <functional>

class MainAppState;
class QStackedLayout;

// The main window's root: a spinner while loading, then the onboarding in the
// app's theme or the recording screen, as its state says.
class MainApp : public QWidget
{
    Q_OBJECT

public:
    // `centerWindow` centres the main window once the onboarding completes.
    explicit MainApp(std::function<void()> centerWindow, QWidget *parent = nullptr);

    MainAppState &state() const { return *m_state; }
    QWidget *currentPage() const;

private:
    void showState();

    MainAppState *m_state;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_onboardingPage = nullptr;
    QWidget *m_recordingPage = nullptr;
};
