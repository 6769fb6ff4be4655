// The generic cut-away drawn as the host would, layer by layer. Every fan count in both inks, and a missing
// reading: ChassisRendererTest.

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Xray/RendererHarness.h"

using namespace norlo;

namespace {

QImage draw(int fans, double soc, bool light) {
    const NeutralXray& r = NeutralXray::shared();
    return test::drawAsHost(r, r.layout(fans), test::telemetryAt(soc, light));
}

} // namespace

TEST(NeutralXrayTest, VentRowsRunAlongTheEdgesOnlyWithFans) {
    for (bool light : {false, true}) {
        for (int fans : {0, 1, 2, 3, 4}) {
            const QImage image = draw(fans, 62, light);
            const bool vents = image.pixelColor(66, 64).rgb() != XrayInk::of(light).body.rgb();
            EXPECT_EQ(vents, fans > 0) << fans << (light ? " fans, light" : " fans, dark");
        }
    }
}

TEST(NeutralXrayTest, TheSocFollowsItsTemperature) {
    // The package's centre takes the ramp colour of the temperature; the deck is 384 with one fan.
    QImage cool = draw(1, 35, false);
    QImage hot = draw(1, 95, false);
    const QPoint onPackage(440, 384 + 60);
    EXPECT_NE(cool.pixelColor(onPackage).rgb(), hot.pixelColor(onPackage).rgb());
    EXPECT_GT(hot.pixelColor(onPackage).red(), cool.pixelColor(onPackage).red());
    EXPECT_GT(cool.pixelColor(onPackage).blue(), hot.pixelColor(onPackage).blue());
    // Without fans a warm heat-spreader plate fills the middle.
    QImage bare = draw(0, 62, false);
    EXPECT_NE(bare.pixelColor(320, 300).rgb(), XrayInk::dark().body.rgb());
}

TEST(NeutralXrayTest, TheEdgeLabelsSitOnTheirMarks) {
    test::LanguageGuard english("en");
    const NeutralXray& r = NeutralXray::shared();
    // The intake label's edges: its trailing edge on x 936, with a reading.
    test::TextRecorder chassis;
    QPainter p(&chassis);
    r.drawChassis(p, r.layout(2), test::telemetryAt(62, false, TemperatureUnit::fahrenheit));
    p.end();
    EXPECT_NEAR(chassis.find("75°F in").at.x() +
                    QFontMetricsF(Fonts::mono(15, QFont::Normal)).horizontalAdvance(QString("75°F in")),
                936, 1.0);
    EXPECT_NEAR(chassis.find("intake").at.x(), 64, 1.0);
}
