/*
 * Tests the amplitude bars. AmplitudeVisualizerState keeps a rolling list of levels fed by a
 * LevelStream, AmplitudePainter turns those levels into bar rectangles and colours for a given
 * size, and the AmplitudeVisualizer widget paints them. The tests check the bar geometry, the
 * scrolling of levels, what happens when a stream closes or is replaced, and the colour ramp.
 */
#include "app/audio/level_stream.h"
#include "app/ui/widgets/amplitude_painter.h"
#include "app/ui/widgets/amplitude_visualizer.h"
#include "app/ui/widgets/amplitude_visualizer_state.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(AmplitudeVisualizer, WithoutAStreamShows90FlatCyanBars)
{
    AmplitudeVisualizerState state;
    state.setStream(nullptr);
    const auto bars = AmplitudePainter{state.levels()}.bars(QSizeF(500, 100));
    ASSERT_EQ(bars.size(), 90);
    // Centred as a group: 90 bars of 3 with spacing 2 take 450 of the 500.
    EXPECT_DOUBLE_EQ(bars.first().rect.left(), 25.0);
    EXPECT_DOUBLE_EQ(bars.last().rect.left(), 25.0 + 89 * 5);
    for (const auto &bar : bars) {
        // A zero level still draws a bar 2 pixels high, centred vertically: top 49 in a height of
        // 100.
        EXPECT_DOUBLE_EQ(bar.rect.height(), 2.0);
        EXPECT_DOUBLE_EQ(bar.rect.top(), 49.0);
        EXPECT_EQ(bar.top, QColor(0xA1, 0xEC, 0xF5));
    }
}

TEST(AmplitudeVisualizer, ScrollsNewLevelsInFromTheRight)
{
    AmplitudeVisualizerState state;
    LevelStream stream;
    state.setStream(&stream);
    stream.add(1.0);
    auto bars = AmplitudePainter{state.levels()}.bars(QSizeF(450, 100));
    // A full level gives a bar 80 of the 100 pixels high, centred, so its top is at 10.
    EXPECT_DOUBLE_EQ(bars.last().rect.height(), 80.0);
    EXPECT_DOUBLE_EQ(bars.last().rect.top(), 10.0);
    EXPECT_EQ(bars.last().top, QColor(0xE5, 0x73, 0xFF));
    // The bar's top colour follows the level, while its bottom colour is the ramp's value at 0.3.
    EXPECT_EQ(bars.last().bottom, AmplitudeVisualizerState::getBarColor(0.3));

    for (int i = 0; i < 89; ++i)
        stream.add(0.5);
    // The list holds 90 levels: after 90 additions the first one is at the front, and the 91st
    // pushes it out.
    EXPECT_DOUBLE_EQ(state.levels().first(), 1.0);
    stream.add(0.5);
    EXPECT_DOUBLE_EQ(state.levels().first(), 0.5);
}

TEST(AmplitudeVisualizer, KeepsLevelsWhenAStreamEndsAndFallsFlatWithoutOne)
{
    AmplitudeVisualizerState state;
    auto stream = std::make_unique<LevelStream>();
    state.setStream(stream.get());
    stream->add(0.7);
    stream->close();
    // Levels added after close are ignored, so the last level stays 0.7.
    stream->add(0.9);
    EXPECT_DOUBLE_EQ(state.levels().last(), 0.7);
    // The same stream again changes nothing; none flattens the bars.
    state.setStream(stream.get());
    EXPECT_DOUBLE_EQ(state.levels().last(), 0.7);
    state.setStream(nullptr);
    EXPECT_DOUBLE_EQ(state.levels().last(), 0.0);
}

TEST(AmplitudeVisualizer, ColoursBetweenCyanAndViolet)
{
    EXPECT_EQ(AmplitudeVisualizerState::getBarColor(0.0), QColor(0xA1, 0xEC, 0xF5));
    EXPECT_EQ(AmplitudeVisualizerState::getBarColor(1.0), QColor(0xE5, 0x73, 0xFF));
    // Each channel is interpolated linearly: halfway, red is (0xA1 + 0xE5) / 2 = 0xC3 and green is
    // (0xEC + 0x73) / 2 = 175.5, rounded to 0xB0.
    EXPECT_EQ(AmplitudeVisualizerState::getBarColor(0.5), QColor(0xC3, 0xB0, 0xFA));
}

TEST(AmplitudeVisualizer, PaintsAVioletBarForALoudLevel)
{
    AmplitudeVisualizer widget;
    widget.resize(450, 100);
    LevelStream stream;
    widget.setStream(&stream);
    stream.add(1.0);
    QImage image(450, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    // Near the top of the rightmost bar the colour is (close to) violet.
    const QColor top = image.pixelColor(445, 12);
    EXPECT_GT(top.red(), 0xD0);
    EXPECT_LT(top.green(), 0x90);
    // At a width of 450 the rightmost bar starts at x 445 and its top is at 10, so y 5 lies above
    // it and stays transparent.
    EXPECT_EQ(image.pixelColor(445, 5).alpha(), 0);
}
