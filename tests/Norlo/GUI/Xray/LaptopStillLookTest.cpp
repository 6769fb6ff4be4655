/*
 * Ties the compact "look" of a laptop scene to the pixels it stands for, so that a kept picture
 * can replace a new drawing without a visible change. Scenes go two ways: through look, whose
 * results are compared with == or the more tolerant looksAlike, and through stillOf, which paints
 * them for a pixel comparison. Equal looks may differ by one level in the picture, alike looks by
 * heatLevelsUnseen, and a real change must fail both comparisons.
 */
#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "support/ImageDifference.h"

namespace norlo {
namespace {

LaptopScene sceneAt(double celsius) {
    LaptopScene s;
    s.fanCount = 2;
    s.temperature = celsius;
    return s;
}

// Paints five layers in a fixed order, since a later layer covers an earlier one. A new QImage
// holds undefined pixels, so without the transparent fill two stills of the same scene could
// differ where nothing is painted.
QImage stillOf(const LaptopScene& s) {
    QImage image(500, 315, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Drawing units are twice the image's pixels: 500 by 315 pixels show 1000 by 630 units.
    p.scale(0.5, 0.5);
    LaptopDrawing::drawChassis(p, s);
    LaptopDrawing::drawHeatPipe(p, s);
    LaptopDrawing::drawHeatsinks(p, s);
    LaptopDrawing::drawBoard(p, s);
    LaptopDrawing::drawFanHousings(p, s);
    return image;
}

TEST(LaptopStillLookTest, SmallStepsOfTheTemperatureKeepTheLookAndThePicture) {
    // The displayed temperature moves in small steps; most do not change what is drawn.
    const LaptopScene first = sceneAt(62.01);
    int same = 0;
    // A step may change the look, as a heat colour can cross a rounding border; the pictures are
    // compared just for the steps that leave it equal.
    for (const double step : {0.001, 0.002, 0.004, 0.008}) {
        const LaptopScene next = sceneAt(62.01 + step);
        if (LaptopDrawing::look(next) == LaptopDrawing::look(first)) {
            ++same;
            EXPECT_LE(test::largestDifference(stillOf(first), stillOf(next)), 1) << step;
        }
    }
    // Without this the test would pass having compared no pictures, if every step changed the
    // look.
    EXPECT_GT(same, 0);
}

TEST(LaptopStillLookTest, WhatIsDrawnDifferentlyChangesTheLook) {
    const LaptopDrawing::Look base = LaptopDrawing::look(sceneAt(62.01));
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas below convert to it only as long as they capture
        // nothing.
        void (*change)(LaptopScene&);
    };
    const Case cases[] = {
        {"a printed tenth", [](LaptopScene& s) { s.temperature = 62.11; }},
        {"past the die label's threshold", [](LaptopScene& s) { s.temperature = 70.5; }},
        {"the unit", [](LaptopScene& s) { s.unit = TemperatureUnit::fahrenheit; }},
        {"the printing", [](LaptopScene& s) { s.ink = &XrayInk::light(); }},
        {"the fan count", [](LaptopScene& s) { s.fanCount = 1; }},
        {"a hover step", [](LaptopScene& s) { s.hover[1] = 0.4; }},
        {"the focus", [](LaptopScene& s) { s.focused = 0; }},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case keeps the changes from adding up, so a failure points at the
        // one named.
        LaptopScene s = sceneAt(62.01);
        c.change(s);
        EXPECT_FALSE(LaptopDrawing::look(s) == base) << c.name;
        EXPECT_FALSE(LaptopDrawing::looksAlike(base, LaptopDrawing::look(s))) << c.name;
    }
}

TEST(LaptopStillLookTest, AGlideWithinAPrintedTenthLooksAlike) {
    // Between two printed tenths the heat colours move a level or so: the picture drawn at the start
    // still shows the whole glide.
    const LaptopScene first = sceneAt(62.01);
    int differentLooks = 0;
    for (double t = 62.01; t < 62.05; t += 0.005) {
        const LaptopScene next = sceneAt(t);
        differentLooks += LaptopDrawing::look(next) == LaptopDrawing::look(first) ? 0 : 1;
        EXPECT_TRUE(LaptopDrawing::looksAlike(LaptopDrawing::look(first), LaptopDrawing::look(next))) << t;
        EXPECT_LE(test::largestDifference(stillOf(first), stillOf(next)), LaptopDrawing::heatLevelsUnseen)
            << t;
    }
    // At least one step must differ under ==, or the glide would show nothing that plain equality
    // doesn't.
    EXPECT_GT(differentLooks, 0);

    // Past the levels no eye tells apart, a colour or a glow's opacity is drawn again.
    const LaptopDrawing::Look base = LaptopDrawing::look(first);
    const int past = LaptopDrawing::heatLevelsUnseen + 1;
    for (std::size_t i = 0; i < base.colours.size(); ++i) {
        const QRgb c = base.colours[i];
        // Moves towards the far end of the range, so the result stays within 0 to 255: with a past
        // of 3, 254 becomes 251 and 1 becomes 4.
        auto away = [&](int channel) { return channel > 127 ? channel - past : channel + past; };
        for (const QRgb moved : {qRgba(away(qRed(c)), qGreen(c), qBlue(c), qAlpha(c)),
                                 qRgba(qRed(c), qGreen(c), away(qBlue(c)), qAlpha(c)),
                                 qRgba(qRed(c), qGreen(c), qBlue(c), away(qAlpha(c)))}) {
            LaptopDrawing::Look look = base;
            look.colours[i] = moved;
            EXPECT_FALSE(LaptopDrawing::looksAlike(base, look)) << "colour " << i;
        }
    }
    for (std::size_t i = 0; i < base.opacities.size(); ++i) {
        LaptopDrawing::Look look = base;
        look.opacities[i] += past;
        EXPECT_FALSE(LaptopDrawing::looksAlike(base, look)) << "opacity " << i;
        // One level back is a distance of exactly heatLevelsUnseen, which still counts as alike:
        // the limit is inclusive.
        look.opacities[i] -= 1;
        EXPECT_TRUE(LaptopDrawing::looksAlike(base, look)) << "opacity " << i;
    }
}

} // namespace
} // namespace norlo
