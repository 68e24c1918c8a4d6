#pragma once

#include "app/hotkey/hotkey_presets.h"
#include "app/main_handler/main_window_access.h"

#include <QList>
#include <QString>
#include <optional>

namespace hotkey_presets {

inline const QString fallbackPreset = QStringLiteral("fnCtrl");

// The entry named `wanted` among `available`; fnCtrl's entry when none is,
// and fnCtrl without keys when that is missing too.
HotkeyPresetEntry entryOrFallback(const QList<HotkeyPresetEntry> &available, const std::optional<QString> &wanted);

// The preset an entry names; fnCtrl for a name no preset has.
HotkeyPreset presetOf(const HotkeyPresetEntry &entry);

// The entry's keys as a Linux user presses them ("Super+Ctrl"); the stored
// names and the main window's display names are those of the preset table.
QString keysLabel(const HotkeyPresetEntry &entry);

}
