/*
 * Checks qrCodeImage by sampling pixels: the image is square, a light border four modules wide
 * surrounds the symbol, finder patterns sit in three corners, and longer text gives a larger code.
 */
#include "app/settings/pages/qr_code.h"

#include <gtest/gtest.h>

namespace {

bool dark(const QImage &image, int moduleX, int moduleY, int moduleSize)
{
    // Samples the centre of a module so that the module's edges do not affect the result.
    return image.pixelColor(moduleX * moduleSize + moduleSize / 2, moduleY * moduleSize + moduleSize / 2) == Qt::black;
}

}

// The three finder squares sit in their corners inside the quiet zone: the
// picture is a QR code a phone can lock on to.
TEST(QrCode, FinderPatternsInThreeCornersAndAQuietZone)
{
    constexpr int module = 4;
    const QImage image = qrCodeImage(QStringLiteral("https://play.google.com/store/apps/details?id=app.murmelo"), module);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), image.height());
    const int modules = image.width() / module;
    // The 4-module quiet zone on each side is removed. QR symbol widths are 17 + 4 × version, so
    // (width − 17) is a multiple of 4; for example, 25 gives version 2.
    const int width = modules - 8;
    EXPECT_EQ((width - 17) % 4, 0) << width;
    // The top-left, top-right and bottom-left finder origins, each shifted by the 4-module quiet
    // zone.
    for (const auto &[originX, originY] : {std::pair{4, 4}, std::pair{4 + width - 7, 4}, std::pair{4, 4 + width - 7}}) {
        // A finder is a dark ring (corner at 0 and at 6), a light ring inside it (at 1) and a dark
        // centre (at 3).
        EXPECT_TRUE(dark(image, originX, originY, module));
        EXPECT_TRUE(dark(image, originX + 6, originY + 6, module));
        EXPECT_FALSE(dark(image, originX + 1, originY + 1, module));
        EXPECT_TRUE(dark(image, originX + 3, originY + 3, module));
    }
    // The top row, the left column and the bottom row must be light; the right column is not
    // checked.
    for (int edge = 0; edge < modules; ++edge) {
        EXPECT_FALSE(dark(image, edge, 0, module));
        EXPECT_FALSE(dark(image, 0, edge, module));
        EXPECT_FALSE(dark(image, edge, modules - 1, module));
    }
}

TEST(QrCode, LongerTextNeedsALargerCode)
{
    const QImage short_ = qrCodeImage(QStringLiteral("a"), 1);
    const QImage long_ = qrCodeImage(QString(300, QLatin1Char('x')), 1);
    // At 1 pixel per module, "a" fits the smallest symbol of 21 modules, plus 8 modules of quiet
    // zone.
    EXPECT_EQ(short_.width(), 21 + 8);
    EXPECT_GT(long_.width(), short_.width());
}
