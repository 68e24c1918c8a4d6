#pragma once

#include "app/hotkey/hotkey_presets.h"
#include "app/ui/widgets/keyboard/keyboard_layout_model.h"

#include <QString>
#include <QStringList>
#include <optional>

// The keyboard picture's data: the layout's labels and the drawing with every
// key cap labelled and the hotkey's keys recoloured. Made once per preset.
class KeyboardVisualizerBaseState
{
public:
    static constexpr const char *keycapMarker = "<g class='  keycap'";
    static constexpr const char *highlightColor = "#D67DFF";

    KeyboardVisualizerBaseState(HotkeyPreset preset, QString layoutPath, QString drawingPath);
    virtual ~KeyboardVisualizerBaseState() = default;

    HotkeyPreset preset() const { return m_preset; }
    // A different preset loads the assets again; the old drawing stays until then.
    void setPreset(HotkeyPreset preset);

    // Reads both assets; a failure is logged and keeps what the state had.
    void loadResources();
    QString enrichSvgWithKeyLabels(const QString &svg) const;

    static QString escapeXml(const QString &text);
    static bool shouldUseSmallerFont(const QString &label);

    // The layout labels of the preset's keys, in the preset's order.
    virtual QStringList highlightedKeys() const = 0;

    KeyboardLayoutModel layoutModel;
    bool isLoaded = false;
    std::optional<QString> enrichedSvg;

private:
    HotkeyPreset m_preset;
    QString m_layoutPath;
    QString m_drawingPath;
};

// The PC keyboard of a Linux desktop: Ctrl, Alt, Super, Shift and Esc keys.
class KeyboardVisualizerLinuxState : public KeyboardVisualizerBaseState
{
public:
    explicit KeyboardVisualizerLinuxState(HotkeyPreset preset,
                                          QString layoutPath = QStringLiteral(":/keyboard/pc-keyboard.json"),
                                          QString drawingPath = QStringLiteral(":/keyboard/pc-keyboard.svg"));

    // The host's modifiers as a PC keyboard has them: function and command are
    // Super, option is Alt.
    QStringList highlightedKeys() const override;
};
