#pragma once

#include "app/hotkey/hotkey_presets.h"

#include <QFrame>

class HotkeyDisplay;

// The short guide to daily use: seven numbered steps with the hotkey's caps
// in them and a tip on switching modes. Rebuilt by its owner after a change
// of language or preset.
class UsageInstructionsCard : public QFrame
{
    Q_OBJECT

public:
    // The paste shortcut a Linux desktop uses where a Mac uses Command+V.
    static constexpr const char *pasteShortcut = "Ctrl+V";

    explicit UsageInstructionsCard(HotkeyPreset preset, QWidget *parent = nullptr);

    HotkeyPreset preset() const { return m_preset; }

private:
    HotkeyDisplay *buildHotkeyDisplay(QWidget *parent, double fontSize = 12, double keySize = 32) const;
    QWidget *buildInstructionStep(int number, const QString &text, QWidget *below = nullptr);
    QWidget *buildModeSwitchingTip();

    HotkeyPreset m_preset;
};
