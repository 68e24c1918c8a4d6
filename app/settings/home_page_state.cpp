/*
 * Loads the saved hotkey preset and then the offered presets from the config manager, clears the
 * loading flag once both have arrived, and passes every change the manager reports on as its own
 * changed signal.
 */
#include "app/settings/home_page_state.h"

#include "app/settings/pages/hotkey_presets.h"
#include "app/settings/remote_config_manager.h"

#include <QPointer>

HomePageState::HomePageState(RemoteConfigManager &configManager, QObject *parent)
    : QObject(parent), m_configManager(configManager)
{
    connect(&m_configManager, &RemoteConfigManager::changed, this, &HomePageState::changed);
}

QCoro::Task<> HomePageState::loadSettings()
{
    // Each await can outlive this object; the guard ends the coroutine instead of touching a
    // destroyed state.
    QPointer<HomePageState> self(this);
    auto preset = m_configManager.loadHotkeyPreset();
    co_await preset;
    if (!self)
        co_return;
    auto presets = m_configManager.loadAvailableHotkeyPresets();
    const QList<HotkeyPresetEntry> available = co_await presets;
    if (!self)
        co_return;
    m_availablePresets = available;
    m_isLoading = false;
    emit changed();
}

HotkeyPresetEntry HomePageState::currentHotkeyPreset() const
{
    return hotkey_presets::entryOrFallback(m_availablePresets, m_configManager.hotkeyPreset);
}
