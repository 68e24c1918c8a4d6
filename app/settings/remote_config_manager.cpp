/*
 * Keeps local copies of the main window's settings; each is read by a load method and written by a
 * set method through callMainWindow. Loads never throw: a failed call or an answer of the wrong
 * kind falls back to a default, and changed is emitted either way. Setters go through
 * saveInMainWindow, log and rethrow any failure so the calling page learns of it, and store the
 * value and emit changed only after the main window answered true.
 */
#include "app/settings/remote_config_manager.h"

#include "app/settings/main_window_call.h"
#include "app/support/channel_values.h"
#include "platform/exception.h"
#include "platform/log.h"

namespace {

// Must run inside a catch block, since it reads std::current_exception.
void logFailure(const QString &prefix)
{
    platform::debugLog(prefix + currentExceptionText(std::current_exception()));
}

platform::Value optionalTextValue(const std::optional<QString> &text)
{
    // A missing value goes over as a null Value.
    return text ? platform::Value(*text) : platform::Value();
}

// The main window answers false when it could not store a value; a setting it
// did not keep must not be shown as saved.
QCoro::Task<> saveInMainWindow(QString method, platform::ValueMap arguments)
{
    auto call = callMainWindow(method, arguments);
    const platform::Value answer = co_await call;
    // Any answer other than a boolean true counts as not saved, including a null or a string.
    if (answer.typeId() != QMetaType::Bool || !answer.toBool())
        throw Exception(QStringLiteral("The setting was not saved"));
}

}

RemoteConfigManager &RemoteConfigManager::instance()
{
    static RemoteConfigManager manager;
    return manager;
}

