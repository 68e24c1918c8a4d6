#pragma once

#include "app/ui/widgets/amplitude_visualizer_state.h"

#include <QWidget>

class LevelStream;

// The recording panel's scrolling level meter: 90 bars, newest on the right,
// the last 4.5 s of input levels.
class AmplitudeVisualizer : public QWidget
{
    Q_OBJECT

public:
    explicit AmplitudeVisualizer(QWidget *parent = nullptr);

    void setStream(LevelStream *stream) { m_state.setStream(stream); }
    const AmplitudeVisualizerState &state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AmplitudeVisualizerState m_state;
};
