#include "app/settings/home_page_state.h"

#include "app/settings/remote_config_manager.h"

#include <QPointer>

namespace {
const QString fallbackPreset = QStringLiteral("fnCtrl");
}

HomePageState::HomePageState(RemoteConfigManager &configManager, QObject *parent)
    : QObject(parent), m_configManager(configManager)
{
    connect(&m_configManager, &RemoteConfigManager::changed, this, &HomePageState::changed);
}

QCoro::Task<> HomePageState::loadSettings()
{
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
    const QString wanted = m_configManager.hotkeyPreset.value_or(fallbackPreset);
    for (const HotkeyPresetEntry &entry : m_availablePresets) {
        if (entry.preset == wanted)
            return entry;
    }
    for (const HotkeyPresetEntry &entry : m_availablePresets) {
        if (entry.preset == fallbackPreset)
            return entry;
    }
    return {fallbackPreset, QString()};
}
