/*
 * Chooses and runs the start-up sequence for one window through a StartupSteps object, so every
 * effect goes through that interface. runEngine sets up crash reporting first, then either runs
 * the main sequence (window manager, locale, migrations, the launch-at-login default, version
 * tags, the main root, the preferences problem report) or, for an extra window, reads the window's
 * JSON argument and runs the welcome or mode picker root it names. Errors from most steps
 * propagate to the caller; the launch-at-login part catches and logs its own.
 */
#include "app/startup/app_startup.h"

#include "app/support/preference_keys.h"
#include "app/startup/startup_steps.h"
#include "platform/autostart.h"
#include "platform/detached.h"
#include "platform/device_info.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

using platform::debugLog;

namespace startup {
namespace {

const QString windowKey = QStringLiteral("window");

// How a window name prints in the failure text: a missing name as null.
QString printedName(const QVariant &name)
{
    // A missing "window" key gives an invalid variant, and a JSON null gives a null or nullptr
    // variant; all of them print as null.
    if (!name.isValid() || name.isNull() || name.typeId() == QMetaType::Nullptr)
        return QStringLiteral("null");
    if (name.typeId() == QMetaType::Bool)
        return name.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Strings and numbers print as their plain text, so a window value of 3 prints as 3.
    if (name.canConvert<QString>())
        return name.toString();
    // Values that cannot become text, such as nested objects, print as compact JSON.
    return QString::fromUtf8(QJsonDocument::fromVariant(name).toJson(QJsonDocument::Compact));
}

// Runs without being waited for; stores the two keys only after the facility
// enabled launch at login, so a failure is tried again at the next start.
QCoro::Task<> enableLaunchAtLoginByDefault(std::shared_ptr<platform::Autostart> facility)
{
    try {
        co_await facility->enable();
        platform::Preferences &prefs = platform::Preferences::instance();
        co_await prefs.setBool(prefkeys::autoStartEnabled.key(), true);
        // If the first write succeeds and this one fails, launch at login is stored as enabled but
        // not as configured, so the next start enables it again.
        co_await prefs.setBool(prefkeys::autoStartConfigured.key(), true);
    } catch (...) {
        // Catching everything keeps the detached task from ending with an exception.
        debugLog(QStringLiteral("Error enabling auto-start by default: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> applyLaunchAtLoginDefault(std::shared_ptr<StartupSteps> steps)
{
    try {
        std::shared_ptr<platform::Autostart> facility = steps->launchAtLogin();
        const bool configured =
            co_await platform::Preferences::instance().containsKey(prefkeys::autoStartConfigured.key());
        // Only the key's presence counts, so a stored false still means the user's choice is kept.
        if (!configured)
            platform::startDetached(enableLaunchAtLoginByDefault(facility), QStringLiteral("Launch at login default"));
    } catch (...) {
        debugLog(QStringLiteral("Error setting up launch at startup: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> initAndRunApp(std::shared_ptr<StartupSteps> steps)
{
    steps->startWindowManager();
    co_await steps->loadSavedLocale();
    co_await steps->runMigrations();
    auto launchAtLoginDefault = applyLaunchAtLoginDefault(steps);
    // Awaiting this waits only for the preference check; the enabling itself runs detached.
    co_await launchAtLoginDefault;
    const QString version = co_await steps->appVersion();
    steps->setCrashReportTags({{QStringLiteral("platform"), platform::device::platformName()},
                               {QStringLiteral("app_version"), version}});
    // The main root is run only after every step above has finished.
    steps->runMainRoot();
    // Once per run: the next start finds the file the defaults were written to.
    if (const auto problem = platform::Preferences::instance().openingProblem())
        steps->reportUnreadablePreferences(*problem);
}

QCoro::Task<> initAndRunMultiWindow(std::shared_ptr<StartupSteps> steps)
{
    const ExtraWindowIdentity window = co_await steps->currentWindow();
    const QVariantMap arguments = parseWindowArgument(window.argument);
    co_await steps->loadSavedLocale();
    const QVariant name = arguments.value(windowKey);
    // The value must be a string equal to a known name; a number, a list or a missing key falls
    // through to the error.
    if (name.typeId() == QMetaType::QString && name.toString() == welcomeWindowName) {
        steps->runWelcome();
    } else if (name.typeId() == QMetaType::QString && name.toString() == modePickerWindowName) {
        co_await steps->prepareModePickerWindow();
        steps->runModePicker({{QStringLiteral("windowId"), window.id}});
    } else {
        // Example: {"window":"Windows.other"} fails with Window name "Windows.other" not found.
        throw Exception(QStringLiteral("Window name \"") + printedName(name) + QStringLiteral("\" not found"));
    }
}

}

QVariantMap parseWindowArgument(const QString &argument)
{
    // An empty argument yields no "window" key, so the extra window then fails with the name
    // printed as null.
    if (argument.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(argument.toUtf8());
    // Malformed text gives a null document, and valid JSON such as [1] or 3 is not an object; both
    // throw here.
    if (!document.isObject())
        throw WindowArgumentTypeError(QStringLiteral("The window argument \"") + argument
                                      + QStringLiteral("\" is not a JSON object"));
    return document.object().toVariantMap();
}

bool isExtraWindow(const QStringList &arguments)
{
    // Only the first argument is checked; later arguments never make a window an extra one.
    return !arguments.isEmpty() && arguments.first() == multiWindowArgument;
}

QCoro::Task<> runEngine(std::shared_ptr<StartupSteps> steps, QStringList arguments)
{
    const bool extraWindow = isExtraWindow(arguments);
    // Crash reporting is set up before either sequence, for both kinds of window.
    co_await steps->setUpCrashReporting();
    auto run = extraWindow ? initAndRunMultiWindow(steps) : initAndRunApp(steps);
    co_await run;
}

}
