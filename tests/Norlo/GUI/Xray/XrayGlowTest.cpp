// The heated parts' glows from stored blurred shapes, tinted for each temperature: they must give what
// drawing the glows straight gives.
#include <string>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "support/ImageDifference.h"
#include "tests/Norlo/GUI/Xray/RendererHarness.h"

using namespace norlo;

namespace {

struct Family {
    std::string name;
    const ChassisRenderer* renderer;
    int fans;
};

std::vector<Family> families() {
    return {{"neutral", &NeutralXray::shared(), 2},
            {"neutral without fans (the spreader)", &NeutralXray::shared(), 0},
            {"chin", &ChinXray::shared(), 1},
            {"mini", &MiniSectionXray::shared(), 1},
            {"studio", &StudioSectionXray::shared(), 2}};
}

// The heated parts as the host draws them: at a zoom that is not a whole number, at a pixel ratio.
QImage heatedParts(const Family& f, double soc, bool light, double dpr, XrayGlowCache* glows) {
    const ChassisLayout layout = f.renderer->layout(f.fans);
    const double scale = 0.83;
    QImage image(int(layout.width * scale * dpr) + 1, int(layout.height * scale * dpr) + 1,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    XrayTelemetry t = test::telemetryAt(soc, light);
    t.glows = glows;
    f.renderer->drawFurniture(p, layout, t);
    return image;
}

} // namespace

TEST(XrayGlowTest, StoredShapesTintedForANewTemperatureDrawAsTheGlowDrawnStraight) {
    for (const Family& f : families()) {
        for (const bool light : {false, true}) {
            for (const double dpr : {1.0, 2.0}) {
                SCOPED_TRACE(f.name + (light ? ", light" : ", dark") + ", ratio " + std::to_string(dpr));
                XrayGlowCache glows;
                const QImage cool = heatedParts(f, 48, light, dpr, &glows);
                const int blurred = glows.blurs();
                EXPECT_GT(blurred, 0) << "the family's glows come from the store";
                // A new temperature: the same shapes, tinted anew.
                const QImage hot = heatedParts(f, 83, light, dpr, &glows);
                EXPECT_EQ(glows.blurs(), blurred);
                EXPECT_LE(test::largestDifference(hot, heatedParts(f, 83, light, dpr, nullptr)), 2);
                EXPECT_GT(test::largestDifference(hot, cool), 30) << "the tint follows the heat";
            }
        }
    }
}

TEST(XrayGlowTest, ANewSizeOrZoomBlursItsOwnShapes) {
    const Family f = families().front();
    XrayGlowCache glows;
    (void)heatedParts(f, 60, false, 1, &glows);
    const int once = glows.blurs();
    (void)heatedParts(f, 60, false, 2, &glows);
    EXPECT_EQ(glows.blurs(), 2 * once);
    EXPECT_LE(
        test::largestDifference(heatedParts(f, 60, false, 2, &glows), heatedParts(f, 60, false, 2, nullptr)),
        2);
    EXPECT_EQ(glows.blurs(), 2 * once);
}

TEST(XrayGlowTest, ACaseIsTheSameAtAnyHeatUnlessItsRendererSaysItFollowsIt) {
    // The host draws a case that does not follow the heat once, and never looks at it again for a new
    // reading: a renderer that drew heat into its case without saying so would show stale colours.
    for (const Family& f : families()) {
        for (const bool light : {false, true}) {
            SCOPED_TRACE(f.name + (light ? ", light" : ", dark"));
            const ChassisLayout layout = f.renderer->layout(f.fans);
            auto caseAt = [&](double soc) {
                QImage image(int(layout.width), int(layout.height), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                f.renderer->drawChassis(p, layout, test::telemetryAt(soc, light));
                return image;
            };
            const int apart = test::largestDifference(caseAt(40), caseAt(95));
            if (f.renderer->caseFollowsHeat()) {
                EXPECT_GT(apart, 0);
            } else {
                EXPECT_EQ(apart, 0);
            }
        }
    }
}
