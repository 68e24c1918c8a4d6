/*
 * Turns preset names into entries and key labels, falling back to fnCtrl when a name is absent or
 * unknown.
 */
#include "app/settings/pages/hotkey_presets.h"

#include "app/ui/widgets/keyboard/hotkey_display.h"

namespace hotkey_presets {

HotkeyPresetEntry entryOrFallback(const QList<HotkeyPresetEntry> &available, const std::optional<QString> &wanted)
{
    // The wanted name is tried first, then fnCtrl. With no wanted name, fnCtrl is simply checked
    // twice.
    for (const QString &name : {wanted.value_or(fallbackPreset), fallbackPreset}) {
        for (const HotkeyPresetEntry &entry : available) {
            if (entry.preset == name)
                return entry;
        }
    }
    return {fallbackPreset, QString()};
}

HotkeyPreset presetOf(const HotkeyPresetEntry &entry)
{
    return constants::hotkeyPresetFromName(entry.preset).value_or(constants::defaultHotkeyPreset);
}

QString keysLabel(const HotkeyPresetEntry &entry)
{
    return HotkeyDisplay::presetText(presetOf(entry));
}

}
