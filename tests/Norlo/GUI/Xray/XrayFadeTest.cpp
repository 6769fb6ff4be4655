/*
 * Pins how a fade's rectangle and gradient points follow from a chassis edge, and that painting
 * agrees with the calculated erasure. Fades come from XrayFade::edge or have their radial fields
 * set by hand; the tests compare geometry, probe single points, and finally fill an opaque image
 * and read back its alpha. Erasure runs from 1, fully erased, to 0, untouched, so the alpha left
 * behind is its complement.
 */
#include "Norlo/GUI/Xray/XrayFade.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace norlo {
namespace {

ChassisLayout box() {
    // Only the height is set; the widths of 1000 expected below rest on the layout's default.
    ChassisLayout l;
    l.height = 500;
    return l;
}

TEST(XrayFadeTest, EdgeBandsTable) {
    const ChassisLayout l = box();
    struct Case {
        ChassisEdge edge;
        std::optional<ChassisLayout::Span> along;
        XrayFade expected;
    };
    // A span is widened by 46 at both ends, then held inside the chassis: 100 to 300 becomes 54 to
    // 346, while 20 to 480 would reach -26 to 526 and is cut to 0 to 500.
    const Case cases[] = {
        {ChassisEdge::top, ChassisLayout::Span{100, 300}, {QRectF(54, 0, 292, 140), {0, 22}, {0, 140}}},
        {ChassisEdge::bottom, std::nullopt, {QRectF(0, 360, 1000, 140), {0, 478}, {0, 360}}},
        {ChassisEdge::leading, ChassisLayout::Span{20, 480}, {QRectF(0, 0, 140, 500), {22, 0}, {140, 0}}},
        {ChassisEdge::trailing,
         ChassisLayout::Span{200, 300},
         {QRectF(860, 154, 140, 192), {978, 0}, {860, 0}}},
        {ChassisEdge::intoPage, ChassisLayout::Span{200, 300}, {}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(XrayFade::edge(k.edge, l, 140, 22, k.along), k.expected) << toString(k.edge);
    }
}

TEST(XrayFadeTest, EmptyFadesEraseNothing) {
    const ChassisLayout l = box();
    // intoPage, and a span that is inverted even after widening: no negative rectangle, nothing erased.
    const XrayFade intoPage = XrayFade::edge(ChassisEdge::intoPage, l, 100, 22);
    EXPECT_TRUE(intoPage.isEmpty());
    EXPECT_EQ(intoPage.rect, QRectF());
    // Widened, this span runs from 654 to 346, so its width must be held at zero.
    const XrayFade inverted = XrayFade::edge(ChassisEdge::top, l, 100, 22, ChassisLayout::Span{700, 300});
    EXPECT_TRUE(inverted.isEmpty());
    EXPECT_GE(inverted.rect.width(), 0);
    const XrayFade outside = XrayFade::edge(ChassisEdge::top, l, 100, 22, ChassisLayout::Span{1200, 1300});
    EXPECT_TRUE(outside.isEmpty());
    EXPECT_GE(outside.rect.width(), 0);
    for (const auto& f : {intoPage, inverted, outside}) {
        EXPECT_EQ(f.erasure({0, 0}), 0);
        // This point lies within the inset of 22, where a fade along the whole top edge would
        // erase fully.
        EXPECT_EQ(f.erasure({700, 10}), 0);
    }
}

TEST(XrayFadeTest, LinearErasure) {
    const XrayFade f = XrayFade::edge(ChassisEdge::top, box(), 140, 22);
    EXPECT_EQ(f.erasure({500, 5}), 1);
    EXPECT_EQ(f.erasure({500, 22}), 1);
    // 81 is midway between the inset 22 and the depth 140.
    EXPECT_NEAR(f.erasure({500, 81}), 0.5, 1e-12);
    EXPECT_EQ(f.erasure({500, 140}), 0);
    EXPECT_EQ(f.erasure({500, 300}), 0); // outside the band
}

TEST(XrayFadeTest, RadialFadeErasesFullyInsideItsCore) {
    XrayFade f;
    f.rect = QRectF(400, 0, 200, 200);
    f.spot = QPointF(500, 100);
    f.spotRadius = 100;
    EXPECT_EQ(f.erasure({500, 100}), 1);
    EXPECT_EQ(f.erasure({527.9, 100}), 1); // inside 0.28 × radius
    EXPECT_LT(f.erasure({540, 100}), 1);
    EXPECT_NEAR(f.erasure({564, 100}), 0.5, 1e-9); // halfway between 28 and 100
    // 0.1 of the 72 between core and rim is left, about 0.0014.
    EXPECT_NEAR(f.erasure({599.9, 100}), 0, 0.002);
    EXPECT_EQ(f.erasure({700, 100}), 0); // outside the ellipse
}

TEST(XrayFadeTest, PaintedFadesEraseWhereTheyShould) {
    XrayFade radial;
    radial.rect = QRectF(0, 0, 200, 200);
    radial.spot = QPointF(100, 100);
    radial.spotRadius = 100;
    ChassisLayout l;
    l.height = 200;
    l.width = 200;
    const XrayFade band = XrayFade::edge(ChassisEdge::leading, l, 100, 20);
    struct Case {
        XrayFade fade;
        QPoint probe;
        int alphaAtMost;
        int alphaAtLeast;
    };
    const Case cases[] = {
        {radial, {100 + 26, 100}, 0, 0},     // inside 0.28 × radius: fully erased
        {radial, {100 + 95, 100}, 255, 230}, // near the rim: almost untouched
        {band, {10, 100}, 0, 0},             // within the inset of the edge
        {band, {150, 100}, 255, 255},        // beyond the band
    };
    for (const auto& k : cases) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        // DestinationOut scales what is already there by one minus the source's alpha, so the
        // fade's own alpha acts as the erasure.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        k.fade.fill(p);
        p.end();
        const int alpha = qAlpha(image.pixel(k.probe));
        EXPECT_LE(alpha, k.alphaAtMost) << k.probe.x();
        EXPECT_GE(alpha, k.alphaAtLeast) << k.probe.x();
    }
}

} // namespace
} // namespace norlo
