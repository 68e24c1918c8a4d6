#pragma once

#include "app/ui/widgets/wave_audio_visualizer_state.h"

#include <QTimer>
#include <QWidget>

class QLabel;

// The microphone's live level as a bell of bars in a card, with a status line
// and a hint under it. The caller hands it every new level.
class WaveAudioVisualizer : public QWidget
{
    Q_OBJECT

public:
    WaveAudioVisualizer(double width, double height, const QString &statusText, const QString &hintText,
                        int barCount = 35, double barSpacing = 4, QWidget *parent = nullptr);

    void setLevel(double level) { m_state.setLevel(level); }
    void setTexts(const QString &statusText, const QString &hintText);
    const WaveAudioVisualizerState &state() const { return m_state; }

private:
    void frame();

    WaveAudioVisualizerState m_state;
    QWidget *m_canvas;
    QLabel *m_status;
    QLabel *m_hint;
    QTimer m_frames;
};
