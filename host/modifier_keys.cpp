/*
 * Maps the host channel's lowercase modifier names to ModifierKey values; matching is exact and
 * case-sensitive, so "Shift" yields nullopt.
 */
#include "host/modifier_keys.h"

namespace host {

std::optional<ModifierKey> modifierKeyNamed(const QString &name)
{
    if (name == QLatin1String("shift"))
        return ModifierKey::Shift;
    if (name == QLatin1String("control"))
        return ModifierKey::Control;
    if (name == QLatin1String("option"))
        return ModifierKey::Option;
    if (name == QLatin1String("command"))
        return ModifierKey::Command;
    if (name == QLatin1String("function"))
        return ModifierKey::Function;
    return std::nullopt;
}

}
