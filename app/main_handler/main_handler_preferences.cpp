// Preferences, launch at login, the interface language and the desktop.
#include "app/i18n/interface_language.h"
#include "app/main_handler/handler_arguments.h"
#include "app/main_handler/main_handler.h"
#include "app/main_handler/main_window_access.h"
#include "app/support/channel_values.h"
#include "app/support/preference_keys.h"
#include "platform/autostart.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <functional>

namespace {

// Every read row: what `read` answers; after a failure, the console line and
// the row's fallback.
QCoro::Task<platform::Value> readRow(std::function<QCoro::Task<platform::Value>()> read, platform::Value fallback,
                                     QString failurePrefix)
{
    // The fallback applies only after a throw. A read that succeeds answers its own value, even
    // when that value is null.
    try {
        auto reading = read();
        co_return co_await reading;
    } catch (...) {
        handler_arguments::logFailure(failurePrefix);
    }
    co_return fallback;
}

// Every write row: false when the arguments lack `argumentKey`; otherwise its
// value goes to `write`: true once written, false after a failure and its
// console line.
QCoro::Task<platform::Value> writeRow(platform::Value arguments, QString argumentKey, QString failurePrefix,
                                      std::function<QCoro::Task<>(platform::Value value)> write)
{
    // Uses mapWithKey, not mapWithValue: a present but null value still reaches `write`, and its
    // conversion decides what happens.
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithKey(arguments, argumentKey);
    if (!map)
        co_return false;
    try {
        auto writing = write(map->value(argumentKey));
        co_await writing;
    } catch (...) {
        handler_arguments::logFailure(failurePrefix);
        co_return false;
    }
    co_return true;
}

// A stored value wins. A missing value and a failed read both answer key.defaultValue: the first
// inside the lambda, the second through readRow's fallback.
QCoro::Task<platform::Value> readBool(prefkeys::BoolKey key, QString failurePrefix)
{
    auto row = readRow(
        [key]() -> QCoro::Task<platform::Value> {
            auto read = platform::Preferences::instance().getBool(key.key());
            const std::optional<bool> stored = co_await read;
            co_return stored.value_or(key.defaultValue);
        },
        key.defaultValue, std::move(failurePrefix));
    co_return co_await row;
}

// A text preference; absent: the key's default, or null when it has none.
QCoro::Task<platform::Value> readText(prefkeys::StringKey key, QString failurePrefix)
{
    // Computed once and shared by both paths, so a missing preference and a failed read give the
    // same answer.
    const platform::Value fallback = key.defaultValue ? platform::Value(key.defaultText()) : platform::Value();
    auto row = readRow(
        [key, fallback]() -> QCoro::Task<platform::Value> {
            auto read = platform::Preferences::instance().getString(key.key());
            const std::optional<QString> stored = co_await read;
            co_return stored ? platform::Value(*stored) : fallback;
        },
        fallback, std::move(failurePrefix));
    co_return co_await row;
}

QCoro::Task<platform::Value> storeBool(platform::Value arguments, QString argumentKey, QString preference,
                                       QString failurePrefix)
{
    // The lambda holds its own copies of argumentKey and preference, so they stay valid for as
    // long as writeRow keeps the lambda.
    auto row = writeRow(std::move(arguments), argumentKey, std::move(failurePrefix),
                        [argumentKey, preference](platform::Value value) -> QCoro::Task<> {
                            // The argument key also serves as the field name given to toBool,
                            // while `preference` is the stored key. For example,
                            // setWelcomePreference reads "show" and writes
                            // prefkeys::showWelcomeWindow.
                            const bool enabled = channel_values::toBool(value, argumentKey);
                            auto store = platform::Preferences::instance().setBool(preference, enabled);
                            co_await store;
                        });
    co_return co_await row;
}

// Null stands for no explicit language and becomes an empty optional; any other value goes through
// the text conversion.
std::optional<QString> languageCode(const platform::Value &value)
{
    if (channel_values::isNull(value))
        return std::nullopt;
    return channel_values::toText(value, QStringLiteral("language"));
}

}

QCoro::Task<platform::Value> MainHandler::getAutoStartSetting(platform::Value)
{
    auto row = readRow(
        [this]() -> QCoro::Task<platform::Value> {
            // The autostart state is queried from the system object, not from the stored
            // preference. A failure answers false through readRow.
            auto enabled = m_autostart.isEnabled();
            co_return co_await enabled;
        },
        false, QStringLiteral("Error getting auto-start setting: "));
    co_return co_await row;
}

