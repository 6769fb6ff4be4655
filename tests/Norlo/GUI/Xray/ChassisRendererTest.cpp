#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/ChassisRenderers.h"
#include "Norlo/GUI/Xray/NeutralXray.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "support/Artefacts.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Xray/RendererHarness.h"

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

// The host's renderers, one row a family: the fan counts its layouts take, a point of the canvas beside the
// case, and parts every picture of it draws; the pictures go to build/artefacts under the row's name.
struct RendererRow {
    ChassisFamily family;
    std::vector<int> fanCounts;
    QPoint besideTheCase;
    std::vector<std::pair<const char*, QPoint>> parts;
    const char* artefact;
};

const std::vector<RendererRow>& rendererRows() {
    static const std::vector<RendererRow> rows = {
        {ChassisFamily::imacChin, {0, 1, 2}, {100, 290}, {{"the stand's neck", {500, 286}}}, "xray-chin"},
        {ChassisFamily::miniSection,
         {1},
         {5, 200},
         {{"an intake chevron's apex", {140, 382}}, {"an exhaust arrow's shaft", {870, 389}}},
         "xray-mini"},
        {ChassisFamily::studioSection, {2}, {5, 300}, {{"an intake chevron", {136, 419}}}, "xray-studio"},
        {ChassisFamily::neutral,
         {0, 1, 2, 3, 4},
         {2, 2},
         {{"the case's outline", {24, 260}}},
         "xray-neutral"},
    };
    return rows;
}

// Each family with a renderer has its row.
TEST(ChassisRendererTest, EveryRendererHasItsRow) {
    for (ChassisFamily family : ChassisFamilies::allCases) {
        const bool hasRow = std::any_of(rendererRows().begin(), rendererRows().end(),
                                        [&](const RendererRow& row) { return row.family == family; });
        EXPECT_EQ(hasRow, chassisRendererFor(family) != nullptr) << toString(family);
    }
}

// In either ink the canvas beside the case is the ink's body colour and the parts are drawn over it, in
// colours of their own in each ink.
TEST(ChassisRendererTest, EveryRendererDrawsEachFanCountInBothInks) {
    const test::LanguageGuard english("en");
    for (const RendererRow& row : rendererRows()) {
        const ChassisRenderer* r = chassisRendererFor(row.family);
        ASSERT_NE(r, nullptr) << toString(row.family);
        for (int fans : row.fanCounts) {
            SCOPED_TRACE(std::string(toString(row.family)) + ", " + std::to_string(fans) + " fans");
            const ChassisLayout layout = r->layout(fans);
            std::vector<QImage> inks;
            for (bool light : {false, true}) {
                const QImage image = test::drawAsHost(*r, layout, test::telemetryAt(62, light));
                image.save(QString::fromStdString(test::artefactPath(std::string(row.artefact) + "-" +
                                                                     std::to_string(fans) +
                                                                     (light ? "-light" : "-dark") + ".png")
                                                      .string()));
                const QRgb body = XrayInk::of(light).body.rgb();
                EXPECT_EQ(image.pixel(row.besideTheCase), body) << (light ? "light" : "dark");
                for (const auto& [part, at] : row.parts) {
                    EXPECT_NE(image.pixel(at), body) << part << (light ? ", light" : ", dark");
                }
                inks.push_back(image);
            }
            for (const auto& [part, at] : row.parts) {
                EXPECT_NE(inks[0].pixel(at), inks[1].pixel(at)) << part << ": the same in both inks";
            }
        }
    }
}

// Without a reading (the temperature is not a number) every renderer writes a dash where a temperature
// follows from it (the SoC's own, and the memory's among them), never "nan"; only the intake air, a constant,
// keeps its figure. The picture still draws.
TEST(ChassisRendererTest, NoReadingDrawsADashNotANumber) {
    const test::LanguageGuard english("en");
    const std::string dash = "\xE2\x80\x94";
    for (const RendererRow& row : rendererRows()) {
        SCOPED_TRACE(toString(row.family));
        const ChassisRenderer* r = chassisRendererFor(row.family);
        ASSERT_NE(r, nullptr);
        const ChassisLayout layout = r->layout(row.fanCounts.back());
        test::TextRecorder recorder;
        test::labelTexts(*r, layout, test::telemetryAt(std::nan(""), false), recorder);
        EXPECT_TRUE(recorder.has(dash));
        EXPECT_TRUE(recorder.has("memory " + dash));
        for (const auto& t : recorder.texts) {
            EXPECT_EQ(QString::fromStdString(t.text).toLower().indexOf("nan"), -1) << t.text;
            const bool figure =
                std::any_of(t.text.begin(), t.text.end(), [](char c) { return c >= '0' && c <= '9'; });
            EXPECT_TRUE(!figure || t.text.ends_with(" in")) << t.text;
        }
        const QImage image = test::drawAsHost(*r, layout, test::telemetryAt(std::nan(""), false));
        EXPECT_EQ(image.pixel(row.besideTheCase), XrayInk::dark().body.rgb());
        for (const auto& [part, at] : row.parts) {
            EXPECT_NE(image.pixel(at), XrayInk::dark().body.rgb()) << part;
        }
    }
}

TEST(ChassisRendererTest, FamiliesPickTheirSharedRenderer) {
    // The laptop draws in its own view and never goes through the host.
    EXPECT_EQ(chassisRendererFor(ChassisFamily::laptop), nullptr);
    EXPECT_EQ(chassisRendererFor(ChassisFamily::neutral), &NeutralXray::shared());
    EXPECT_EQ(chassisRendererFor(ChassisFamily::neutral), chassisRendererFor(ChassisFamily::neutral));
}

} // namespace
} // namespace norlo
