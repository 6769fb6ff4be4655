/*
 * Checks the fan drawing, the case's louvres and the seat's readout plate against worked numbers
 * and painted pixels. The geometry tests call functions that return segments, counts and frames.
 * The painting tests compare two routes: SeatReadoutPlate draws a plate directly, while
 * SeatPlatePicture keeps a drawn plate and blends it into place, so the copy has to match the
 * direct drawing, its parts have to match the whole, and a repeated call may reuse what is kept.
 */
#include "Norlo/GUI/Xray/XrayFan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayCase.h"
#include "support/ImageDifference.h"
#include "support/Numbers.h"

namespace norlo {
namespace {

using Seat = ChassisLayout::Seat;
using Style = ChassisLayout::SeatStyle;
using test::kDeg;

TEST(XrayFanTest, HousingGlowByHighlight) {
    EXPECT_FALSE(XrayFan::glow(0).has_value());
    EXPECT_FALSE(XrayFan::glow(-1).has_value());
    const auto hover = XrayFan::glow(0.4);
    ASSERT_TRUE(hover.has_value());
    // Both samples lie on straight lines in the highlight h: blur 14 + 22h gives 14 + 8.8 = 22.8
    // at 0.4 and 36 at 1; inner opacity 0.2 + 0.14h gives 0.256 and 0.34.
    EXPECT_NEAR(hover->blur, 22.8, 1e-12);
    EXPECT_NEAR(hover->innerOpacity, 0.256, 1e-12);
    const auto focus = XrayFan::glow(1);
    ASSERT_TRUE(focus.has_value());
    EXPECT_NEAR(focus->blur, 36, 1e-12);
    EXPECT_NEAR(focus->innerOpacity, 0.34, 1e-12);
}

TEST(XrayFanTest, CutRotorBladeCountAndAspectFloor) {
    struct Case {
        double radius;
        int blades;
    };
    // The rows fit radius / 7 held between 16 and 40: 175 / 7 = 25, 100 / 7 is about 14 and is
    // raised to 16, 300 / 7 is about 43 and is cut to 40.
    for (const Case k : {Case{175, 25}, Case{100, 16}, Case{300, 40}, Case{1000, 40}, Case{0, 16}}) {
        EXPECT_EQ(XrayFan::cutRotorBladeCount(k.radius), k.blades) << k.radius;
    }
    Seat s{{0, 0}, 100, false, Style::cutRotor, 0, 0};
    // Half height is radius over aspect, with the aspect held at 0.01 or more, so zero cannot
    // divide and a negative value cannot turn the height negative.
    EXPECT_DOUBLE_EQ(XrayFan::halfHeight(s), 100 / 0.01);
    s.aspect = -3;
    EXPECT_DOUBLE_EQ(XrayFan::halfHeight(s), 100 / 0.01);
    s.aspect = 4;
    EXPECT_DOUBLE_EQ(XrayFan::halfHeight(s), 25);
}

TEST(XrayFanTest, DiscBladesAtRestAndTurning) {
    const Seat ccw{{200, 200}, 100, false, Style::disc, 1, 0};
    const auto rest = XrayFan::discBlades(ccw, 0);
    ASSERT_EQ(rest.size(), 18U);
    EXPECT_NEAR(rest[0].a.x(), 244.6, 1e-9);
    EXPECT_NEAR(rest[0].b.x(), 200 + 58.9 * std::cos(15 * kDeg), 1e-9);
    EXPECT_NEAR(rest[0].b.y(), 200 + 58.9 * std::sin(15 * kDeg), 1e-9);
    // A falling phase turns a clockwise seat towards decreasing angles, the other towards increasing.
    const auto turned = XrayFan::discBlades(ccw, -100);
    EXPECT_NEAR(std::atan2(turned[0].a.y() - 200, turned[0].a.x() - 200) / kDeg, 45, 1e-9);
    Seat cw = ccw;
    cw.clockwise = true;
    const auto cwTurned = XrayFan::discBlades(cw, -100);
    EXPECT_NEAR(std::atan2(cwTurned[0].a.y() - 200, cwTurned[0].a.x() - 200) / kDeg, -45, 1e-9);
    // The clockwise seat is mirrored even at rest: the blade's far end lies at -15 degrees, y
    // about 184.8 instead of 215.2.
    EXPECT_NEAR(XrayFan::discBlades(cw, 0)[0].b.y(), 200 - 58.9 * std::sin(15 * kDeg), 1e-9);
}

TEST(XrayFanTest, CutRotorBladesSplitBackAndFront) {
    const Seat s{{500, 300}, 175, false, Style::cutRotor, 4.2, 0};
    const auto blades = XrayFan::cutRotorBlades(s, 0);
    // 25 is the blade count for radius 175; a blade lost between the two lists, or put in both,
    // would upset the sum.
    EXPECT_EQ(blades.back.size() + blades.front.size(), 25U);
    // Blade 0 at angle 0: x = c.x + (r − 20), height (hh − 8)·0.34 each way.
    const double hh = 175 / 4.2;
    ASSERT_FALSE(blades.front.empty());
    // The half height is about 41.67, so blade 0 reaches 11.45 above and below 300, and its first
    // end lies 7 left of x = 655.
    EXPECT_NEAR(blades.front[0].a.x(), 500 + 155 - 7, 1e-9);
    EXPECT_NEAR(blades.front[0].a.y(), 300 - (hh - 8) * 0.34, 1e-9);
    EXPECT_NEAR(blades.front[0].b.y(), 300 + (hh - 8) * 0.34, 1e-9);
    for (const auto& b : blades.back) {
        EXPECT_GT(b.b.y() - b.a.y(), 0);
    }
}

TEST(XrayCaseTest, LouvresAcrossThePlinth) {
    // The body ends at y = 350; the plinth hangs 30 below it, inset 12 at the sides, which gives
    // the 112, 380 and 888 checked at the end.
    const XrayCase::Shell shell{QRectF(100, 50, 800, 300), 20, 30, 12, 8};
    const auto segs = XrayCase::louvreSegments(shell, {200, 240}, 3);
    // Louvres start 4 into the span and step by 10 while at least 4 remains before its end: 234
    // fits in 240, 244 does not. By the same rule 208 is the shortest end that holds one. The last
    // argument is the reach to each side of x, so 204 gives 201 to 207.
    ASSERT_EQ(segs.size(), 4U); // x = 204, 214, 224, 234
    EXPECT_EQ(segs[0].a, QPointF(201, 350 + 0.19 * 30));
    EXPECT_EQ(segs[0].b, QPointF(207, 350 + 0.73 * 30));
    EXPECT_EQ(segs[3].a.x(), 231);
    EXPECT_EQ(XrayCase::louvreSegments(shell, {200, 208}, 3).size(), 1U);
    EXPECT_TRUE(XrayCase::louvreSegments(shell, {200, 207.9}, 3).empty());
    EXPECT_TRUE(XrayCase::louvreSegments(shell, {300, 200}, 3).empty());

    const auto plinth = shell.plinthPath();
    EXPECT_EQ(plinth.elementAt(0), QPointF(112, 350));
    EXPECT_EQ(plinth.boundingRect().bottom(), 380);
    EXPECT_NEAR(plinth.boundingRect().right(), 888, 1e-9);
}

TEST(SeatReadoutPlateTest, FormsBySeatShape) {
    using Kind = SeatReadoutPlate::Kind;
    struct Case {
        double radius;
        double aspect;
        Kind kind;
        double width;
    };
    // Above an aspect of 1.6 the large box is used at both radii tried. At or below it, a radius
    // under 64 gives the small box and a larger one the frameless form, whose width is 0.82 of the
    // radius but at least 76: 64 would give 52.48 and is raised, 112 gives 91.84.
    const Case cases[] = {
        {63, 1, Kind::smallBox, 104},
        {64, 1, Kind::frameless, 2 * std::max(0.41 * 64, 38.0)},
        {112, 1, Kind::frameless, 2 * 0.41 * 112},
        {40, 1.7, Kind::largeBox, 156},
        {276, 5.2, Kind::largeBox, 156},
        {100, 1.6, Kind::frameless, 82},
    };
    for (const auto& k : cases) {
        const Seat s{{0, 0}, k.radius, false, k.aspect > 1.6 ? Style::cutRotor : Style::disc, k.aspect, 0};
        const auto f = SeatReadoutPlate::form(s);
        EXPECT_EQ(f.kind, k.kind) << k.radius << " " << k.aspect;
        EXPECT_NEAR(f.width, k.width, 1e-9) << k.radius << " " << k.aspect;
    }
    const Seat small{{0, 0}, 50, false, Style::disc, 1, 0};
    // The small box is 104 by 34, so scale 2 makes it 208 by 68, centred on the point: 300 - 104 =
    // 196 and 200 - 34 = 166.
    EXPECT_EQ(SeatReadoutPlate::frame(small, 2, {300, 200}), QRectF(196, 166, 208, 68));
}

TEST(SeatReadoutPlateTest, APlateFromItsPictureLooksAsOneDrawnInPlace) {
    // Plates of all three forms at places between device pixels, at two pixel ratios, over a ground.
    const Seat seats[] = {{{0, 0}, 50, false, Style::disc, 1, 0},
                          {{0, 0}, 112, false, Style::disc, 1, 0},
                          {{0, 0}, 276, false, Style::cutRotor, 5.2, 0}};
    const XrayInk& ink = XrayInk::of(false);
    for (const double dpr : {1.0, 2.0}) {
        for (const auto& seat : seats) {
            for (const QPointF centre : {QPointF(150, 90), QPointF(150.37, 90.81)}) {
                SCOPED_TRACE(testing::Message() << dpr << " " << seat.radius << " " << centre.x());
                // The pixel size grows with the ratio, and the ratio is set before painting, so
                // the centres mean the same logical places at 1 and 2.
                QImage direct(QSize(300, 180) * dpr, QImage::Format_ARGB32_Premultiplied);
                direct.setDevicePixelRatio(dpr);
                direct.fill(QColor(30, 44, 52));
                QImage copied = direct.copy();
                {
                    QPainter p(&direct);
                    SeatReadoutPlate::paint(p, centre, seat, 0.83, "Left fan", 2345, ink);
                }
                SeatPlatePicture picture;
                {
                    QPainter p(&copied);
                    picture.paint(p, centre, seat, 0.83, "Left fan", 2345, ink);
                }
                // Going through an 8-bit picture rounds differently from drawing straight onto the
                // ground, so two levels are allowed instead of equality.
                EXPECT_LE(test::largestDifference(direct, copied), 2);
            }
        }
    }
}

TEST(SeatReadoutPlateTest, APlateBlendsItsPaintedPartsAsTheWholePictureWould) {
    // Over a ground of every shade (where a clear pixel blended by mistake would show), in the window's
    // opaque format and with alpha, plates of all three forms between device pixels, at two pixel ratios,
    // whole and cut off by each edge of the target.
    const Seat seats[] = {{{0, 0}, 50, false, Style::disc, 1, 0},
                          {{0, 0}, 112, false, Style::disc, 1, 0},
                          {{0, 0}, 276, false, Style::cutRotor, 5.2, 0}};
    // The last three centres push the plate over the left edge, the top right corner and the
    // bottom edge.
    const QPointF centres[] = {{150, 90}, {150.37, 90.81}, {7.5, 90}, {293.2, 3.4}, {150, 177.9}};
    const XrayInk& ink = XrayInk::of(true);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const double dpr : {1.0, 2.0}) {
            for (const auto& seat : seats) {
                for (const QPointF centre : centres) {
                    SCOPED_TRACE(testing::Message() << format << " " << dpr << " " << seat.radius << " "
                                                    << centre.x() << "," << centre.y());
                    QImage parts(QSize(301, 181) * dpr, format);
                    for (int y = 0; y < parts.height(); ++y) {
                        auto* row = reinterpret_cast<QRgb*>(parts.scanLine(y));
                        for (int x = 0; x < parts.width(); ++x) {
                            // The opaque format expects 255 in its alpha byte; the other gets 128
                            // to 255. Premultiplying suits the second format and changes nothing
                            // at alpha 255.
                            const int a = format == QImage::Format_RGB32 ? 255 : 128 + (x + y) % 128;
                            row[x] = qPremultiply(qRgba((x * 7) % 256, (y * 5) % 256, (x + y) % 256, a));
                        }
                    }
                    parts.setDevicePixelRatio(dpr);
                    QImage whole = parts.copy();
                    SeatPlatePicture picture;
                    {
                        QPainter p(&parts);
                        picture.paint(p, centre, seat, 0.91, "Exhaust", 5678, ink);
                    }
                    const QImage& drawn = picture.picture();
                    ASSERT_FALSE(drawn.isNull());
                    // Outside its parts the picture holds nothing, and the parts leave most of it out.
                    QImage rest = drawn.copy();
                    long long partPixels = 0;
                    for (const QRect& part : picture.parts()) {
                        // This has to hold before the raw row writes below, which check no bounds.
                        ASSERT_TRUE(drawn.rect().contains(part));
                        partPixels += static_cast<long long>(part.width()) * part.height();
                        for (int y = part.top(); y <= part.bottom(); ++y) {
                            std::fill_n(reinterpret_cast<QRgb*>(rest.scanLine(y)) + part.left(), part.width(),
                                        QRgb(0));
                        }
                    }
                    QImage clear(drawn.size(), drawn.format());
                    clear.fill(Qt::transparent);
                    clear.setDevicePixelRatio(drawn.devicePixelRatio());
                    EXPECT_EQ(rest, clear);
                    EXPECT_LT(partPixels, static_cast<long long>(drawn.width()) * drawn.height() / 2);
                    // The whole picture blended where its first pixel lies.
                    QImage blended = whole.copy();
                    {
                        QPainter p(&blended);
                        // placedAt() counts device pixels but the painter takes logical ones,
                        // hence the division; the picture carries its own ratio, so it lands pixel
                        // on pixel.
                        p.drawImage(QPointF(picture.placedAt()) / dpr, drawn);
                    }
                    // Equality is exact here because both routes blend the same picture pixels,
                    // and a clear pixel leaves the ground as it was, so skipping it must change
                    // nothing.
                    EXPECT_EQ(blended, parts);
                }
            }
        }
    }
}

