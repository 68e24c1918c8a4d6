#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The named hotkey choices, in declaration order. Stored and sent between
// windows by their value names ("fnCtrl").
enum class HotkeyPreset {
    ctrlOption,
    ctrlEscape,
    fnCtrl,
    fnShift,
    fnEscape,
    shiftBackquote,
    ctrlBackquote,
    altZ,
    altX,
    winAltSpace,
    ctrlWinSpace,
};

struct HotkeyConfig
{
    HotkeyPreset preset;
    // The preset's name as the preset table gives it ("Fn+Control"); screens
    // that draw key caps and keyboards take the keys from it.
    QString hotkeyDisplayName;
    // The host's modifier names: "shift", "control", "option", "command", "function".
    QStringList modifiers;
    // The key pressed with the modifiers (53 is Escape); none for modifier-only presets.
    std::optional<int> keyCode;
};

namespace constants {

inline constexpr int escapeKeyCode = 53;
inline constexpr HotkeyPreset defaultHotkeyPreset = HotkeyPreset::fnCtrl;

// The presets that have a key combination on this system, in table order.
const QList<HotkeyConfig> &macOSHotkeyPresets();
std::optional<HotkeyConfig> getHotkeyConfig(HotkeyPreset preset);
// The choices the settings and the onboarding offer.
QList<HotkeyConfig> availableHotkeyPresets();

QString hotkeyPresetName(HotkeyPreset preset);
std::optional<HotkeyPreset> hotkeyPresetFromName(const QString &name);

// The combination as a Linux user presses it: the function and command
// modifiers are Super, option is Alt, control is Ctrl ("Super+Ctrl").
QString hotkeyKeysLabel(const HotkeyConfig &config);

}
