// The moving lanes put together from stored pictures of their dashes (curved lanes flattened): at phases on
// the pictures' steps a frame is the lanes drawn straight (the glow blurred from its coverage, or as colours
// where two seats' glows meet), a phase shown before draws no new picture, and whatever the pictures cannot
// show is left to the straight drawing.
#include "Norlo/GUI/Xray/XrayLaneSprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"
#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "support/ImageDifference.h"
#include "tests/Norlo/GUI/Xray/XrayBackdrop.h"

namespace norlo {
namespace {

struct Scene {
    const ChassisRenderer* renderer;
    int fans;
    double scale; // device pixels per canvas unit
    bool light;
    // Whether the glow is blurred from its coverage alone: not where two seats' glows meet before the blur.
    bool glowFromCoverage = true;
    // The share of pixels that may differ by more than 2 levels: where a lane's leg crosses its own spiral,
    // and along curved lanes, whose flattened dashes can part from Qt's by a hair far along the lane.
    int pixelsPerStray = 5000;
};

std::vector<XrayLaneGroup> groupsAt(const Scene& s, const ChassisLayout& layout, double phase) {
    return ChassisXrayRules::laneGroups(*s.renderer, layout, AirflowFrame{phase, phase, phase},
                                        XrayInk::of(s.light));
}

// Paints the lanes of a scene straight, or from the sprites (which must take the frame).
QImage frame(const Scene& s, double phase, XrayLaneSprites* sprites) {
    const ChassisLayout layout = s.renderer->layout(s.fans);
    const QSize size(static_cast<int>(std::ceil(layout.width * s.scale)),
                     static_cast<int>(std::ceil(layout.height * s.scale)));
    QImage image = test::xrayBackdrop(size, s.light);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(s.scale, s.scale);
    const auto groups = groupsAt(s, layout, phase);
    const auto fades = s.renderer->fades(layout);
    const XrayInk& ink = XrayInk::of(s.light);
    if (sprites == nullptr) {
        XrayLanes::draw(p, groups, fades, ink);
    } else {
        EXPECT_TRUE(sprites->draw(p, groups, fades, ink));
    }
    return image;
}

TEST(XrayLaneSpritesTest, AFrameOnTheStepsIsTheLanesDrawnStraight) {
    // At one pixel a unit every dash phase of a whole-unit group phase lies on a step. The chin has a
    // radial fade of its own; a scale of two puts the glow on a coarser grid than the lanes.
    const std::vector<Scene> scenes{
        {&NeutralXray::shared(), 2, 1, false},
        {&NeutralXray::shared(), 2, 1, true},
        {&NeutralXray::shared(), 4, 1, false},
        {&ChinXray::shared(), 2, 1, true},
        {&ChinXray::shared(), 2, 1, false},
        {&NeutralXray::shared(), 1, 2, true},
        // The sections' lanes curve: the pictures stroke them flattened as Qt's dasher flattens them.
        {&MiniSectionXray::shared(), 1, 1, true},
        {&MiniSectionXray::shared(), 1, 1, false},
        // The studio's two seats' glows meet: blurred as colours.
        {&StudioSectionXray::shared(), 2, 1, true, false, 2500},
        {&StudioSectionXray::shared(), 2, 1, false, false, 2500},
        {&StudioSectionXray::shared(), 2, 2, false, false, 2500}};
    for (const Scene& s : scenes) {
        SCOPED_TRACE(testing::Message()
                     << s.fans << " fans, scale " << s.scale << (s.light ? ", light" : ", dark"));
        XrayLaneSprites sprites;
        for (const double phase : {0.0, -2000.0}) {
            const QImage straight = frame(s, phase, nullptr);
            const QImage stored = frame(s, phase, &sprites);
            // A handful of pixels where a lane's leg crosses its own spiral may differ more: Qt merges the
            // crossing dashes into one shape, the pictures add their coverage up.
            EXPECT_LE(test::pixelsApart(straight, stored, 2),
                      straight.width() * straight.height() / s.pixelsPerStray)
                << phase;
            EXPECT_LE(test::largestDifference(straight, stored), 32) << phase;
            EXPECT_GT(test::largestDifference(straight, test::xrayBackdrop(straight.size(), s.light)),
                      40); // lanes shown
            EXPECT_EQ(sprites.glowFromCoverage(), s.glowFromCoverage);
        }
        EXPECT_GT(sprites.bytes(), 0U);
    }
}

// The main strokes take their colours from their lanes' strips of the shading: every dash of them, at
// every place along straight, curved and spiralling lanes, at both scales, lies within its strip.
TEST(XrayLaneSpritesTest, EveryShadedDashLiesInItsLanesStrip) {
    const std::vector<Scene> scenes{
        {&NeutralXray::shared(), 2, 1, false},     {&NeutralXray::shared(), 4, 1, true},
        {&ChinXray::shared(), 2, 1, false},        {&NeutralXray::shared(), 1, 2, true},
        {&MiniSectionXray::shared(), 1, 1, false}, {&StudioSectionXray::shared(), 2, 1.3, false}};
    for (const Scene& s : scenes) {
        SCOPED_TRACE(testing::Message()
                     << s.fans << " fans, scale " << s.scale << (s.light ? ", light" : ", dark"));
        XrayLaneSprites sprites;
        for (double phase = 0; phase > -40; phase -= 0.7) {
            frame(s, phase, &sprites);
        }
        EXPECT_GT(sprites.masksDrawn(), 100);
        EXPECT_EQ(sprites.masksOffStrip(), 0);
    }
}

TEST(XrayLaneSpritesTest, APhaseShownBeforeDrawsNoNewPicture) {
    const Scene s{&NeutralXray::shared(), 2, 0.8, false};
    XrayLaneSprites sprites;
    // A few frames of motion, then the first phase again.
    const QImage first = frame(s, -3, &sprites);
    for (double phase = -10; phase > -60; phase -= 7) {
        frame(s, phase, &sprites);
    }
    const int drawn = sprites.masksDrawn();
    const std::size_t bytes = sprites.bytes();
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(test::largestDifference(frame(s, -3, &sprites), first), 0);
    EXPECT_EQ(sprites.masksDrawn(), drawn);
    EXPECT_EQ(sprites.bytes(), bytes);
    sprites.clear();
    EXPECT_EQ(sprites.bytes(), 0U);
}

TEST(XrayLaneSpritesTest, WhatThePicturesCannotShowIsLeftToTheCaller) {
    const ChassisLayout layout = NeutralXray::shared().layout(2);
    const XrayInk& ink = XrayInk::dark();
    auto groups = ChassisXrayRules::laneGroups(NeutralXray::shared(), layout, AirflowFrame{}, ink);
    QImage image = test::xrayBackdrop(QSize(300, 200), false);
    const QImage before = image.copy();
    XrayLaneSprites sprites;
    {
        QPainter p(&image);
        p.rotate(10);
        EXPECT_FALSE(sprites.draw(p, groups, {}, ink)); // a turned painter
    }
    {
        QPainter p(&image);
        auto split = groups;
        split[0].lanes[0].moveTo({10, 10});
        split[0].lanes[0].lineTo({20, 0});
        EXPECT_FALSE(sprites.draw(p, split, {}, ink)); // a lane of two pieces
        auto closed = groups;
        closed[0].lanes[0].closeSubpath();
        EXPECT_FALSE(sprites.draw(p, closed, {}, ink)); // a closed lane
    }
    EXPECT_EQ(test::largestDifference(image, before), 0); // nothing painted by the refusals
    EXPECT_EQ(sprites.bytes(), 0U);
}

TEST(XrayLaneSpritesTest, AStoredFadeErasesAsItsFillDoes) {
    // Every family's fades (the chin's radial spot among them) at the scales the overview takes, over
    // lanes of every alpha and colour, clear pixels among them: pixel for pixel what the fill under
    // destination-out leaves.
    struct Case {
        const ChassisRenderer* renderer;
        int fans;
        double scale;
    };
    const std::vector<Case> cases{
        {&NeutralXray::shared(), 2, 1},          {&NeutralXray::shared(), 2, 0.63},
        {&ChinXray::shared(), 2, 0.7},           {&MiniSectionXray::shared(), 1, 1.3},
        {&StudioSectionXray::shared(), 2, 0.61}, {&NeutralXray::shared(), 4, 2}};
    for (const Case& c : cases) {
        const ChassisLayout layout = c.renderer->layout(c.fans);
        const auto fades = c.renderer->fades(layout);
        ASSERT_FALSE(fades.empty());
        const QSize size(static_cast<int>(std::ceil(layout.width * c.scale)),
                         static_cast<int>(std::ceil(layout.height * c.scale)));
        // The layer's transform as the lanes' layer takes it: scaled and shifted by a fraction of a pixel.
        const QTransform transform = QTransform::fromTranslate(-0.3, 0.45).scale(c.scale, c.scale);
        QImage lanes(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(lanes.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int a = (x * 7 + y * 13) % 300; // above 255: clear
                row[x] = a > 255 ? 0 : qPremultiply(qRgba((x * 3) % 256, (y * 5) % 256, (x + y) % 256, a));
            }
        }
        QImage filled = lanes.copy();
        {
            QPainter p(&filled);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setTransform(transform);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            for (const XrayFade& fade : fades) {
                fade.fill(p);
            }
        }
        QImage stored = lanes.copy();
        for (const XrayFade& fade : fades) {
            XrayLaneSprites::erase(stored, XrayLaneSprites::storeFade(fade, transform, size));
        }
        SCOPED_TRACE(testing::Message() << c.fans << " fans, scale " << c.scale);
        EXPECT_GT(test::largestDifference(filled, lanes), 200); // the fades erased something
        EXPECT_EQ(test::largestDifference(stored, filled), 0);
    }
}

// The blurred glow's tint, worked four pixels at a time with the rest one by one: each coverage rounds half
// up to a byte after clamping (below a half it adds nothing, past 255 it is 255), the shading times it rounds
// as Qt rounds, and where glows meet each channel is held at 255.
TEST(XrayLaneSpritesTest, TheGlowsTintRoundsAndHoldsEachChannel) {
    const std::vector<float> cover{-3.0F,   0.0F,   0.49F,  0.5F,   1.5F, 127.5F,
                                   254.49F, 254.5F, 255.0F, 400.0F, 90.2F};
    const std::vector<QRgb> shade{0xff3080c0, 0xffffffff, 0xff102030, 0xff3080c0, 0xffffffff, 0xff80ff01,
                                  0xff3080c0, 0xffffffff, 0xff3080c0, 0xff102030, 0xfffe0080};
    const std::vector<QRgb> under{0,          0x10203040, 0x80808080, 0, 0xfffefefe, 0x40404040,
                                  0xf0f0f0f0, 0,          0x01020304, 0, 0x7f7f7f7f};
    std::vector<QRgb> out = under;
    XrayCoverage::addTinted(out.data(), shade.data(), cover.data(), static_cast<int>(cover.size()));
    for (std::size_t i = 0; i < cover.size(); ++i) {
        const int c = static_cast<int>(std::floor(std::clamp(cover[i], 0.0F, 255.0F) + 0.5F));
        const QRgb tint = XrayCoverage::byteMul(shade[i], static_cast<uint>(c));
        const QRgb want = qRgba(
            std::min(qRed(under[i]) + qRed(tint), 255), std::min(qGreen(under[i]) + qGreen(tint), 255),
            std::min(qBlue(under[i]) + qBlue(tint), 255), std::min(qAlpha(under[i]) + qAlpha(tint), 255));
        EXPECT_EQ(out[i], want) << i;
    }
    EXPECT_EQ(out[2], under[2]);    // 0.49 adds nothing
    EXPECT_NE(out[3], under[3]);    // 0.5 rounds up to 1
    EXPECT_EQ(out[4], 0xffffffffU); // held at 255
    // The coverage as bytes already rounded tints the same, four at a time and one by one.
    std::vector<uchar> bytes;
    for (const float c : cover) {
        bytes.push_back(static_cast<uchar>(std::floor(std::clamp(c, 0.0F, 255.0F) + 0.5F)));
    }
    std::vector<QRgb> fromBytes = under;
    XrayCoverage::addTinted(fromBytes.data(), shade.data(), bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(fromBytes, out);
    // Longer rows, eight at a time then the rest: each pixel as above, wherever it falls, and eight clear
    // coverages in a row leave what is under them.
    std::vector<uchar> longCover;
    std::vector<QRgb> longShade;
    std::vector<QRgb> longUnder;
    for (std::size_t i = 0; i < 37; ++i) {
        const bool clearRun = i >= 16 && i < 24;
        longCover.push_back(clearRun ? 0 : bytes[i % bytes.size()]);
        longShade.push_back(shade[(i * 7) % shade.size()]);
        longUnder.push_back(under[(i * 5) % under.size()]);
    }
    for (const int from : {0, 1, 3}) {
        for (const int count : {1, 7, 8, 9, 15, 16, 33}) {
            std::vector<QRgb> row = longUnder;
            XrayCoverage::addTinted(row.data() + from, longShade.data() + from, longCover.data() + from,
                                    count);
            for (int i = 0; i < static_cast<int>(row.size()); ++i) {
                const auto k = static_cast<std::size_t>(i);
                const bool tinted = i >= from && i < from + count;
                const QRgb tint = tinted ? XrayCoverage::byteMul(longShade[k], longCover[k]) : 0;
                const QRgb want = qRgba(std::min(qRed(longUnder[k]) + qRed(tint), 255),
                                        std::min(qGreen(longUnder[k]) + qGreen(tint), 255),
                                        std::min(qBlue(longUnder[k]) + qBlue(tint), 255),
                                        std::min(qAlpha(longUnder[k]) + qAlpha(tint), 255));
                EXPECT_EQ(row[k], want) << "from " << from << ", " << count << " pixels, pixel " << i;
            }
        }
    }
}

// Coverage kept as packed rows (each row's covered bytes after its span, in bytes or 16 bits) blends as the
// whole rows do, into colour with a shading or a flat colour and into coverage: rows clear, covered at
// either edge alone, whole, and with runs of every length the blend's four- and two-pixel steps leave a
// tail of.
TEST(XrayLaneSpritesTest, PackedCoverageRowsBlendAsWholeRows) {
    const int width = 13;
    const std::vector<std::vector<uchar>> rows{
        {},                                      // clear
        {255},                                   // the first pixel alone
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, // the last alone
        {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255},
        {0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 40, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 40, 90, 128, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 40, 0, 128, 255, 0, 0, 0, 0, 0, 0, 0}, // a clear pixel inside the span
        {0, 0, 40, 90, 128, 255, 60, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 90, 128, 255, 60, 3, 250, 17, 0, 0, 0},
    };
    const int height = static_cast<int>(rows.size());
    QImage whole(width, height, QImage::Format_Alpha8);
    whole.fill(0);
    std::vector<uchar> spans;
    std::vector<quint16> wideSpans; // as a mask wider than a byte can tell keeps them
    std::vector<uchar> packed;
    for (int y = 0; y < height; ++y) {
        const auto& r = rows[static_cast<std::size_t>(y)];
        std::copy(r.begin(), r.end(), whole.scanLine(y));
        const auto [from, to] = XrayCoverage::coveredColumns(whole.constScanLine(y), width);
        spans.push_back(static_cast<uchar>(from));
        spans.push_back(static_cast<uchar>(to));
        wideSpans.push_back(static_cast<quint16>(from));
        wideSpans.push_back(static_cast<quint16>(to));
        packed.insert(packed.end(), whole.constScanLine(y) + from, whole.constScanLine(y) + to);
    }
    EXPECT_EQ(spans[0], width); // a clear row: both ends at the width
    EXPECT_EQ(spans[1], width);
    EXPECT_EQ(spans[4], 12);
    EXPECT_EQ(spans[5], 13);
    const XrayCoverage::View asPacked{packed.data(), width, height, 0, spans.data()};
    const XrayCoverage::View asWide{packed.data(), width, height, 0, nullptr, wideSpans.data()};

    const QSize size(width + 6, height + 4);
    QImage shade(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            shade.setPixel(x, y, qPremultiply(qRgba(20 * x, 255 - (9 * y), 120, 255)));
        }
    }
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_Alpha8}) {
        for (const bool shaded : {true, false}) {
            QImage under(size, QImage::Format_ARGB32_Premultiplied);
            under.fill(qPremultiply(qRgba(30, 60, 90, 140)));
            under = under.convertToFormat(format);
            QImage a = under;
            QImage b = under;
            const QImage* s = shaded ? &shade : nullptr;
            XrayCoverage::blend(a, whole, QPoint(3, 2), s, 0xc0406080);
            XrayCoverage::blend(b, asPacked, QPoint(3, 2), s, 0xc0406080);
            EXPECT_EQ(a, b) << format << " " << shaded;
            QImage c = under;
            XrayCoverage::blend(c, asWide, QPoint(3, 2), s, 0xc0406080);
            EXPECT_EQ(a, c) << format << " " << shaded;
            EXPECT_NE(a, under);
        }
    }
}

