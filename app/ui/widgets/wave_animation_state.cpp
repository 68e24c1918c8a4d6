/*
 * Turns the time since the first frame into a bar's relative height by running an ease-in-out
 * Bézier curve forward and back, shifted by the bar's start delay.
 */
#include "app/ui/widgets/wave_animation_state.h"

#include <QEasingCurve>
#include <cmath>

namespace {

QEasingCurve easeInOutCubic()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}

double WaveAnimationState::value(int bar, double elapsedMs)
{
    static const QEasingCurve curve = easeInOutCubic();
    // A bar holds at 0.3 until its delay has passed. For example, bar 1 at 1500 ms has run 1.3
    // periods, giving phase 1.3 and progress 0.7 on the way back.
    const double running = std::max(0.0, elapsedMs - bars[bar].startDelayMs) / durationMs;
    // Forward in even seconds, back in odd ones.
    const double phase = std::fmod(running, 2.0);
    const double progress = phase <= 1.0 ? phase : 2.0 - phase;
    return 0.3 + 0.7 * curve.valueForProgress(progress);
}
