/*
 * A fake StartupSteps for start-up tests: every override appends a label to calls, so a test can
 * check which steps ran and in what order. Some steps also keep what they were given, such as the
 * crash-report tags, the mode-picker arguments and the opening problem, in public fields.
 * launchAtLogin throws when launchAtLoginSetUpFails is set. Tests set and read these public fields
 * directly, and each instance keeps its own record.
 */
#pragma once

#include "app/startup/startup_steps.h"
#include "fakes/fake_autostart.h"
#include "platform/exception.h"

#include <QStringList>

// Start-up steps that only write down what was asked of them, in order.
class RecordingStartupSteps final : public StartupSteps
{
public:
    QCoro::Task<> setUpCrashReporting() override { return record("crash reporting"); }
    QCoro::Task<> loadSavedLocale() override { return record("saved locale"); }
    void startWindowManager() override { calls.append("window manager"); }
    // Always reports success, after recording the call.
    QCoro::Task<bool> runMigrations() override
    {
        calls.append("migrations");
        co_return true;
    }
    // The call is recorded before the throw, so a failed set-up still shows in calls. Otherwise
    // the shared fake autostart is returned so the test can inspect what was done with it.
    std::shared_ptr<platform::Autostart> launchAtLogin() override
    {
        calls.append("launch at login");
        if (launchAtLoginSetUpFails)
            throw Exception(QStringLiteral("no facility"));
        return autostart;
    }
    QCoro::Task<QString> appVersion() override
    {
        // The version is fixed at 1.2.0 for every caller.
        calls.append("version");
        co_return QStringLiteral("1.2.0");
    }
    void setCrashReportTags(QMap<QString, QString> newTags) override
    {
        calls.append("tags");
        tags = newTags;
    }
    void runMainRoot() override { calls.append("main root"); }
    void reportUnreadablePreferences(platform::Preferences::OpeningProblem problem) override
    {
        calls.append("unreadable preferences");
        openingProblem = problem;
    }
    QCoro::Task<ExtraWindowIdentity> currentWindow() override
    {
        calls.append("current window");
        // Returns an identity built from the window field, which a test sets before start-up runs.
        co_return ExtraWindowIdentity(window);
    }
    void runWelcome() override { calls.append("welcome"); }
    QCoro::Task<> prepareModePickerWindow() override { return record("prepare mode picker"); }
    void runModePicker(QVariantMap arguments) override
    {
        calls.append("mode picker");
        modePickerArguments = arguments;
    }

    QStringList calls;
    std::shared_ptr<fakes::FakeAutostart> autostart = std::make_shared<fakes::FakeAutostart>();
    bool launchAtLoginSetUpFails = false;
    ExtraWindowIdentity window;
    QMap<QString, QString> tags;
    QVariantMap modePickerArguments;
    std::optional<platform::Preferences::OpeningProblem> openingProblem;

private:
    // Shared by the steps that return a plain task: it appends the label and finishes at once.
    QCoro::Task<> record(QString call)
    {
        calls.append(call);
        co_return;
    }
};