// A row of every length from one pixel to a few steps of sixteen, at every place within the steps, blends as
// the source-over of one pixel at a time (into colour with a shading or a flat colour, and into coverage),
// and the pixels beside the row are left as they were: the last pixels short of a step are worked as a step
// with the rest masked off.
TEST(XrayLaneSpritesTest, RowsOfEveryLengthBlendAsOnePixelAtATime) {
    auto byteMul = [](uint x, uint a) {
        const uint t = x * a;
        return (t + (t >> 8) + 0x80) >> 8;
    };
    const QRgb flat = 0xc0406080;
    for (int length = 1; length <= 37; ++length) {
        for (int offset = 0; offset < 4; ++offset) {
            std::vector<uchar> cover(static_cast<std::size_t>(length));
            for (int x = 0; x < length; ++x) {
                cover[static_cast<std::size_t>(x)] =
                    x % 5 == 3 ? 0 : static_cast<uchar>((37 * x) + (11 * length));
            }
            const QImage mask(cover.data(), length, 1, length, QImage::Format_Alpha8);
            const QSize size(length + 8, 3);
            QImage shade(size, QImage::Format_ARGB32_Premultiplied);
            QImage under(size, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    shade.setPixel(x, y, qPremultiply(qRgba(20 * x, 200 - (9 * x), 120, 255 - x)));
                    under.setPixel(x, y, qPremultiply(qRgba(30 + x, 60, 90, (x * 41) % 256)));
                }
            }
            for (const bool shaded : {true, false}) {
                QImage ours = under.copy();
                XrayCoverage::blend(ours, mask, QPoint(offset, 1), shaded ? &shade : nullptr, flat);
                QImage want = under.copy();
                for (int x = 0; x < length; ++x) {
                    const uint c = cover[static_cast<std::size_t>(x)];
                    if (c != 0) {
                        const QRgb src = XrayCoverage::byteMul(shaded ? shade.pixel(offset + x, 1) : flat, c);
                        want.setPixel(
                            offset + x, 1,
                            src + XrayCoverage::byteMul(want.pixel(offset + x, 1), 255 - qAlpha(src)));
                    }
                }
                ASSERT_EQ(ours, want)
                    << "length " << length << " at " << offset << (shaded ? " shaded" : " flat");
            }
            QImage ours = under.convertToFormat(QImage::Format_Alpha8);
            QImage want = ours.copy();
            XrayCoverage::blend(ours, mask, QPoint(offset, 1), nullptr, 0);
            for (int x = 0; x < length; ++x) {
                const uint c = cover[static_cast<std::size_t>(x)];
                uchar& d = want.scanLine(1)[offset + x];
                d = static_cast<uchar>(c + byteMul(d, 255 - c));
            }
            ASSERT_EQ(ours, want) << "length " << length << " at " << offset << " coverage";
        }
    }
}

TEST(XrayLaneSpritesTest, PhasesRoundToTheNearestStepOfThePeriod) {
    struct Case {
        double phase, period;
        int steps;
        double rounded;
    };
    const std::vector<Case> cases{{0, 100, 100, 0},    {23.4, 100, 100, 23}, {99.6, 100, 100, 0},
                                  {-0.4, 100, 100, 0}, {-30, 100, 50, 70},   {250.9, 100, 50, 50},
                                  {7, 0, 10, 7},       {7, 100, 0, 7}};
    for (const Case& c : cases) {
        EXPECT_NEAR(XrayLaneSprites::roundedPhase(c.phase, c.period, c.steps), c.rounded, 1e-9)
            << c.phase << " " << c.period << " " << c.steps;
    }
}

} // namespace
} // namespace norlo
