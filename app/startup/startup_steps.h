#pragma once

#include "platform/preferences.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace platform {
class Autostart;
}

// The id and JSON argument the multi-window facility gave an extra window.
struct ExtraWindowIdentity
{
    qint64 id = 0;
    QString argument;
};

// The services start-up drives, one call per step. The app's own set serves
// the running program; tests record the calls to check their order.
class StartupSteps
{
public:
    virtual ~StartupSteps() = default;

    // Every engine.
    virtual QCoro::Task<> setUpCrashReporting() = 0;
    // The stored interface language, or the system's; never fails.
    virtual QCoro::Task<> loadSavedLocale() = 0;

    // Main window.
    virtual void startWindowManager() = 0;
    virtual QCoro::Task<bool> runMigrations() = 0;
    // Sets up the launch-at-login facility for the running application.
    virtual std::shared_ptr<platform::Autostart> launchAtLogin() = 0;
    virtual QCoro::Task<QString> appVersion() = 0;
    virtual void setCrashReportTags(QMap<QString, QString> tags) = 0;
    virtual void runMainRoot() = 0;
    // Says that the stored settings could not be read, and where the
    // unreadable file was kept.
    virtual void reportUnreadablePreferences(platform::Preferences::OpeningProblem problem) = 0;

    // Extra windows.
    virtual QCoro::Task<ExtraWindowIdentity> currentWindow() = 0;
    virtual void runWelcome() = 0;
    // Title bar and window buttons hidden; not maximizable, minimizable or resizable.
    virtual QCoro::Task<> prepareModePickerWindow() = 0;
    virtual void runModePicker(QVariantMap arguments) = 0;
};
