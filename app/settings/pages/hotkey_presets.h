#pragma once

#include "app/main_handler/main_window_access.h"

#include <QList>
#include <QString>
#include <optional>

namespace hotkey_presets {

inline const QString fallbackPreset = QStringLiteral("fnCtrl");

// The entry named `wanted` among `available`; fnCtrl's entry when none is,
// and fnCtrl without keys when that is missing too.
HotkeyPresetEntry entryOrFallback(const QList<HotkeyPresetEntry> &available, const std::optional<QString> &wanted);

}
