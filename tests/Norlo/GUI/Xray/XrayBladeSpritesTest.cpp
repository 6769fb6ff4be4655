// The fans' blades from stored pictures: at a rotation on the pictures' steps a frame is the blades stroked
// straight, over pixels of every alpha, for disc and cut rotor seats, at several scales and on a canvas of
// two device pixels a point; any other rotation shows the nearest step's picture, a device pixel from
// the straight blades at most; a rotation shown before draws no new picture; and a painter the
// pictures cannot be blended into is left to the straight drawing.
#include "Norlo/GUI/Xray/XrayBladeSprites.h"

#include <cmath>
#include <numbers>

#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "support/ImageDifference.h"

namespace norlo {
namespace {

struct BladeScene {
    const char* name;
    const ChassisRenderer* renderer;
    int fans;
    double scale; // drawing units to points
    double dpr;
    bool light;
};

// A canvas of the scene's size under the blades: a translucent ramp (every alpha, premultiplied), as the
// air's canvas holds the lanes' translucent pixels where the blades go.
QImage canvas(const BladeScene& s, const ChassisLayout& layout) {
    const QSize size(static_cast<int>(std::ceil(layout.width * s.scale * s.dpr)),
                     static_cast<int>(std::ceil(layout.height * s.scale * s.dpr)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = (x * 7 + y * 3) % 256;
            row[x] = qPremultiply(qRgba((x * 5) % 256, (y * 11) % 256, 90, a));
        }
    }
    image.setDevicePixelRatio(s.dpr);
    return image;
}

// The scene's blades at a phase, stroked straight or from the pictures (which must take them).
QImage frame(const BladeScene& s, double phase, XrayBladeSprites* sprites) {
    const ChassisLayout layout = s.renderer->layout(s.fans);
    QImage image = canvas(s, layout);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(QRectF(QPointF(0, 0), QSizeF(image.size()) / s.dpr));
    p.scale(s.scale, s.scale);
    for (const auto& seat : layout.seats) {
        if (sprites == nullptr) {
            XrayFan::blades(p, seat, phase, XrayInk::of(s.light));
        } else {
            EXPECT_TRUE(sprites->draw(p, seat, phase, XrayInk::of(s.light)));
        }
    }
    return image;
}

// The phase at which a seat's blades stand at a rotation.
double phaseOf(const ChassisLayout::Seat& seat, double rotation) {
    return rotation / XrayFan::rotation(seat, 1);
}

const BladeScene scenes[] = {
    {"neutral", &NeutralXray::shared(), 2, 0.88, 1, true},
    {"neutral", &NeutralXray::shared(), 2, 0.88, 1, false},
    {"neutral", &NeutralXray::shared(), 4, 1.37, 1, false},
    {"neutral", &NeutralXray::shared(), 2, 0.5, 2, true},
    {"chin", &ChinXray::shared(), 2, 0.88, 1, false},
    {"mini", &MiniSectionXray::shared(), 1, 0.88, 1, true},
    {"studio", &StudioSectionXray::shared(), 2, 0.88, 1, false},
    {"studio", &StudioSectionXray::shared(), 2, 0.3, 2, true},
    // The window filling a 1600 × 1000 screen, and at its own size on a screen of two device pixels a point.
    {"neutral", &NeutralXray::shared(), 2, 1.28, 1, true},
    {"neutral", &NeutralXray::shared(), 2, 0.88, 2, false},
};

TEST(XrayBladeSpritesTest, ARotationOnAStepIsTheBladesStrokedStraight) {
    for (const BladeScene& s : scenes) {
        const ChassisLayout layout = s.renderer->layout(s.fans);
        ASSERT_FALSE(layout.seats.empty());
        const ChassisLayout::Seat& seat = layout.seats.front();
        const int steps = XrayBladeSprites::steps(seat, s.scale * s.dpr);
        const double step = XrayFan::bladeSpacing(seat) / steps;
        XrayBladeSprites sprites;
        // Steps across the turn, and whole turns of the spacing away (the pictures repeat).
        for (const double rotation : {0.0, step, 5 * step, (steps - 1) * step, 3 * step + 7 * steps * step,
                                      -2 * step - 4 * steps * step}) {
            const double phase = phaseOf(seat, rotation);
            const QImage straight = frame(s, phase, nullptr);
            const QImage stored = frame(s, phase, &sprites);
            EXPECT_LE(test::largestDifference(straight, stored), 2)
                << s.name << " " << s.fans << " fans, scale " << s.scale << ", dpr " << s.dpr
                << (s.light ? " light" : " dark") << ", rotation " << rotation;
        }
        EXPECT_GT(sprites.bytes(), 0U);
    }
}

// What a step's pictures may take, worked out before any is drawn, holds what they take.
TEST(XrayBladeSpritesTest, AStepsPicturesTakeNoMoreThanTheirEstimate) {
    for (const BladeScene& s : scenes) {
        const ChassisLayout layout = s.renderer->layout(s.fans);
        const QTransform transform = QTransform::fromScale(s.scale * s.dpr, s.scale * s.dpr);
        for (const ChassisLayout::Seat& seat : layout.seats) {
            for (const double rotation : {0.0, 7.0, 13.5}) {
                QImage image = canvas(s, layout);
                XrayBladeSprites sprites;
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.scale(s.scale, s.scale);
                ASSERT_TRUE(sprites.draw(p, seat, phaseOf(seat, rotation), XrayInk::of(s.light))) << s.name;
                EXPECT_LE(static_cast<double>(sprites.bytes()),
                          XrayBladeSprites::mostBytesAStep(seat, transform))
                    << s.name << " " << s.fans << " fans, scale " << s.scale << ", dpr " << s.dpr
                    << ", rotation " << rotation;
            }
        }
    }
}

TEST(XrayBladeSpritesTest, OtherRotationsShowTheNearestStep) {
    const BladeScene& s = scenes[1];
    const ChassisLayout layout = s.renderer->layout(s.fans);
    const ChassisLayout::Seat& seat = layout.seats.front();
    const int steps = XrayBladeSprites::steps(seat, s.scale);
    const double spacing = XrayFan::bladeSpacing(seat);
    const double step = spacing / steps;
    // The step moves a blade's end a device pixel at most.
    EXPECT_LE(step * std::numbers::pi / 180 * XrayFan::bladeReach(seat) * s.scale,
              XrayBladeSprites::stepPixels + 1e-9);
    XrayBladeSprites sprites;
    for (const double past : {0.2, 0.45, -0.3, 0.55}) {
        const double rotation = (4 + past) * step;
        const double nearest = XrayBladeSprites::roundedRotation(rotation, spacing, steps);
        EXPECT_NEAR(nearest, std::round(4 + past) * step, 1e-9) << past;
        EXPECT_EQ(frame(s, phaseOf(seat, rotation), &sprites), frame(s, phaseOf(seat, rotation), &sprites));
        EXPECT_LE(test::largestDifference(frame(s, phaseOf(seat, nearest), nullptr),
                                          frame(s, phaseOf(seat, rotation), &sprites)),
                  2)
            << past;
    }
    // Below zero and past a whole spacing, into [0, spacing).
    EXPECT_NEAR(XrayBladeSprites::roundedRotation(-step * 0.9, spacing, steps), (steps - 1) * step, 1e-9);
    EXPECT_NEAR(XrayBladeSprites::roundedRotation(spacing * 3 + step * 1.2, spacing, steps), step, 1e-9);
}

TEST(XrayBladeSpritesTest, ARotationShownBeforeDrawsNoNewPicture) {
    const BladeScene& s = scenes[0];
    const ChassisLayout layout = s.renderer->layout(s.fans);
    XrayBladeSprites sprites;
    frame(s, 3, &sprites);
    frame(s, 11, &sprites);
    const std::size_t bytes = sprites.bytes();
    frame(s, 3, &sprites);
    frame(s, 11, &sprites);
    EXPECT_EQ(sprites.bytes(), bytes);
}

TEST(XrayBladeSpritesTest, WhatThePicturesCannotBlendIntoIsLeftToTheCaller) {
    const BladeScene& s = scenes[0];
    const ChassisLayout layout = s.renderer->layout(s.fans);
    const auto& seat = layout.seats.front();
    const XrayInk& ink = XrayInk::of(s.light);
    XrayBladeSprites sprites;
    QImage image = canvas(s, layout);
    const QImage before = image;
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.rotate(10);
        EXPECT_FALSE(sprites.draw(p, seat, 1, ink)); // turned
        p.resetTransform();
        p.setOpacity(0.5);
        EXPECT_FALSE(sprites.draw(p, seat, 1, ink)); // at an opacity
        p.setOpacity(1);
        p.setClipRect(QRect(0, 0, 20, 20));
        EXPECT_FALSE(sprites.draw(p, seat, 1, ink)); // clipped
    }
    EXPECT_EQ(image, before);
    QImage other(image.size(), QImage::Format_RGB32);
    QPainter p(&other);
    p.setRenderHint(QPainter::Antialiasing, true);
    EXPECT_FALSE(sprites.draw(p, seat, 1, ink)); // not premultiplied ARGB
    EXPECT_EQ(sprites.bytes(), 0U);
}

TEST(XrayBladeSpritesTest, PicturesThatWouldPassTheirLimitAreNotDrawn) {
    // The mini section's long rotor at three device pixels a unit: stroked straight, nothing kept.
    const BladeScene s{"mini", &MiniSectionXray::shared(), 1, 1.5, 2, true};
    const ChassisLayout layout = s.renderer->layout(s.fans);
    QImage image = canvas(s, layout);
    const QImage before = image;
    XrayBladeSprites sprites;
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(s.scale, s.scale);
        EXPECT_FALSE(sprites.draw(p, layout.seats.front(), 1, XrayInk::of(s.light)));
        EXPECT_FALSE(sprites.draw(p, layout.seats.front(), 2, XrayInk::of(s.light)));
    }
    EXPECT_EQ(image, before);
    EXPECT_EQ(sprites.bytes(), 0U);
}

} // namespace
} // namespace norlo
