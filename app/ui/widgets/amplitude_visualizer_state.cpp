/*
 * Keeps a fixed-length window of levels for a scrolling meter. Each value the attached stream
 * emits drops the oldest level, appends the new one and emits changed(). setStream swaps the
 * single connection, and getBarColor blends two colours.
 */
#include "app/ui/widgets/amplitude_visualizer_state.h"

#include "app/audio/level_stream.h"

#include <algorithm>

AmplitudeVisualizerState::AmplitudeVisualizerState(int barCount, QObject *parent)
    : QObject(parent), m_levels(barCount, 0.0)
{
}

AmplitudeVisualizerState::~AmplitudeVisualizerState()
{
    disconnect(m_subscription);
}

void AmplitudeVisualizerState::setStream(LevelStream *stream)
{
    // Nothing changes only when both the pointer and whether there is one match the current
    // source.
    if (m_hasStream == (stream != nullptr) && m_stream == stream)
        return;
    disconnect(m_subscription);
    m_stream = stream;
    m_hasStream = stream != nullptr;
    subscribe();
}

void AmplitudeVisualizerState::subscribe()
{
    // Without a stream the meter goes flat at once. With a stream, nothing is emitted until its
    // first value.
    if (!m_stream) {
        std::fill(m_levels.begin(), m_levels.end(), 0.0);
        emit changed();
        return;
    }
    m_subscription = connect(m_stream, &LevelStream::value, this, &AmplitudeVisualizerState::append);
}

void AmplitudeVisualizerState::append(double level)
{
    if (m_levels.isEmpty())
        return;
    m_levels.removeFirst();
    m_levels.append(level);
    emit changed();
}

QColor AmplitudeVisualizerState::getBarColor(double t)
{
    static const QColor low = QColor::fromRgba(0xFFA1ECF5);
    static const QColor high = QColor::fromRgba(0xFFE573FF);
    // Linear per channel, then rounded: a=100, b=200 and t=0.25 give 125.
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(low.red(), high.red()), mix(low.green(), high.green()), mix(low.blue(), high.blue()),
                  mix(low.alpha(), high.alpha()));
}