QCoro::Task<platform::Value> MainHandler::setAutoStartSetting(platform::Value arguments)
{
    // Unlike the storeBool rows, a null `enabled` answers false here before anything runs.
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("enabled"));
    if (!map)
        co_return false;
    std::exception_ptr failure;
    try {
        const bool enabled = channel_values::toBool(map->value(QStringLiteral("enabled")), QStringLiteral("enabled"));
        // The system setting changes first and the preference is stored second. If the change
        // throws, the stored preference keeps its old value.
        auto change = enabled ? m_autostart.enable() : m_autostart.disable();
        co_await change;
        auto store = platform::Preferences::instance().setBool(prefkeys::autoStartEnabled.key(), enabled);
        co_await store;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error setting auto-start setting: "));
        failure = std::current_exception();
    }
    // The failure is logged and then rethrown after the catch, so the caller sees an error rather
    // than false. The other write rows answer false instead.
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::setActivationPolicy(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("policy"));
    if (!map)
        co_return false;
    try {
        const QString policy = channel_values::toText(map->value(QStringLiteral("policy")), QStringLiteral("policy"));
        // The main window is looked up on each call. Before it exists this throws, and the row
        // answers false.
        MainWindowAccess *mainWindow = MainWindowAccess::instance();
        if (!mainWindow)
            throw Exception(QStringLiteral("The main window is not ready"));
        // The policy text is forwarded unchanged on the host channel; it is not checked against
        // any set of policies here.
        auto call = mainWindow->invokeHostChannel(QStringLiteral("window_level_channel"),
                                                  QStringLiteral("setActivationPolicy"),
                                                  platform::ValueMap{{QStringLiteral("policy"), policy}});
        co_await call;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Failed to set activation policy: "));
        co_return false;
    }
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::launchUrl(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("url"));
    if (!map)
        co_return false;
    try {
        // m_openUrl is called without being awaited. Only an exception it throws turns the answer
        // into false.
        m_openUrl(channel_values::toText(map->value(QStringLiteral("url")), QStringLiteral("url")));
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error launching URL: "));
        co_return false;
    }
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::getWelcomePreference(platform::Value)
{
    auto read = readBool(prefkeys::showWelcomeWindow, QStringLiteral("Error getting welcome preference: "));
    co_return co_await read;
}

QCoro::Task<platform::Value> MainHandler::setWelcomePreference(platform::Value arguments)
{
    auto store = storeBool(arguments, QStringLiteral("show"), prefkeys::showWelcomeWindow.key(),
                           QStringLiteral("Error setting welcome preference: "));
    co_return co_await store;
}

QCoro::Task<platform::Value> MainHandler::setOnboardingCompleted(platform::Value arguments)
{
    auto store = storeBool(arguments, QStringLiteral("completed"), prefkeys::onboardingCompleted.key(),
                           QStringLiteral("Error setting onboarding completion: "));
    co_return co_await store;
}

// Only writes a console line and answers true; no permission request is made here.
QCoro::Task<platform::Value> MainHandler::requestPermissions(platform::Value)
{
    platform::consoleLog(QStringLiteral("Requesting system permissions..."));
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::setLanguage(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithKey(arguments, QStringLiteral("language"));
    // A request without the language key does nothing, and it answers null just like a request
    // that has the key.
    if (map) {
        const std::optional<QString> code = languageCode(map->value(QStringLiteral("language")));
        // The switch is started detached and not awaited, so the null answer comes before the
        // switch is done, and a failure of the switch does not change it.
        platform::startDetached(locale::setLanguage(code), QStringLiteral("Error setting language: "));
    }
    co_return platform::Value();
}

QCoro::Task<platform::Value> MainHandler::getLanguagePreference(platform::Value)
{
    auto row = readText(prefkeys::appLanguage, QStringLiteral("Error getting language preference: "));
    co_return co_await row;
}

// Waits for the save, unlike the language switch: a choice that was not stored
// must not be answered as saved.
QCoro::Task<platform::Value> MainHandler::setLanguagePreference(platform::Value arguments)
{
    auto row = writeRow(std::move(arguments), QStringLiteral("language"),
                        QStringLiteral("Error setting language preference: "),
                        [](platform::Value value) -> QCoro::Task<> {
                            // A null language reaches saveSelectedLocale as an empty optional.
                            auto save = locale::saveSelectedLocale(languageCode(value));
                            co_await save;
                        });
    co_return co_await row;
}

QCoro::Task<platform::Value> MainHandler::getRecordingWindowCloseBehavior(platform::Value)
{
    auto row = readText(prefkeys::recordingWindowCloseBehavior,
                        QStringLiteral("Error getting recording window close behavior: "));
    co_return co_await row;
}

QCoro::Task<platform::Value> MainHandler::setRecordingWindowCloseBehavior(platform::Value arguments)
{
    auto row = writeRow(std::move(arguments), QStringLiteral("behavior"),
                        QStringLiteral("Error setting recording window close behavior: "),
                        [](platform::Value value) -> QCoro::Task<> {
                            // The behavior text is stored as given, with no check against known
                            // behaviors.
                            const QString behavior = channel_values::toText(value, QStringLiteral("behavior"));
                            auto store = platform::Preferences::instance().setString(
                                prefkeys::recordingWindowCloseBehavior.key(), behavior);
                            co_await store;
                        });
    co_return co_await row;
}

QCoro::Task<platform::Value> MainHandler::getAutoMaximizeVolume(platform::Value)
{
    auto read = readBool(prefkeys::autoMaximizeInputVolume, QStringLiteral("Error getting auto maximize volume setting: "));
    co_return co_await read;
}

QCoro::Task<platform::Value> MainHandler::setAutoMaximizeVolume(platform::Value arguments)
{
    auto store = storeBool(arguments, QStringLiteral("enabled"), prefkeys::autoMaximizeInputVolume.key(),
                           QStringLiteral("Error setting auto maximize volume: "));
    co_return co_await store;
}

QCoro::Task<platform::Value> MainHandler::getApplicationSupportDirectory(platform::Value)
{
    try {
        // A failure is logged and rethrown, so the caller gets an error rather than a fallback
        // value.
        co_return platform::folders::applicationSupport();
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error getting application support directory: "));
        throw;
    }
}
