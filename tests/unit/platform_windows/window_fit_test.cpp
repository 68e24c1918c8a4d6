#include "platform/window_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFit, TheWholeFrameEndsUpInsideTheFreeArea)
{
    const QMargins openbox(1, 22, 1, 1);
    struct Case
    {
        const char *name;
        QRect client;
        QMargins frame;
        QRect area;
        QRect fitted;
    };
    const Case cases[] = {
        {"fits already", {100, 100, 600, 400}, openbox, {0, 0, 1440, 900}, {100, 100, 600, 400}},
        {"first run on 1280 x 800 with a panel", {-10, 13, 1300, 750}, openbox, {0, 0, 1280, 768},
         {1, 22, 1278, 745}},
        {"1366 x 768 with a panel", {33, 9, 1300, 750}, openbox, {0, 0, 1366, 736}, {33, 22, 1300, 713}},
        {"past the right and bottom edges", {900, 600, 600, 400}, openbox, {0, 0, 1280, 800},
         {679, 399, 600, 400}},
        {"on a monitor right of another", {1800, 50, 600, 400}, openbox, {1920, 0, 1440, 900},
         {1921, 50, 600, 400}},
        {"frameless", {-20, -20, 500, 250}, {}, {0, 32, 1280, 768}, {0, 32, 500, 250}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = platform::fitIntoArea(c.client, c.frame, c.area);
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_TRUE(c.area.contains(fitted.marginsAdded(c.frame)));
    }
}

}
