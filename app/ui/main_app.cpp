/*
 * Root widget that shows the loading spinner, the onboarding or the recording screen in one
 * QStackedLayout. MainAppState's changed signal drives showState. showState creates the onboarding
 * and recording pages the first time each is needed, keeps the recording page, and deletes the
 * onboarding page once the recording page is shown.
 */
#include "app/ui/main_app.h"

#include "app/ui/theme.h"
#include "app/ui/main_app_state.h"
#include "app/onboarding/onboarding_page.h"
#include "app/dictation/recording_window.h"
#include "app/settings/pages/page_parts.h"
#include "platform/window_control_widget.h"

#include <QStackedLayout>

namespace {

QWidget *makeLoadingPage(QWidget *parent)
{
    QWidget *page = page_parts::spinner(parent);
    page->setObjectName(QStringLiteral("loading"));
    return page;
}

}

MainApp::MainApp(std::function<void()> centerWindow, QWidget *parent)
    : QWidget(parent),
      m_state(new MainAppState(std::move(centerWindow), this)),
      m_pages(new QStackedLayout(this)),
      m_loadingPage(makeLoadingPage(this))
{
    m_pages->addWidget(m_loadingPage);
    // Connected before start is queued, so the first change is never missed.
    connect(m_state, &MainAppState::changed, this, &MainApp::showState);
    // The first frame shows the spinner; the check runs after it.
    QMetaObject::invokeMethod(m_state, &MainAppState::start, Qt::QueuedConnection);
}

QWidget *MainApp::currentPage() const
{
    return m_pages->currentWidget();
}

void MainApp::showState()
{
    if (m_state->loading()) {
        m_pages->setCurrentWidget(m_loadingPage);
    } else if (m_state->onboardingCompleted()) {
        // Created once and reused; it takes the window control of the top-level window at this
        // moment.
        if (!m_recordingPage) {
            m_recordingPage = new RecordingWindow(platform::WidgetWindowControl::of(window()), nullptr, this);
            m_pages->addWidget(m_recordingPage);
        }
        m_pages->setCurrentWidget(m_recordingPage);
        // The pointer is cleared with the deletion, so a later onboarding state would build a new
        // page.
        if (m_onboardingPage) {
            m_onboardingPage->deleteLater();
            m_onboardingPage = nullptr;
        }
    } else {
        if (!m_onboardingPage) {
            // The callback captures the state object, not this widget.
            MainAppState *state = m_state;
            m_onboardingPage = new OnboardingPage([state] { state->onOnboardingCompleted(); }, this);
            // Its own palette with background filling, so the page paints the theme's surface
            // colour behind its content.
            m_onboardingPage->setPalette(mloTheme().palette());
            m_onboardingPage->setAutoFillBackground(true);
            m_pages->addWidget(m_onboardingPage);
        }
        m_pages->setCurrentWidget(m_onboardingPage);
    }
}
