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

namespace {

// Rows whose only failure answer is false after the console line.
QCoro::Task<platform::Value> storeBool(platform::Value arguments, QString argumentKey, QString preference,
                                       QString failurePrefix)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithKey(arguments, argumentKey);
    if (!map)
        co_return false;
    try {
        const bool value = channel_values::toBool(map->value(argumentKey), argumentKey);
        auto store = platform::Preferences::instance().setBool(preference, value);
        co_await store;
    } catch (...) {
        handler_arguments::logFailure(failurePrefix);
        co_return false;
    }
    co_return true;
}

QCoro::Task<platform::Value> readBool(prefkeys::BoolKey key, QString failurePrefix)
{
    try {
        auto read = platform::Preferences::instance().getBool(key.key());
        const std::optional<bool> stored = co_await read;
        co_return stored.value_or(key.defaultValue);
    } catch (...) {
        handler_arguments::logFailure(failurePrefix);
    }
    co_return key.defaultValue;
}

std::optional<QString> languageCode(const platform::Value &value)
{
    if (channel_values::isNull(value))
        return std::nullopt;
    return channel_values::toText(value, QStringLiteral("language"));
}

}

QCoro::Task<platform::Value> MainHandler::getAutoStartSetting(platform::Value)
{
    try {
        auto enabled = m_autostart.isEnabled();
        co_return co_await enabled;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error getting auto-start setting: "));
    }
    co_return false;
}

QCoro::Task<platform::Value> MainHandler::setAutoStartSetting(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("enabled"));
    if (!map)
        co_return false;
    std::exception_ptr failure;
    try {
        const bool enabled = channel_values::toBool(map->value(QStringLiteral("enabled")), QStringLiteral("enabled"));
        auto change = enabled ? m_autostart.enable() : m_autostart.disable();
        co_await change;
        auto store = platform::Preferences::instance().setBool(prefkeys::autoStartEnabled.key(), enabled);
        co_await store;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error setting auto-start setting: "));
        failure = std::current_exception();
    }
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
        MainWindowAccess *mainWindow = MainWindowAccess::instance();
        if (!mainWindow)
            throw Exception(QStringLiteral("The main window is not ready"));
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

QCoro::Task<platform::Value> MainHandler::requestPermissions(platform::Value)
{
    platform::consoleLog(QStringLiteral("Requesting system permissions..."));
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::setLanguage(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithKey(arguments, QStringLiteral("language"));
    if (map) {
        const std::optional<QString> code = languageCode(map->value(QStringLiteral("language")));
        platform::startDetached(locale::setLanguage(code), QStringLiteral("Error setting language: "));
    }
    co_return platform::Value();
}

QCoro::Task<platform::Value> MainHandler::getLanguagePreference(platform::Value)
{
    try {
        auto read = platform::Preferences::instance().getString(prefkeys::appLanguage.key());
        const std::optional<QString> stored = co_await read;
        co_return stored ? platform::Value(*stored) : platform::Value();
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error getting language preference: "));
    }
    co_return platform::Value();
}

// Waits for the save, unlike the language switch: a choice that was not stored
// must not be answered as saved.
QCoro::Task<platform::Value> MainHandler::setLanguagePreference(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithKey(arguments, QStringLiteral("language"));
    if (!map)
        co_return false;
    try {
        auto save = locale::saveSelectedLocale(languageCode(map->value(QStringLiteral("language"))));
        co_await save;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error setting language preference: "));
        co_return false;
    }
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::getRecordingWindowCloseBehavior(platform::Value)
{
    const prefkeys::StringKey key = prefkeys::recordingWindowCloseBehavior;
    try {
        auto read = platform::Preferences::instance().getString(key.key());
        const std::optional<QString> stored = co_await read;
        co_return stored.value_or(key.defaultText());
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error getting recording window close behavior: "));
    }
    co_return key.defaultText();
}

QCoro::Task<platform::Value> MainHandler::setRecordingWindowCloseBehavior(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithKey(arguments, QStringLiteral("behavior"));
    if (!map)
        co_return false;
    try {
        const QString behavior =
            channel_values::toText(map->value(QStringLiteral("behavior")), QStringLiteral("behavior"));
        auto store = platform::Preferences::instance().setString(prefkeys::recordingWindowCloseBehavior.key(), behavior);
        co_await store;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error setting recording window close behavior: "));
        co_return false;
    }
    co_return true;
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
        co_return platform::folders::applicationSupport();
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error getting application support directory: "));
        throw;
    }
}