TEST(SeatReadoutPlateTest, APlatePictureIsDrawnAgainOnlyForNewTextScaleOrPhase) {
    const Seat seat{{0, 0}, 112, false, Style::disc, 1, 0};
    const XrayInk& ink = XrayInk::of(true);
    QImage target(400, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter p(&target);
    SeatPlatePicture picture;
    struct Step {
        const char* what;
        QPointF centre;
        double scale;
        double rpm;
        int redraws;
    };
    // One picture lives through all the rows, so the counts add up and the order matters. The
    // target's ratio is 1, so the phase is the centre's fraction: 100.25 to 140.25 keeps .25,
    // while 140.75 changes it.
    const Step steps[] = {
        {"first", {100.25, 80.5}, 1, 1200, 1},
        {"the same again", {100.25, 80.5}, 1, 1200, 1},
        {"a speed that prints the same", {100.25, 80.5}, 1, 1200.3, 1},
        {"moved by whole pixels", {140.25, 60.5}, 1, 1200, 1},
        {"a new speed", {140.25, 60.5}, 1, 1250, 2},
        {"moved within a pixel", {140.75, 60.5}, 1, 1250, 3},
        {"another scale", {140.75, 60.5}, 1.2, 1250, 4},
    };
    for (const auto& s : steps) {
        picture.paint(p, s.centre, seat, s.scale, "Fan", s.rpm, ink);
        EXPECT_EQ(picture.redraws(), s.redraws) << s.what;
    }
}

TEST(SeatReadoutPlateTest, SpeedTexts) {
    EXPECT_EQ(SeatReadoutPlate::speedText(0), "0");
    // The half goes up to 1,235, where rounding to even would give 1,234; the comma splits off the
    // thousands.
    EXPECT_EQ(SeatReadoutPlate::speedText(1234.5), "1,235");
    EXPECT_EQ(SeatReadoutPlate::speedText(987.4), "987");
    EXPECT_EQ(SeatReadoutPlate::speedText(12000), "12,000");
}

} // namespace
} // namespace norlo
