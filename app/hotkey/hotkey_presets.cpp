/*
 * Maps hotkey presets to their stored names and to the key combinations the host can watch, and
 * turns a combination into a label. Two tables drive this. presetNames covers all eleven enum
 * values and handles name conversion in both directions. macOSHotkeyPresets holds only the five
 * presets that have a combination, so a lookup by preset comes back empty for the other six.
 */
#include "app/hotkey/hotkey_presets.h"

#include <array>

namespace constants {
namespace {

struct PresetName
{
    HotkeyPreset preset;
    const char *name;
};

// Both name conversions scan this table linearly; an enum value without a row gets an empty name
// and cannot be read back.
constexpr std::array<PresetName, 11> presetNames{{
    {HotkeyPreset::ctrlOption, "ctrlOption"},
    {HotkeyPreset::ctrlEscape, "ctrlEscape"},
    {HotkeyPreset::fnCtrl, "fnCtrl"},
    {HotkeyPreset::fnShift, "fnShift"},
    {HotkeyPreset::fnEscape, "fnEscape"},
    {HotkeyPreset::shiftBackquote, "shiftBackquote"},
    {HotkeyPreset::ctrlBackquote, "ctrlBackquote"},
    {HotkeyPreset::altZ, "altZ"},
    {HotkeyPreset::altX, "altX"},
    {HotkeyPreset::winAltSpace, "winAltSpace"},
    {HotkeyPreset::ctrlWinSpace, "ctrlWinSpace"},
}};

QString modifierLabel(const QString &modifier)
{
    // Only these four modifier names are translated; any other passes through unchanged.
    if (modifier == QLatin1String("function") || modifier == QLatin1String("command"))
        return QStringLiteral("Super");
    if (modifier == QLatin1String("control"))
        return QStringLiteral("Ctrl");
    if (modifier == QLatin1String("option"))
        return QStringLiteral("Alt");
    if (modifier == QLatin1String("shift"))
        return QStringLiteral("Shift");
    return modifier;
}

}

const QList<HotkeyConfig> &macOSHotkeyPresets()
{
    // The order of this list is the order in which availableHotkeyPresets returns the choices.
    static const QList<HotkeyConfig> table{
        {HotkeyPreset::fnCtrl, QStringLiteral("Fn+Control"), {QStringLiteral("function"), QStringLiteral("control")}, std::nullopt},
        {HotkeyPreset::ctrlOption, QStringLiteral("Control+Option"), {QStringLiteral("control"), QStringLiteral("option")}, std::nullopt},
        {HotkeyPreset::fnShift, QStringLiteral("Fn+Shift"), {QStringLiteral("function"), QStringLiteral("shift")}, std::nullopt},
        {HotkeyPreset::fnEscape, QStringLiteral("Fn+Escape"), {QStringLiteral("function")}, escapeKeyCode},
        {HotkeyPreset::ctrlEscape, QStringLiteral("Control+Escape"), {QStringLiteral("control")}, escapeKeyCode},
    };
    return table;
}

std::optional<HotkeyConfig> getHotkeyConfig(HotkeyPreset preset)
{
    for (const HotkeyConfig &config : macOSHotkeyPresets()) {
        if (config.preset == preset)
            return config;
    }
    // Presets without a row here, such as altZ, end up here; each caller chooses its own fallback.
    return std::nullopt;
}

QList<HotkeyConfig> availableHotkeyPresets()
{
    return macOSHotkeyPresets();
}

QString hotkeyPresetName(HotkeyPreset preset)
{
    for (const PresetName &entry : presetNames) {
        if (entry.preset == preset)
            return QString::fromLatin1(entry.name);
    }
    // Empty only for an enum value that has no row in presetNames.
    return {};
}

std::optional<HotkeyPreset> hotkeyPresetFromName(const QString &name)
{
    for (const PresetName &entry : presetNames) {
        if (name == QLatin1String(entry.name))
            return entry.preset;
    }
    return std::nullopt;
}

QString hotkeyKeysLabel(const HotkeyConfig &config)
{
    QStringList keys;
    for (const QString &modifier : config.modifiers)
        keys.append(modifierLabel(modifier));
    // Only the escape code gets a key label, and any other key code is left out; Control+Escape,
    // for example, becomes "Ctrl+Esc".
    if (config.keyCode == escapeKeyCode)
        keys.append(QStringLiteral("Esc"));
    return keys.join(QLatin1Char('+'));
}

}
