#pragma once

#include <QColor>
#include <QList>

// The live level's bars: a bell of `barCount` bars, tallest in the middle,
// that close 80 % of the distance to the current level's shape every frame.
class WaveAudioVisualizerState
{
public:
    explicit WaveAudioVisualizerState(int barCount = 35);

    void setLevel(double level) { m_level = level; }
    double level() const { return m_level; }
    // One display frame.
    void updateBarHeights();
    const QList<double> &barHeights() const { return m_barHeights; }

    // Pale cyan at 0, violet at 1.
    static QColor getBarColor(double t);

private:
    QList<double> m_barHeights;
    double m_level = 0;
};
