#pragma once

#include "app/hotkey/hotkey_presets.h"

#include <QCoro/QCoroTask>

// The user's hotkey choice, kept by value name in "selected_hotkey_preset".
class HotkeyStorage
{
public:
    // Absent, or a name that is no preset: fnCtrl.
    static QCoro::Task<HotkeyPreset> loadHotkeyPreset();
    static QCoro::Task<> saveHotkeyPreset(HotkeyPreset preset);
    // The stored preset's description; fnCtrl's when it has no key combination here.
    static QCoro::Task<HotkeyConfig> loadHotkeyConfig();
};
