/*
 * Reads and writes the hotkey choice through the preferences store, using the preset's name. It
 * resolves a stored choice to a full combination and falls back to the default preset wherever the
 * value is missing, unknown or has no combination.
 */
#include "app/hotkey/hotkey_storage.h"

#include "app/support/preference_keys.h"
#include "platform/preferences.h"

QCoro::Task<HotkeyPreset> HotkeyStorage::loadHotkeyPreset()
{
    const std::optional<QString> stored =
        co_await platform::Preferences::instance().getString(prefkeys::selectedHotkeyPreset.key());
    if (!stored)
        co_return constants::defaultHotkeyPreset;
    co_return constants::hotkeyPresetFromName(*stored).value_or(constants::defaultHotkeyPreset);
}

QCoro::Task<> HotkeyStorage::saveHotkeyPreset(HotkeyPreset preset)
{
    co_await platform::Preferences::instance().setString(prefkeys::selectedHotkeyPreset.key(),
                                                         constants::hotkeyPresetName(preset));
}

QCoro::Task<HotkeyConfig> HotkeyStorage::loadHotkeyConfig()
{
    const HotkeyPreset preset = co_await loadHotkeyPreset();
    if (const std::optional<HotkeyConfig> config = constants::getHotkeyConfig(preset))
        co_return *config;
    // Dereferenced without a check, so the default preset must stay in macOSHotkeyPresets.
    co_return *constants::getHotkeyConfig(constants::defaultHotkeyPreset);
}
