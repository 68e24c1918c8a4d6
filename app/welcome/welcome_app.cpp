/*
 * Frames the welcome page in a margin-free layout and answers other windows' calls to this window
 * with an empty value. It also keeps the top-level window's title in the language of the nearest
 * TranslationProvider.
 */
#include "app/welcome/welcome_app.h"

#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/i18n/translations.h"
#include "app/welcome/welcome_page.h"
#include "platform/engine.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/multi_window.h"

#include <QTimer>
#include <QVBoxLayout>

WelcomeApp::WelcomeApp(WelcomePageState::MainHandlerCall call, platform::Engine *engine, QWidget *parent)
    : QWidget(parent), m_page(new WelcomePage(std::move(call), this))
{
    setObjectName(QStringLiteral("WelcomeApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    initWindowHandler(engine);
    // The provider is put above the root after the root is made.
    QTimer::singleShot(0, this, &WelcomeApp::followLanguage);
}

void WelcomeApp::initWindowHandler(platform::Engine *engine)
{
    // Without an engine, no handler is installed. A failure to install one is only logged.
    if (!engine)
        return;
    try {
        platform::MultiWindow &windows = platform::MultiWindow::instance();
        windows.setWindowMethodHandler(windows.currentWindow(*engine).id,
                                       [](platform::MethodCall) -> QCoro::Task<platform::Value> {
                                           co_return platform::Value();
                                       });
    } catch (const std::exception &error) {
        platform::debugLog(QStringLiteral("Error installing the welcome window's handler: ") + exceptionText(error));
    }
}

void WelcomeApp::followLanguage()
{
    try {
        // UniqueConnection keeps a repeated call from connecting twice. The title is set right
        // away instead of waiting for the next translationsChanged.
        connect(&TranslationProvider::of(this), &TranslationProvider::translationsChanged, this, &WelcomeApp::applyTitle,
                Qt::UniqueConnection);
        applyTitle();
    } catch (const std::exception &error) {
        platform::debugLog(exceptionText(error));
    }
}

void WelcomeApp::applyTitle()
{
    // Sets the title of the top-level window that holds this widget, not of the widget itself.
    window()->setWindowTitle(TranslationProvider::of(this).translations().welcomeTitle());
}
