#pragma once

#include <array>

// The idle "voice" sign's bars: each pulses between 30 % and 100 % of its
// maximum height, 1 s up and 1 s down, eased at both ends; the second and
// third start 200 ms and 400 ms after the first.
struct WaveAnimationState
{
    struct Bar
    {
        double maxHeight;
        int startDelayMs;
    };
    static constexpr std::array<Bar, 3> bars{{{40, 0}, {60, 200}, {30, 400}}};
    static constexpr int durationMs = 1000;

    // The bar's relative height (0.3..1.0) `elapsedMs` after the first frame.
    static double value(int bar, double elapsedMs);
    static double height(int bar, double elapsedMs) { return bars[bar].maxHeight * value(bar, elapsedMs); }
};
