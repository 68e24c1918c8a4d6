#pragma once

#include "app/startup/startup_steps.h"

#include <QPointer>

class EngineWindow;
class LocaleSettings;
class PreferencesNotice;
class QWidget;

namespace platform {
class Engine;
}

// The start-up steps of the running program for one engine and its window.
class AppStartupSteps final : public StartupSteps
{
public:
    // An extra window gets an interface language of its own; the main window
    // uses the shared one that `t` follows.
    AppStartupSteps(platform::Engine &engine, EngineWindow &window, bool extraWindow);

    QCoro::Task<> setUpCrashReporting() override;
    QCoro::Task<> loadSavedLocale() override;
    void startWindowManager() override;
    QCoro::Task<bool> runMigrations() override;
    std::shared_ptr<platform::Autostart> launchAtLogin() override;
    QCoro::Task<QString> appVersion() override;
    void setCrashReportTags(QMap<QString, QString> tags) override;
    void runMainRoot() override;
    void reportUnreadablePreferences(platform::Preferences::OpeningProblem problem) override;
    QCoro::Task<ExtraWindowIdentity> currentWindow() override;
    void runWelcome() override;
    QCoro::Task<> prepareModePickerWindow() override;
    void runModePicker(QVariantMap arguments) override;

private:
    // Runs a root under the engine's locale provider, so a language switch
    // reaches every screen below it.
    void runRoot(QWidget *root);
    EngineWindow &window() const;
    LocaleSettings &localeSettings() const;

    QPointer<platform::Engine> m_engine;
    QPointer<EngineWindow> m_window;
    QPointer<LocaleSettings> m_localeSettings;
    QPointer<PreferencesNotice> m_preferencesNotice;
};
