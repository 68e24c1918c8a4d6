#pragma once

#include "app/hotkey/hotkey_presets.h"

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

// A hotkey text such as "Super+Ctrl" drawn as a row of key caps joined by "+".
class HotkeyDisplay : public QWidget
{
    Q_OBJECT

public:
    struct Colors
    {
        // Absent: the theme's colour.
        std::optional<QColor> background;
        std::optional<QColor> text;
        std::optional<QColor> border;
    };

    HotkeyDisplay(const QString &hotkey, double keySize, double fontSize, bool clickable,
                  std::function<void()> onTap = {}, Colors colors = {}, QWidget *parent = nullptr);

    // The preset's keys as a Linux user presses them; fnCtrl's for a preset
    // without a key combination.
    static HotkeyDisplay *fromPreset(HotkeyPreset preset, double fontSize, double keySize, bool clickable,
                                     std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // The caps of a hotkey text, in order, without the spaces around each "+".
    static QStringList keyLabels(const QString &hotkey);
    static QString presetText(HotkeyPreset preset);

    const QStringList &labels() const { return m_labels; }
    bool reactsToTaps() const { return m_clickable || m_onTap; }

signals:
    // A tap on a clickable display without its own action: the hotkey page should open.
    void hotkeyPageRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void handleTap();

    QStringList m_labels;
    bool m_clickable;
    std::function<void()> m_onTap;
};
