#pragma once

#include "app/welcome/welcome_page_state.h"

#include <QWidget>

class WelcomePage;

namespace platform {
class Engine;
}

// The welcome window's frame: the welcome page, the window title in the
// window's own interface language, and the answer to calls that other windows
// address to this window (always empty).
class WelcomeApp : public QWidget
{
    Q_OBJECT

public:
    WelcomeApp(WelcomePageState::MainHandlerCall call, platform::Engine *engine, QWidget *parent = nullptr);

    WelcomePage *page() const { return m_page; }

    void initWindowHandler(platform::Engine *engine);

private:
    // Once under its window's translation provider, and after each switch.
    void followLanguage();
    void applyTitle();

    WelcomePage *m_page;
};
