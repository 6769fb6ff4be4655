#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/ChassisRenderers.h"
#include "Norlo/GUI/Xray/NeutralXray.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace norlo {
namespace {

TEST(ChassisRendererTest, DefaultShadingFallsBackToTheCanvasCentre) {
    const ChassisLayout l = ChassisLayout::neutral(2);
    const auto centre = XrayLanes::shading(l, {500, 260}, XrayInk::dark());
    for (int seat : {-1, 2, 99}) {
        EXPECT_EQ(ChassisRenderer::defaultLaneShading(l, seat, XrayInk::dark()), centre) << seat;
    }
    const QPointF seat1 = toPoint(l.seats[1].center);
    EXPECT_EQ(ChassisRenderer::defaultLaneShading(l, 1, XrayInk::light()),
              XrayLanes::shading(l, seat1, XrayInk::light()));
}

TEST(ChassisRendererTest, DefaultFadesExhaustThenIntake) {
    ChassisLayout l = ChassisLayout::neutral(1);
    auto fades = ChassisRenderer::defaultFades(l);
    ASSERT_EQ(fades.size(), 2U);
    EXPECT_EQ(fades[0], XrayFade::edge(ChassisEdge::top, l, 140, 22));
    EXPECT_EQ(fades[1], XrayFade::edge(ChassisEdge::bottom, l, 100, 22));
    // An edge into the page yields the empty fade for that edge.
    l = ChassisLayout::imacChin(2);
    fades = ChassisRenderer::defaultFades(l);
    ASSERT_EQ(fades.size(), 2U);
    EXPECT_TRUE(fades[0].isEmpty());
    EXPECT_EQ(fades[0].from, QPointF());
    EXPECT_EQ(fades[0].to, QPointF());
    EXPECT_FALSE(fades[1].isEmpty());
    EXPECT_TRUE(ChassisRenderer::defaultLanes(l, 2).empty());
    EXPECT_EQ(ChassisRenderer::defaultLanes(l, 1).size(), 5U);
}

TEST(XrayInkTest, TablesAndOpacity) {
    EXPECT_FALSE(XrayInk::dark().isLight);
    EXPECT_TRUE(XrayInk::light().isLight);
    EXPECT_EQ(XrayInk::dark().edge, XrayInk::dark().readout);
    EXPECT_NE(XrayInk::light().edge, XrayInk::light().readout);
    EXPECT_EQ(XrayInk::light().air, QColor(12, 62, 88));
    EXPECT_EQ(XrayInk::dark().laneGhost, QColor(143, 182, 206));
    EXPECT_NEAR(XrayInk::at(XrayInk::dark().edge, 0.25).alphaF(), 0.25, 1e-3);
}

// One horizontal lane across a dark image; returns the pixel at a distance above its centre line.
QColor pixelBesideLane(const XrayInk& ink, int x, int distance, double phase = 0) {
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    XrayLaneGroup group;
    // Lane 4 of a group: ghost width 15, main width 7.
    for (int k = 0; k < 5; ++k) {
        group.lanes.push_back(
            XrayPath::polyline({{-50.0, 100.0 + (k < 4 ? 1000 : 0)}, {450.0, 100.0 + (k < 4 ? 1000 : 0)}}));
    }
    group.phase = phase;
    group.shading = {{0, 100}, {400, 100}, XrayLanes::stops(ink)};
    XrayLanes::draw(painter, {group}, {}, ink);
    painter.end();
    return image.pixelColor(x, 100 - distance);
}

TEST(XrayInkTest, DarkInkDrawsGhostStrokesAndLightInkDoesNot) {
    // At x 90 the dashes of lane 4 (44 on, 96 off, starting 92 in) leave a gap; 6 units off the centre
    // line only the solid ghost stroke (width 15, laneGhost at 0.06) reaches.
    const QColor dark = pixelBesideLane(XrayInk::dark(), 90, 6);
    const QColor light = pixelBesideLane(XrayInk::light(), 90, 6);
    EXPECT_GE(dark.blue(), 9);
    EXPECT_LE(light.red() + light.green() + light.blue(), 3);
    // Far from the lane nothing is drawn in either ink.
    EXPECT_EQ(pixelBesideLane(XrayInk::dark(), 90, 90), QColor(Qt::black));
}

TEST(ChassisRendererTest, FamiliesPickTheirSharedRenderer) {
    // The laptop draws in its own view and never goes through the host.
    EXPECT_EQ(chassisRendererFor(ChassisFamily::laptop), nullptr);
    EXPECT_EQ(chassisRendererFor(ChassisFamily::neutral), &NeutralXray::shared());
    EXPECT_EQ(chassisRendererFor(ChassisFamily::neutral), chassisRendererFor(ChassisFamily::neutral));
}

} // namespace
} // namespace norlo