QCoro::Task<> RemoteConfigManager::loadAutoStartSetting()
{
    try {
        auto call = callMainWindow(QStringLiteral("getAutoStartSetting"));
        const platform::Value answer = co_await call;
        // Only a boolean true enables auto-start; any other answer reads as off.
        autoStartEnabled = answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (...) {
        logFailure(QStringLiteral("Error loading auto-start setting via remote: "));
        autoStartEnabled = false;
    }
    emit changed();
}

QCoro::Task<> RemoteConfigManager::setAutoStartSetting(bool enabled)
{
    try {
        auto save = saveInMainWindow(QStringLiteral("setAutoStartSetting"), {{QStringLiteral("enabled"), enabled}});
        co_await save;
    } catch (...) {
        logFailure(QStringLiteral("Error setting auto-start setting via remote: "));
        // Rethrown so the caller learns the save failed; autoStartEnabled keeps its old value.
        throw;
    }
    autoStartEnabled = enabled;
    emit changed();
}

QCoro::Task<> RemoteConfigManager::loadLanguagePreference()
{
    try {
        auto call = callMainWindow(QStringLiteral("getLanguagePreference"));
        const platform::Value answer = co_await call;
        // A non-string answer, such as null, means no saved preference.
        languagePreference = answer.typeId() == QMetaType::QString ? std::optional(answer.toString()) : std::nullopt;
    } catch (...) {
        logFailure(QStringLiteral("Error loading language preference via remote: "));
        languagePreference.reset();
    }
    emit changed();
}

QCoro::Task<> RemoteConfigManager::setLanguagePreference(std::optional<QString> language)
{
    try {
        auto save = saveInMainWindow(QStringLiteral("setLanguagePreference"), {{QStringLiteral("language"), optionalTextValue(language)}});
        co_await save;
    } catch (...) {
        logFailure(QStringLiteral("Error setting language preference via remote: "));
        throw;
    }
    languagePreference = language;
    emit changed();
}

// Unlike setLanguagePreference, the answer is neither checked nor stored, and languagePreference
// is left as it is. Only a failed call is logged and rethrown.
QCoro::Task<> RemoteConfigManager::setLanguage(std::optional<QString> language)
{
    try {
        const platform::ValueMap arguments{{QStringLiteral("language"), optionalTextValue(language)}};
        auto call = callMainWindow(QStringLiteral("setLanguage"), arguments);
        co_await call;
    } catch (...) {
        logFailure(QStringLiteral("Error setting language via remote: "));
        throw;
    }
}

QCoro::Task<> RemoteConfigManager::loadHotkeyPreset()
{
    try {
        auto call = callMainWindow(QStringLiteral("getHotkeyPreset"));
        const platform::Value answer = co_await call;
        // Same rule as the language preference: anything but a string leaves no preset.
        hotkeyPreset = answer.typeId() == QMetaType::QString ? std::optional(answer.toString()) : std::nullopt;
    } catch (...) {
        logFailure(QStringLiteral("Error loading hotkey preset via remote: "));
        hotkeyPreset.reset();
    }
    emit changed();
}

QCoro::Task<QList<HotkeyPresetEntry>> RemoteConfigManager::loadAvailableHotkeyPresets()
{
    // Declared outside the try block, so a failure part way returns the entries appended before
    // it.
    QList<HotkeyPresetEntry> presets;
    try {
        auto call = callMainWindow(QStringLiteral("getAvailableHotkeyPresets"));
        const platform::Value answer = co_await call;
        // A non-list answer gives an empty list.
        if (answer.typeId() == QMetaType::QVariantList) {
            for (const platform::Value &item : answer.toList()) {
                // An item that is not a map, or that lacks either key as a string, still adds an
                // entry, with empty text in place of the missing value.
                const platform::ValueMap map = channel_values::isMap(item) ? channel_values::toMap(item)
                                                                           : platform::ValueMap();
                const platform::Value preset = map.value(QStringLiteral("preset"));
                const platform::Value displayName = map.value(QStringLiteral("displayName"));
                presets.append({preset.typeId() == QMetaType::QString ? preset.toString() : QString(),
                                displayName.typeId() == QMetaType::QString ? displayName.toString() : QString()});
            }
        }
    } catch (...) {
        logFailure(QStringLiteral("Error loading available hotkey presets via remote: "));
    }
    // Emitted although no field of this class changes here.
    emit changed();
    co_return presets;
}

QCoro::Task<> RemoteConfigManager::loadRecordingWindowCloseBehavior()
{
    try {
        auto call = callMainWindow(QStringLiteral("getRecordingWindowCloseBehavior"));
        const platform::Value answer = co_await call;
        recordingWindowCloseBehavior =
            closeBehaviorFromName(answer.typeId() == QMetaType::QString ? answer.toString() : QString());
    } catch (...) {
        logFailure(QStringLiteral("Error loading recording window close behavior via remote: "));
        recordingWindowCloseBehavior = RecordingWindowCloseBehavior::autoDetect;
    }
    emit changed();
}

QCoro::Task<> RemoteConfigManager::setRecordingWindowCloseBehavior(RecordingWindowCloseBehavior behavior)
{
    try {
        // The behaviour travels as its name from closeBehaviorName, the same form that
        // loadRecordingWindowCloseBehavior reads back.
        auto save = saveInMainWindow(QStringLiteral("setRecordingWindowCloseBehavior"), {{QStringLiteral("behavior"), closeBehaviorName(behavior)}});
        co_await save;
    } catch (...) {
        logFailure(QStringLiteral("Error setting recording window close behavior via remote: "));
        throw;
    }
    recordingWindowCloseBehavior = behavior;
    emit changed();
}

QCoro::Task<> RemoteConfigManager::loadAutoMaximizeVolumeSetting()
{
    try {
        auto call = callMainWindow(QStringLiteral("getAutoMaximizeVolume"));
        const platform::Value answer = co_await call;
        // Unlike auto-start, this defaults to on. Only an explicit boolean false turns it off, so
        // a null or missing answer keeps it enabled.
        autoMaximizeVolume = answer.typeId() != QMetaType::Bool || answer.toBool();
    } catch (...) {
        logFailure(QStringLiteral("Error loading auto maximize volume setting via remote: "));
        autoMaximizeVolume = true;
    }
    emit changed();
}

QCoro::Task<> RemoteConfigManager::setAutoMaximizeVolumeSetting(bool enabled)
{
    try {
        auto save = saveInMainWindow(QStringLiteral("setAutoMaximizeVolume"), {{QStringLiteral("enabled"), enabled}});
        co_await save;
    } catch (...) {
        logFailure(QStringLiteral("Error setting auto maximize volume via remote: "));
        throw;
    }
    autoMaximizeVolume = enabled;
    emit changed();
}

QCoro::Task<> RemoteConfigManager::loadWelcomeWindowSetting()
{
    try {
        auto call = callMainWindow(QStringLiteral("getWelcomePreference"));
        // The answer is awaited only for a possible failure; no field here takes it.
        co_await call;
    } catch (...) {
        logFailure(QStringLiteral("Error loading welcome window setting via remote: "));
    }
    emit changed();
}
