/*
 * Holds the configuration page's rules over RemoteConfigManager and AppState. loadSettings reads
 * each setting in turn and then clears the loading flag. Each setter writes through the proxy or
 * AppState and reports a failure through `failed`, or lets it propagate. A language change is
 * written to three places in order, and is rolled back everywhere if any step fails. The entry
 * lists are built fresh on each call, so their labels follow the current language.
 */
#include "app/settings/pages/config_page_state.h"

#include "app/i18n/app_locale.h"
#include "app/i18n/current_translations.h"
#include "app/i18n/interface_language.h"
#include "app/i18n/languages.h"
#include "app/settings/pages/hotkey_presets.h"
#include "app/settings/remote_config_manager.h"
#include "app/startup/app_state.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>

namespace {

// Meaningful only inside a catch block, where a current exception exists.
QString errorText()
{
    return currentExceptionText(std::current_exception());
}

}

ConfigPageState::ConfigPageState(RemoteConfigManager &configManager, QObject *parent)
    : QObject(parent), m_configManager(configManager)
{
    connect(&m_configManager, &RemoteConfigManager::changed, this, &ConfigPageState::changed);
}

HotkeyPresetEntry ConfigPageState::currentHotkeyPreset() const
{
    // Looks the stored preset up among the loaded presets, falling back when none matches.
    return hotkey_presets::entryOrFallback(m_availablePresets, m_configManager.hotkeyPreset);
}

QList<ConfigPageState::LanguageEntry> ConfigPageState::languageEntries()
{
    const QList<languages::LanguageEntry> known = languages::supportedLanguages();
    QList<languages::LanguageEntry> interfaceLanguages;
    for (const AppLocale locale : AppLocale::values()) {
        const QString code = locale.languageCode();
        auto named = std::find_if(known.begin(), known.end(), [&](const auto &entry) { return entry.code == code; });
        // A locale with no known name shows its code in upper case, so "xx" appears as "XX".
        interfaceLanguages.append({code, named != known.end() ? named->name : code.toUpper()});
    }
    // System default stays first, and only the real languages are sorted by name.
    QList<LanguageEntry> entries{{std::nullopt, t.systemDefault()}};
    for (const languages::LanguageEntry &entry : languages::sortLanguageEntriesByName(interfaceLanguages))
        entries.append({entry.code, entry.name});
    return entries;
}

QList<ConfigPageState::UnloadEntry> ConfigPageState::unloadEntries()
{
    // 0 means never unload and is listed last.
    return {{1, t.minute(1)}, {2, t.minutes(2)}, {5, t.minutes(5)}, {10, t.minutes(10)}, {0, t.neverUnload()}};
}

QList<ConfigPageState::CloseBehaviorEntry> ConfigPageState::closeBehaviorEntries()
{
    return {{RecordingWindowCloseBehavior::autoDetect, t.autoDetect()},
            {RecordingWindowCloseBehavior::alwaysClose, t.alwaysClose()},
            {RecordingWindowCloseBehavior::alwaysOpen, t.alwaysOpen()}};
}

// The loads run one after another. Only the unload timeout's error is caught, so any other failure
// leaves the page loading.
QCoro::Task<> ConfigPageState::loadSettings()
{
    QPointer<ConfigPageState> self(this);
    RemoteConfigManager &config = m_configManager;
    auto autoStart = config.loadAutoStartSetting();
    co_await autoStart;
    auto welcome = config.loadWelcomeWindowSetting();
    co_await welcome;
    auto language = config.loadLanguagePreference();
    co_await language;
    auto preset = config.loadHotkeyPreset();
    co_await preset;
    auto presets = config.loadAvailableHotkeyPresets();
    // The presets stay local until `self` has been checked.
    const QList<HotkeyPresetEntry> available = co_await presets;
    auto behavior = config.loadRecordingWindowCloseBehavior();
    co_await behavior;
    try {
        auto unload = AppState::loadModelUnloadTimeout();
        co_await unload;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error loading model unload timeout: ") + errorText());
    }
    if (!self)
        co_return;
    m_availablePresets = available;
    // The timeout is read from AppState after its load, or kept as it was if that load failed.
    m_selectedUnloadTimeout = AppState::modelUnloadTimeoutMinutes;
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> ConfigPageState::setAutoStart(bool enabled)
{
    QPointer<ConfigPageState> self(this);
    try {
        auto save = m_configManager.setAutoStartSetting(enabled);
        co_await save;
    } catch (...) {
        if (self)
            emit failed(t.settingUpdateFailed(errorText()));
    }
}

namespace {

// Stores the language, then switches the main window and this engine to it.
// The switch rebuilds the screens: it finishes without the page.
QCoro::Task<> applyLanguage(RemoteConfigManager &config, std::optional<QString> code)
{
    // The order is: store the preference, switch the main window, then switch this engine.
    auto store = config.setLanguagePreference(code);
    co_await store;
    auto apply = config.setLanguage(code);
    co_await apply;
    auto applyHere = locale::setLanguage(code);
    co_await applyHere;
}

}

QCoro::Task<> ConfigPageState::setInterfaceLanguage(std::optional<QString> code)
{
    QPointer<ConfigPageState> self(this);
    RemoteConfigManager &config = m_configManager;
    // The previous value is read before the switch, because the switch may change it.
    const std::optional<QString> previous = config.languagePreference;
    QString failure;
    try {
        auto apply = applyLanguage(config, code);
        co_await apply;
        // Success returns here and skips the rollback.
        co_return;
    } catch (...) {
        failure = errorText();
    }
    // A half-done switch would leave the stored, the main window's and this
    // engine's language apart: put the previous one back everywhere.
    try {
        auto restore = applyLanguage(config, previous);
        co_await restore;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error restoring the interface language: ") + errorText());
    }
    // `failed` reports the first error, not the rollback's.
    if (self)
        emit failed(t.settingUpdateFailed(failure));
}

QCoro::Task<> ConfigPageState::setCloseBehavior(RecordingWindowCloseBehavior behavior)
{
    QPointer<ConfigPageState> self(this);
    try {
        auto save = m_configManager.setRecordingWindowCloseBehavior(behavior);
        co_await save;
    } catch (...) {
        // The same words in every interface language.
        if (self)
            emit failed(QStringLiteral("Failed to update window behavior: ") + errorText());
    }
}

// A failed save propagates to the detached runner and leaves the selected timeout unchanged.
QCoro::Task<> ConfigPageState::setUnloadTimeout(int minutes)
{
    QPointer<ConfigPageState> self(this);
    auto save = AppState::saveModelUnloadTimeout(minutes);
    co_await save;
    if (!self)
        co_return;
    // The menu is updated only after the save finished.
    m_selectedUnloadTimeout = minutes;
    emit changed();
}
