// The inspected view's grey: each channel mixed towards the pixel's luma and rounded halves away from
// zero, held at the pixel's alpha, in rows of any length (the four-pixel build and its plain tail alike).
#include "Norlo/GUI/Xray/XraySaturation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

namespace norlo {
namespace {

QRgb expected(QRgb c, double s) {
    const double luma = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
    auto mixed = [&](int v) {
        return std::min(static_cast<int>(std::round(luma + (v - luma) * s)), qAlpha(c));
    };
    return qRgba(mixed(qRed(c)), mixed(qGreen(c)), mixed(qBlue(c)), qAlpha(c));
}

TEST(XraySaturationTest, EveryPixelIsMixedTowardsItsLumaAndRoundedHalvesUp) {
    // Premultiplied colours: opaque and translucent, greys, a pure primary each, clear.
    const std::vector<QRgb> colours{
        qRgba(230, 235, 239, 255), qRgba(17, 26, 33, 255),  qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255),
        qRgba(0, 0, 255, 255),     qRgba(90, 30, 12, 128),  qRgba(1, 1, 0, 1),     qRgba(0, 0, 0, 0),
        qRgba(128, 128, 128, 255), qRgba(200, 140, 60, 200)};
    for (const double s : {0.0, 0.5, 0.72, 0.999}) {
        // Rows of one to nine pixels: whole groups of four and every tail.
        for (int width = 1; width <= 9; ++width) {
            SCOPED_TRACE(testing::Message() << "saturation " << s << ", " << width << " pixels a row");
            QImage image(width, static_cast<int>(colours.size()), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < width; ++x) {
                    // Each row one colour shifted along, so every colour meets every place in a group of
                    // four.
                    image.setPixel(x, y, colours[(static_cast<std::size_t>(x + y)) % colours.size()]);
                }
            }
            const QImage before = image.copy();
            desaturate(image, s);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < width; ++x) {
                    ASSERT_EQ(image.pixel(x, y), expected(before.pixel(x, y), s)) << x << ", " << y;
                }
            }
        }
    }
}

TEST(XraySaturationTest, FullSaturationLeavesThePictureAndNoneMakesItGrey) {
    QImage image(5, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(200, 100, 50, 255));
    const QImage before = image.copy();
    desaturate(image, 1);
    EXPECT_EQ(image, before);
    desaturate(image, 1.5);
    EXPECT_EQ(image, before);
    desaturate(image, 0);
    const QRgb grey = image.pixel(4, 0);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    EXPECT_EQ(image.pixel(0, 0), grey);
}

} // namespace
} // namespace norlo
