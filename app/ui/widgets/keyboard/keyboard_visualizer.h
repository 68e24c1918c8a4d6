#pragma once

#include "app/ui/widgets/keyboard/keyboard_visualizer_state.h"

#include <QWidget>

class BusyRing;
class QSvgRenderer;

// A PC keyboard with every key labelled and the hotkey preset's keys in violet.
class KeyboardVisualizer : public QWidget
{
    Q_OBJECT

public:
    static constexpr int drawingWidth = 600;
    static constexpr int drawingHeight = 286;

    explicit KeyboardVisualizer(QWidget *parent = nullptr, HotkeyPreset preset = constants::defaultHotkeyPreset);

    void setPreset(HotkeyPreset preset);
    // By stored name ("fnCtrl"); a name that matches no preset shows fnCtrl.
    void setPreset(const QString &presetName);
    const KeyboardVisualizerBaseState &state() const { return m_state; }
    QSize sizeHint() const override { return {drawingWidth, drawingHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState();

    KeyboardVisualizerLinuxState m_state;
    BusyRing *m_progress;
    QSvgRenderer *m_renderer;
    size_t m_drawnHash = 0;
};
