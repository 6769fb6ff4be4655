#include <cmath>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/LaptopStillLayers.h"
#include "support/ImageDifference.h"
#include "support/LanguageGuard.h"

namespace norlo {
namespace {

using Canvas = LaptopStillLayers::Canvas;

// The overview's size at one and two pixels a point, and a view zoomed onto the left seat at a ratio
// between whole pixels (parts of the drawing out of the view).
const Canvas canvases[] = {
    {QSize(1000, 630), 1, QPointF(0, 0), 1},
    {QSize(560, 353), 2, QPointF(0, 0), 0.56},
    {QSize(900, 567), 1.25, QPointF(-270, -120), 0.9 * 2.2},
};

LaptopScene sceneOf(int fans, double celsius, bool light) {
    LaptopScene s;
    s.fanCount = fans;
    s.temperature = celsius;
    s.ink = &XrayInk::of(light);
    return s;
}

// Parts of the drawing alone, drawn as the view draws them, over a clear picture.
template <typename Draw> QImage partsAlone(const Canvas& c, Draw draw) {
    QImage image(c.pixels(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setClipRect(QRectF(QPointF(0, 0), QSizeF(c.size)));
    p.translate(c.shift);
    p.scale(c.scale, c.scale);
    draw(p);
    return image;
}

// The pixels that are not clear and lie in none of `areas`.
int paintedOutside(const QImage& image, const std::vector<QRect>& areas) {
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool inside =
                std::any_of(areas.begin(), areas.end(), [&](const QRect& r) { return r.contains(x, y); });
            outside += qAlpha(row[x]) != 0 && !inside ? 1 : 0;
        }
    }
    return outside;
}

// The whole still drawing of `s`, its parts one over the other.
QImage drawnStraight(const Canvas& c, const LaptopScene& s) {
    return partsAlone(c, [&](QPainter& p) {
        LaptopDrawing::drawChassis(p, s);
        LaptopDrawing::drawHeatPipe(p, s);
        LaptopDrawing::drawHeatsinks(p, s);
        LaptopDrawing::drawBoard(p, s);
        LaptopDrawing::drawFanHousings(p, s);
        LaptopDrawing::drawFanBlades(p, s, AirflowFrame{});
        LaptopDrawing::drawFanForeground(p, s);
    });
}

TEST(LaptopStillLayersTest, TheHeatsAndTheSeatsPartsPaintOnlyInTheirAreas) {
    for (const Canvas& c : canvases) {
        for (const int fans : {0, 1, 2}) {
            for (const bool light : {false, true}) {
                // A cool and a hot die (the die's label changes colour, the glows grow), in °F: the
                // longest figures.
                for (const double celsius : {31.0, 104.0}) {
                    LaptopScene s = sceneOf(fans, celsius, light);
                    s.unit = TemperatureUnit::fahrenheit;
                    const QImage heat = partsAlone(c, [&](QPainter& p) {
                        LaptopDrawing::drawHeatsinks(p, s);
                        LaptopDrawing::drawBoard(p, s);
                    });
                    EXPECT_EQ(paintedOutside(heat, LaptopStillLayers::heatPixels(c, fans)), 0)
                        << c.dpr << " " << fans << " fans " << light << " " << celsius;
                }
                // Both housings glowing, the wider glow of a focused one.
                for (const std::optional<int> focused : {std::optional<int>(), std::optional<int>(1)}) {
                    LaptopScene s = sceneOf(fans, 60, light);
                    s.hover = {1, 1};
                    s.focused = focused;
                    const QImage seats = partsAlone(c, [&](QPainter& p) {
                        LaptopDrawing::drawFanHousings(p, s);
                        LaptopDrawing::drawFanBlades(p, s, AirflowFrame{});
                        LaptopDrawing::drawFanForeground(p, s);
                    });
                    EXPECT_EQ(paintedOutside(seats, LaptopStillLayers::seatPixels(c, fans)), 0)
                        << c.dpr << " " << fans << " fans " << light << " focused " << focused.has_value();
                }
            }
        }
    }
}

TEST(LaptopStillLayersTest, APictureChangedInPartsIsTheOneDrawnAfresh) {
    for (const Canvas& c : canvases) {
        for (const bool light : {false, true}) {
            LaptopStillLayers kept;
            LaptopScene s = sceneOf(2, 52.3, light);
            const QFont font;
            const QRect all(QPoint(0, 0), c.size);
            EXPECT_EQ(kept.render(c, s, true, font), std::vector<QRect>{all});
            EXPECT_TRUE(kept.render(c, s, true, font).empty()) << "nothing changed";

            struct Step {
                const char* name;
                void (*change)(LaptopScene&);
                bool whole;
            };
            const Step steps[] = {
                {"a new temperature", [](LaptopScene& s) { s.temperature = 81.7; }, false},
                {"a hovered housing", [](LaptopScene& s) { s.hover[1] = 0.6; }, false},
                {"a focused one", [](LaptopScene& s) { s.focused = 0; }, false},
                {"another unit", [](LaptopScene& s) { s.unit = TemperatureUnit::fahrenheit; }, true},
                {"back to a cool die", [](LaptopScene& s) { s.temperature = 38.2; }, false},
            };
            for (const Step& step : steps) {
                const LaptopScene before = s;
                EXPECT_TRUE(kept.upToDate(c, before, true)) << step.name;
                step.change(s);
                const std::vector<QRect> announced = kept.changes(c, s, true);
                const std::vector<QRect> changed = kept.render(c, s, true, font);
                EXPECT_EQ(announced, changed) << step.name;
                EXPECT_FALSE(kept.upToDate(c, before, true)) << "the scene before " << step.name;
                // Between whole pixels a point, all of it.
                EXPECT_EQ(changed == std::vector<QRect>{all}, step.whole || c.dpr != std::round(c.dpr))
                    << step.name;
                EXPECT_FALSE(changed.empty()) << step.name;

                LaptopStillLayers fresh;
                fresh.render(c, s, true, font);
                EXPECT_EQ(test::largestDifference(kept.image(), fresh.image()), 0)
                    << step.name << " " << c.dpr;
                // As the parts drawn one over the other in one picture.
                const QImage straight = drawnStraight(c, s);
                EXPECT_EQ(test::largestDifference(kept.image(), straight), 0) << step.name << " " << c.dpr;
            }
            // The same scene in another language's numbers ("52,3 °C") is not the picture drawn.
            {
                const test::LanguageGuard german("de");
                EXPECT_FALSE(kept.upToDate(c, s, true)) << "decimal comma";
            }
            EXPECT_TRUE(kept.upToDate(c, s, true));
            // With its parts let go the picture still shows the scene; its next change draws all of it.
            kept.dropParts();
            EXPECT_TRUE(kept.upToDate(c, s, true)) << "parts let go";
            s.temperature = 64.5;
            EXPECT_FALSE(kept.upToDate(c, s, true));
            EXPECT_EQ(kept.render(c, s, true, font), std::vector<QRect>{all}) << "parts let go";
        }
    }
}

int areaOf(const std::vector<QRect>& rects);

TEST(LaptopStillLayersTest, AHeatsinksFigureIsPlacedWhereItIsThoughTheOtherPrintedItsText) {
    const Canvas& c = canvases[0];
    LaptopStillLayers kept;
    // The left heatsink prints "72.0°C" at 60 °C, the right one at 61.6 °C.
    LaptopScene s = sceneOf(2, 60, false);
    const QFont font;
    kept.render(c, s, true, font);
    s.temperature = 61.6;
    kept.render(c, s, true, font);
    // A tenth more changes the figures alone, each within its place.
    s.temperature = 61.7;
    const std::vector<QRect> changed = kept.render(c, s, true, font);
    QRegion heat;
    for (const QRect& r : LaptopStillLayers::heatPixels(c, 2)) {
        heat |= r;
    }
    EXPECT_LT(areaOf(changed) * 8, areaOf({heat.begin(), heat.end()}));
    EXPECT_EQ(test::largestDifference(kept.image(), drawnStraight(c, *kept.shown())), 0);
}

TEST(LaptopStillLayersTest, AStepOfTheDieKeepsTheCoolPartsColoursAndPrintsTheirFigures) {
    for (const Canvas& c : canvases) {
        for (const bool light : {false, true}) {
            LaptopStillLayers kept;
            LaptopScene s = sceneOf(2, 60, light);
            const QFont font;
            kept.render(c, s, true, font);
            // Six degrees move the die's colours far, the SSD's and the battery's a level or two.
            s.temperature = 66;
            const std::vector<QRect> changed = kept.render(c, s, true, font);
            ASSERT_TRUE(kept.shown().has_value());
            const LaptopScene shown = *kept.shown();
            EXPECT_TRUE(LaptopDrawing::looksAlike(LaptopDrawing::look(shown), LaptopDrawing::look(s)))
                << c.dpr;
            EXPECT_EQ(test::largestDifference(kept.image(), drawnStraight(c, shown)), 0) << c.dpr << light;
            if (c.dpr != std::round(c.dpr)) {
                continue; // all of it is drawn again
            }
            EXPECT_EQ(shown.coolPartsTemperature(), 60) << c.dpr;
            EXPECT_EQ(shown.printedTemperature(), 66) << c.dpr;
            // Only the battery's figure of its area is drawn again.
            QRegion inPoints;
            for (const QRect& r : changed) {
                inPoints |= r;
            }
            const QRect battery = LaptopStillLayers::heatPixels(c, 2).back();
            const QRectF batteryPoints(QPointF(battery.topLeft()) / c.dpr, QSizeF(battery.size()) / c.dpr);
            const QRegion inBattery = inPoints & batteryPoints.toAlignedRect();
            EXPECT_LT(areaOf({inBattery.begin(), inBattery.end()}) * 4,
                      areaOf({batteryPoints.toAlignedRect()}))
                << c.dpr;
        }
    }
}

int areaOf(const std::vector<QRect>& rects) {
    int area = 0;
    for (const QRect& r : rects) {
        area += r.width() * r.height();
    }
    return area;
}

TEST(LaptopStillLayersTest, AGlideRedrawsTheFiguresAloneOverTheColoursShown) {
    struct Case {
        Canvas canvas;
        bool light;
        TemperatureUnit unit;
    };
    const Case cases[] = {
        {canvases[0], false, TemperatureUnit::celsius},
        {canvases[1], true, TemperatureUnit::fahrenheit},
        {canvases[2], false, TemperatureUnit::fahrenheit},
    };
    for (const Case& k : cases) {
        const Canvas& c = k.canvas;
        LaptopStillLayers kept;
        LaptopScene s = sceneOf(2, 98.6, k.light);
        s.unit = k.unit;
        // The right housing focused: its glow reaches over the SSD's figure.
        s.hover = {0.5, 1};
        s.focused = 1;
        const QFont font;
        kept.render(c, s, true, font);
        QRegion heat;
        for (const QRect& r : LaptopStillLayers::heatPixels(c, 2)) {
            heat |= r;
        }
        const double heatArea = areaOf({heat.begin(), heat.end()}) / (c.dpr * c.dpr); // in points
        // The battery's colour hardly moves with the die's: its area is not drawn again with the heat's (its
        // figure's place aside) while the figures fit their places, up to 100 °C.
        const double batteryArea = areaOf({LaptopStillLayers::heatPixels(c, 2).back()}) / (c.dpr * c.dpr);
        int withBattery = 0;
        int alone = 0;
        int redraws = 0;
        // Across the ramp's steep stretch, and past 100 °C where the die's figure grows a digit.
        for (double t = 98.6; t < 100.6; t += 0.07) {
            s.temperature = t;
            const std::vector<QRect> announced = kept.changes(c, s, true);
            const std::vector<QRect> changed = kept.render(c, s, true, font);
            EXPECT_EQ(announced, changed) << t;
            EXPECT_TRUE(kept.upToDate(c, s, true)) << t;
            ASSERT_TRUE(kept.shown().has_value());
            if (changed.empty()) {
                continue;
            }
            ++redraws;
            alone += areaOf(changed) * 8 < heatArea ? 1 : 0;
            withBattery += t < 100 && areaOf(changed) > heatArea - batteryArea / 2 ? 1 : 0;
            // The picture shows the scene's figures, its colours at most two levels off.
            const LaptopScene shown = *kept.shown();
            EXPECT_TRUE(LaptopDrawing::looksAlike(LaptopDrawing::look(shown), LaptopDrawing::look(s))) << t;
            EXPECT_EQ(test::largestDifference(kept.image(), drawnStraight(c, shown)), 0) << t << " " << c.dpr;
        }
        EXPECT_GT(redraws, 10);
        // At a whole pixel ratio most redraws are the figures' alone, a small part of the heat's.
        if (c.dpr == std::round(c.dpr)) {
            EXPECT_GT(alone * 2, redraws) << c.dpr;
            EXPECT_LE(withBattery, 0) << c.dpr;
        } else {
            EXPECT_EQ(alone, 0);
        }
    }
}

} // namespace
} // namespace norlo
