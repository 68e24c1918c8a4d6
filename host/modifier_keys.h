#pragma once

#include <QFlags>
#include <QString>
#include <optional>

namespace host {

// The modifier keys a hotkey names, by the host channel's modifier names.
enum class ModifierKey {
    Shift = 0x1,
    Control = 0x2,
    Option = 0x4,
    Command = 0x8,
    Function = 0x10,
};
Q_DECLARE_FLAGS(ModifierKeys, ModifierKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModifierKeys)

// "shift", "control", "option", "command", "function"; others are no modifier.
std::optional<ModifierKey> modifierKeyNamed(const QString &name);

// The virtual key code of Escape in the channel's key codes.
constexpr int escapeKeyCode = 53;

}
