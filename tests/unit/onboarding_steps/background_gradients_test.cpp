/*
 * Renders the onboarding and welcome pages and samples their background near the top-left and
 * bottom-left corners. The onboarding page must fade from the theme's surface colour down to its
 * primary container colour, and the welcome page the other way. near allows a difference of 4 per
 * channel, because the samples sit two pixels in from each end of the gradient.
 */
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/ui/theme.h"
#include "app/welcome/welcome_page.h"
#include "fakes/fake_host_window_channels.h"
#include "fakes/fake_window_control.h"
#include "support/temp_preferences.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Near enough for a gradient sampled two pixels in from its ends.
bool near(QColor seen, QColor expected)
{
    return std::abs(seen.red() - expected.red()) <= 4 && std::abs(seen.green() - expected.green()) <= 4
        && std::abs(seen.blue() - expected.blue()) <= 4;
}

// The page's own background at its top-left and bottom-left corners, outside
// any card.
std::pair<QColor, QColor> cornerColours(QWidget &page, QSize size)
{
    page.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    // Black under the page shows through wherever the page does not paint its background.
    image.fill(Qt::black);
    page.render(&image);
    // Samples at x 2, two pixels in from the top and bottom edges.
    return {image.pixelColor(2, 2), image.pixelColor(2, size.height() - 3)};
}

TEST(BackgroundGradients, OnboardingFadesDownToTheContainerAndWelcomeFadesDownFromIt)
{
    testsupport::TempPreferences prefs;
    fakes::FakeHostWindowChannels host;
    fakes::FakeWindowControl window;
    const ColorScheme &c = mloTheme().colors;
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> make;
        QSize size;
        QColor top;
        QColor bottom;
    };
    const Case cases[] = {
        {"onboarding",
         [&] {
             return std::make_unique<OnboardingPage>(new OnboardingPageState(
                 [] {}, &window, false, []() -> QCoro::Task<bool> { co_return false; }));
         },
         {1300, 750}, c.surface, c.primaryContainer},
        {"welcome",
         [] {
             return std::make_unique<WelcomePage>(
                 [](QString, platform::Value) -> QCoro::Task<platform::Value> { co_return true; });
         },
         {600, 500}, c.primaryContainer, c.surface},
    };
    // If the two theme colours were this close, the checks below could not tell the two directions
    // apart.
    ASSERT_FALSE(near(c.surface, c.primaryContainer));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const std::unique_ptr<QWidget> page = test.make();
        const auto [top, bottom] = cornerColours(*page, test.size);
        EXPECT_TRUE(near(top, test.top)) << top.name().toStdString() << " at the top";
        EXPECT_TRUE(near(bottom, test.bottom)) << bottom.name().toStdString() << " at the bottom";
    }
}

}
