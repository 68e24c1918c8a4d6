/*
 * Tests the wave widgets. It covers the staggered pulse of WaveAnimationState, rendering of
 * WaveAnimation, and how WaveAudioVisualizerState moves bar heights toward a bell shape scaled by
 * the input level. It also covers the rectangles and gradient colours that WaveVisualizerPainter
 * lays out for a canvas. The state classes and the painter are exercised without showing a window,
 * and the painter gets bar heights plus a gap and returns one bar per height.
 */
#include "app/ui/widgets/wave_animation.h"
#include "app/ui/widgets/wave_animation_state.h"
#include "app/ui/widgets/wave_audio_visualizer.h"
#include "app/ui/widgets/wave_audio_visualizer_state.h"
#include "app/ui/widgets/wave_visualizer_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Each frame closes 80% of the remaining distance, so after 40 frames the residue is 0.2^40 of the
// start gap, far below the 1e-9 tolerances used.
WaveAudioVisualizerState settledAt(double level)
{
    WaveAudioVisualizerState state;
    state.setLevel(level);
    for (int frame = 0; frame < 40; ++frame)
        state.updateBarHeights();
    return state;
}

TEST(WaveAnimation, BarsPulseBetweenThirtyAndHundredPercentWithStaggeredStarts)
{
    // Bar 0 runs 0.3 at 0 ms, 1.0 at 1000 ms, 0.3 at 2000 ms and 1.0 again at 3000 ms, a 2000 ms
    // cycle. Bars 1 and 2 reach their peaks later, at 1200 ms and 1400 ms.
    const struct
    {
        int bar;
        double elapsedMs;
        double value;
    } cases[] = {
        {0, 0, 0.3},    {0, 500, 0.65}, {0, 1000, 1.0}, {0, 1500, 0.65}, {0, 2000, 0.3}, {0, 3000, 1.0},
        {1, 150, 0.3},  {1, 1200, 1.0}, {1, 2200, 0.3}, {2, 399, 0.3},   {2, 1400, 1.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(WaveAnimationState::value(c.bar, c.elapsedMs), c.value, 1e-6) << c.bar << " at " << c.elapsedMs;
    // Eased: slow at both ends.
    EXPECT_LT(WaveAnimationState::value(0, 100) - 0.3, 0.7 * 0.1);
    EXPECT_DOUBLE_EQ(WaveAnimationState::height(1, 1200), 60);
    EXPECT_DOUBLE_EQ(WaveAnimationState::height(2, 0), 9);
}

TEST(WaveAnimation, DrawsAndGoesAwayWithoutError)
{
    auto *wave = new WaveAnimation;
    wave->resize(wave->sizeHint());
    QImage image(wave->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    wave->render(&image);
    EXPECT_EQ(wave->sizeHint(), QSize(25, 64));
    // Pixel (2, 32) lies in the middle row of the 25x64 widget and must have been painted.
    EXPECT_NE(image.pixelColor(2, 32).alpha(), 0);
    delete wave;
}

TEST(WaveAudioVisualizer, BarsSettleOnABellOfTheLevel)
{
    // At level 0, every bar settles on the 0.05 floor.
    const WaveAudioVisualizerState silent = settledAt(0);
    for (double height : silent.barHeights())
        EXPECT_NEAR(height, 0.05, 1e-9);

    // At level 1 there are 35 bars. The two edge bars stay at 0.05 and centre bar 17 reaches 0.95,
    // so a height is 0.05 plus 0.9 times the level times a bell weight, e.g. about 0.1987 for bar
    // 5.
    const WaveAudioVisualizerState loud = settledAt(1);
    ASSERT_EQ(loud.barHeights().size(), 35);
    EXPECT_NEAR(loud.barHeights()[0], 0.05, 1e-9);
    EXPECT_NEAR(loud.barHeights()[34], 0.05, 1e-9);
    EXPECT_NEAR(loud.barHeights()[17], 0.95, 1e-9);
    EXPECT_NEAR(loud.barHeights()[5], 0.05 + 0.9 * 0.1987, 1e-4);
}

TEST(WaveAudioVisualizer, EachFrameClosesEightyPercentOfTheDistance)
{
    WaveAudioVisualizerState state;
    // Before any level is set, all 35 bars start at 0.1.
    EXPECT_EQ(state.barHeights(), QList<double>(35, 0.1));
    state.setLevel(1);
    const double target = 0.95;
    const double start = 0.1;
    // After n frames the covered fraction is 1 - 0.2^n: 0.8, 0.96 and 0.992 for n = 1, 2 and 3.
    for (double covered : {0.8, 0.96, 0.992}) {
        state.updateBarHeights();
        EXPECT_NEAR(state.barHeights()[17], start + (target - start) * covered, 1e-9);
    }
}

TEST(WaveVisualizerPainter, SpreadsBarsOverTheCanvasAndNeverBelowTwo)
{
    // With 35 bars and 34 gaps of 4 on a width of 318, each bar is (318 - 136) / 35 = 5.2 wide, so
    // bar 1 starts at 9.2. A bar is height times 0.8 times 148 tall, e.g. 0.95 gives 112.48, and
    // it is centred on y = 74.
    const QSizeF canvas(318, 148);
    const WaveAudioVisualizerState loud = settledAt(1);
    const QList<AmplitudePainter::Bar> bars = WaveVisualizerPainter{loud.barHeights(), 4}.bars(canvas);
    ASSERT_EQ(bars.size(), 35);
    EXPECT_NEAR(bars[0].rect.left(), 0, 1e-9);
    EXPECT_NEAR(bars[0].rect.width(), 5.2, 1e-9);
    EXPECT_NEAR(bars[1].rect.left(), 9.2, 1e-9);
    EXPECT_NEAR(bars[34].rect.right(), 318, 1e-9);
    EXPECT_NEAR(bars[0].rect.height(), 5.92, 1e-9);
    EXPECT_NEAR(bars[17].rect.height(), 112.48, 1e-9);
    EXPECT_NEAR(bars[5].rect.height(), 27.09, 0.01);
    EXPECT_NEAR(bars[17].rect.center().y(), 74, 1e-9);
    // The gradient top uses the colour for the bar's height and the bottom uses the colour for 30%
    // of it.
    EXPECT_EQ(bars[17].top, WaveAudioVisualizerState::getBarColor(0.95));
    EXPECT_EQ(bars[17].bottom, WaveAudioVisualizerState::getBarColor(0.95 * 0.3));

    // Near-zero heights are clamped to a 2-pixel minimum, and an empty height list yields no bars.
    const QList<AmplitudePainter::Bar> tiny = WaveVisualizerPainter{{0.0, 0.001}, 4}.bars(canvas);
    for (const AmplitudePainter::Bar &bar : tiny)
        EXPECT_DOUBLE_EQ(bar.rect.height(), 2);
    EXPECT_TRUE((WaveVisualizerPainter{{}, 4}.bars(canvas).isEmpty()));
}

TEST(WaveVisualizerPainter, BarColourRunsFromCyanToViolet)
{
    // Colour at 0 and at 1 are the two fixed endpoints of the bar gradient.
    EXPECT_EQ(WaveAudioVisualizerState::getBarColor(0), QColor::fromRgba(0xFFA1ECF5));
    EXPECT_EQ(WaveAudioVisualizerState::getBarColor(1), QColor::fromRgba(0xFFE573FF));
}

}
