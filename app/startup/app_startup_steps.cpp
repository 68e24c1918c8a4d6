/*
 * Implements each start-up step for one engine and its window. The engine, window, locale settings
 * and notice are held as QPointers, so a step run after one of them is destroyed finds null and
 * throws "The window closed during start-up" instead of touching a deleted object. An extra window
 * gets its own LocaleSettings parented to its window, while the main window uses the shared
 * instance and also installs toolkit translations and a preferences notice. Each run method builds
 * a root widget and hands it to runRoot, which attaches a TranslationProvider for this window's
 * locale settings before setting the root.
 */
#include "app/startup/app_startup_steps.h"

#include "app/crash_reports/crash_report_setup.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/toolkit_translations.h"
#include "app/i18n/translation_provider.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/i18n/interface_language.h"
#include "app/host_channels/host_messenger.h"
#include "app/startup/migrations/migration_manager.h"
#include "app/startup/package_version.h"
#include "app/startup/preferences_notice.h"
#include "app/ui/engine_window.h"
#include "app/ui/host_window_requests.h"
#include "app/ui/main_app.h"
#include "app/picker/mode_picker_app.h"
#include "app/welcome/welcome_app.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/exception.h"
#include "platform/multi_window.h"
#include "platform/window_control_widget.h"

AppStartupSteps::AppStartupSteps(platform::Engine &engine, EngineWindow &window, bool extraWindow)
    : m_engine(&engine), m_window(&window),
      m_localeSettings(extraWindow ? new LocaleSettings({}, &window) : &LocaleSettings::instance())
{
    // The toolkit's texts are the application's: the main window's language
    // decides. The store's troubles are told over the main window.
    if (!extraWindow) {
        // Parented to the window and not stored; the window's ownership keeps it alive.
        new ToolkitTranslations(LocaleSettings::instance(), &window);
        // Extra windows never get a notice, so m_preferencesNotice stays null for them.
        m_preferencesNotice = new PreferencesNotice(&window);
    }
}

LocaleSettings &AppStartupSteps::localeSettings() const
{
    if (!m_localeSettings)
        throw Exception(QStringLiteral("The window closed during start-up"));
    return *m_localeSettings;
}

EngineWindow &AppStartupSteps::window() const
{
    if (!m_window)
        throw Exception(QStringLiteral("The window closed during start-up"));
    return *m_window;
}

QCoro::Task<> AppStartupSteps::setUpCrashReporting()
{
    co_await startCrashReporting();
}

QCoro::Task<> AppStartupSteps::loadSavedLocale()
{
    co_await locale::loadSavedLocale(&localeSettings());
}

void AppStartupSteps::startWindowManager()
{
    platform::WidgetWindowControl::of(&window());
}

QCoro::Task<bool> AppStartupSteps::runMigrations()
{
    co_return co_await MigrationManager::runMigrations();
}

std::shared_ptr<platform::Autostart> AppStartupSteps::launchAtLogin()
{
    return platform::makeSystemAutostart();
}

QCoro::Task<QString> AppStartupSteps::appVersion()
{
    co_return co_await PackageVersion::getVersionAsync();
}

void AppStartupSteps::setCrashReportTags(QMap<QString, QString> tags)
{
    CrashReportClient &client = CrashReportClient::instance();
    // QMap walks its keys in sorted order, so tags are set alphabetically by key.
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        client.setTag(it.key(), it.value());
}

void AppStartupSteps::runRoot(QWidget *root)
{
    // The provider is parented to the root, so it lives exactly as long as the root it serves.
    new TranslationProvider(localeSettings(), root);
    window().setRoot(root);
}

void AppStartupSteps::runMainRoot()
{
    // Without an engine the messenger channels are not set up, but the main root is still run.
    if (m_engine) {
        host_channels::setMainMessenger(m_engine->messenger());
        // The first-run and sign-in screens' window and accessibility calls.
        HostWindowRequests::setInstance(std::make_unique<HostWindowRequests>(m_engine->messenger()));
    }
    // A QPointer copy lets the callback check at call time whether the window still exists,
    // instead of holding a raw pointer that could be left dangling.
    QPointer<EngineWindow> target = m_window;
    runRoot(new MainApp([target] {
        // MainApp's centering request fails with an exception if the window was destroyed before
        // it asked.
        if (!target)
            throw Exception(QStringLiteral("The main window is gone"));
        platform::WidgetWindowControl::of(target)->center(platform::CenterOn::PrimaryDisplay);
    }));
}

void AppStartupSteps::reportUnreadablePreferences(platform::Preferences::OpeningProblem problem)
{
    // Does nothing for extra windows, and also once the notice has been deleted.
    if (m_preferencesNotice)
        m_preferencesNotice->reportOpeningProblem(problem);
}

QCoro::Task<ExtraWindowIdentity> AppStartupSteps::currentWindow()
{
    if (!m_engine)
        throw Exception(QStringLiteral("The window closed during start-up"));
    const platform::CurrentWindow current = platform::MultiWindow::instance().currentWindow(*m_engine);
    // Copies the id and argument out of the multi-window service's answer for the current engine.
    co_return ExtraWindowIdentity{current.id, current.argument};
}

void AppStartupSteps::runWelcome()
{
    runRoot(new WelcomeApp(
        [](QString method, platform::Value arguments) {
            return platform::MultiWindow::instance().invokeMethod(platform::MultiWindow::mainWindowId,
                                                                  QStringLiteral("app/main_handler"), std::move(method),
                                                                  std::move(arguments));
        },
        m_engine));
}

QCoro::Task<> AppStartupSteps::prepareModePickerWindow()
{
    platform::WidgetWindowControl *control = platform::WidgetWindowControl::of(&window());
    platform::WindowOptions options;
    options.titleBarStyle = platform::TitleBarStyle::Hidden;
    // The frame is fixed only after the window reports it is ready with the hidden title bar, so
    // the order of these calls matters.
    auto ready = control->waitUntilReadyToShow(options);
    co_await ready;
    control->setFixedFrame();
}

void AppStartupSteps::runModePicker(QVariantMap arguments)
{
    // The window id passed by the caller is not read here; the picker is built from the engine and
    // window instead.
    Q_UNUSED(arguments);
    if (!m_engine)
        throw Exception(QStringLiteral("The window closed during start-up"));
    runRoot(makeModePickerApp(*m_engine, &window(), platform::Clock::system()));
}
