#include "app/settings/pages/hotkey_presets.h"

namespace hotkey_presets {

HotkeyPresetEntry entryOrFallback(const QList<HotkeyPresetEntry> &available, const std::optional<QString> &wanted)
{
    for (const QString &name : {wanted.value_or(fallbackPreset), fallbackPreset}) {
        for (const HotkeyPresetEntry &entry : available) {
            if (entry.preset == name)
                return entry;
        }
    }
    return {fallbackPreset, QString()};
}

}
