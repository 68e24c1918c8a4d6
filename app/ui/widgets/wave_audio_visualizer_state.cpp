/*
 * Moves each bar's height part of the way toward a bell-shaped target scaled by the current level;
 * every bar starts at 0.1.
 */
#include "app/ui/widgets/wave_audio_visualizer_state.h"

#include "app/ui/widgets/amplitude_visualizer_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

WaveAudioVisualizerState::WaveAudioVisualizerState(int barCount) : m_barHeights(barCount, 0.1) {}

void WaveAudioVisualizerState::updateBarHeights()
{
    const qsizetype count = m_barHeights.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The shape is sin²(π·i/(n−1)). With 35 bars, bar 17 gets 1 and both ends get 0, so at
        // level 1 the middle aims at 0.95 and the ends at 0.05. A single bar gets 0.
        const double shape = count > 1 ? std::pow(std::sin(std::numbers::pi * double(i) / double(count - 1)), 2) : 0.0;
        const double target = std::clamp(m_level * (shape * 0.9) + 0.05, 0.05, 1.0);
        // Closes 80 % of the gap each frame: from 0.1 toward 0.05, one frame gives 0.06.
        m_barHeights[i] += (target - m_barHeights[i]) * 0.8;
    }
}

QColor WaveAudioVisualizerState::getBarColor(double t)
{
    return AmplitudeVisualizerState::getBarColor(t);
}
