// The compact workstation drawn as the host would. Both inks and a missing reading: ChassisRendererTest.
#include <QImage>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/ChassisRenderers.h"
#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Xray/RendererHarness.h"

using namespace norlo;

namespace {

const StudioSectionXray& studioRenderer() {
    return StudioSectionXray::shared();
}

// One canvas unit is one pixel here, so tests can probe the image with the geometry's own
// coordinates.
QImage drawStudio(double soc, bool light) {
    return test::drawAsHost(studioRenderer(), studioRenderer().layout(2), test::telemetryAt(soc, light));
}

// Texts add up in the caller's recorder and its find returns the first match, so each temperature
// or unit needs a fresh recorder.
std::vector<test::DrawnText> studioLabels(double soc, TemperatureUnit unit, test::TextRecorder& recorder) {
    return test::labelTexts(studioRenderer(), studioRenderer().layout(2), test::telemetryAt(soc, false, unit),
                            recorder);
}

} // namespace

TEST(StudioSectionXrayTest, TheRearWallsDotsGlowOverItsBacking) {
    for (bool light : {false, true}) {
        const QImage image = drawStudio(62, light);
        // The first dot covers 910 to 915 across and 53 to 58 down: (912, 55) lies in it, (908,
        // 51) on the backing beside it.
        EXPECT_NE(image.pixelColor(912, 55).rgb(), image.pixelColor(908, 51).rgb()) << light;
    }
}

TEST(StudioSectionXrayTest, PartsFollowTheDieTemperature) {
    // The sink runs 11.2 degrees above the die, so these give it 46.2 and 106.2, near the bottom
    // and past the top of its 45 to 90 glow range.
    const QImage cool = drawStudio(35, false);
    const QImage hot = drawStudio(95, false);
    // The die's rim, beside its texts, takes the ramp colour.
    const QPoint onDie(440, 296);
    EXPECT_GT(hot.pixelColor(onDie).red(), cool.pixelColor(onDie).red());
    EXPECT_GT(cool.pixelColor(onDie).blue(), hot.pixelColor(onDie).blue());
    // The heat sink between two fins warms with it.
    const QPoint inSink(870, 250);
    // Fins stand 8 apart, so x = 870 falls between those at 868 and 876.
    EXPECT_GT(hot.pixelColor(inSink).red(), cool.pixelColor(inSink).red());
}

TEST(StudioSectionXrayTest, LabelTextsUnitsAndInks) {
    test::LanguageGuard english("en");
    // At 62 °C the estimate is 18 W: sink 62 + 11.2 = 73.2, memory 43 + 0.4 × 18 = 50.2, SSD 33 +
    // 0.3 × 18 = 38.4.
    struct Case {
        TemperatureUnit unit;
        const char *die, *sink, *memory, *ssd, *intake;
    } cases[] = {
        {TemperatureUnit::celsius, "62.0°C", "73.2°C", "memory 50.2°C", "38.4°C", "24°C in"},
        {TemperatureUnit::fahrenheit, "143.6°F", "163.8°F", "memory 122.4°F", "101.1°F", "75°F in"},
    };
    std::vector<QColor> sinkColours;
    for (const auto& c : cases) {
        test::TextRecorder recorder;
        studioLabels(62, c.unit, recorder);
        for (const char* text : {"heatsink", "SoC", "SSD", c.die, c.sink, c.memory, c.ssd, c.intake}) {
            EXPECT_TRUE(recorder.has(text)) << text;
        }
        // A missing text yields an invalid colour, and two of those compare equal; the has checks
        // above catch that case.
        sinkColours.push_back(recorder.find(c.sink).colour);
    }
    // The colours follow the Celsius value in either unit.
    EXPECT_EQ(sinkColours[0], sinkColours[1]);

    // 70 °C keeps the die's text teal; above it turns dark brown.
    test::TextRecorder at70;
    studioLabels(70, TemperatureUnit::celsius, at70);
    test::TextRecorder above;
    studioLabels(70.1, TemperatureUnit::celsius, above);
    EXPECT_EQ(at70.find("SoC").colour, QColor(8, 34, 46));
    EXPECT_EQ(at70.find("70.0°C").colour, QColor(8, 34, 46));
    EXPECT_EQ(above.find("SoC").colour, QColor(27, 18, 6));
    EXPECT_EQ(above.find("70.1°C").colour, QColor(27, 18, 6));
    // At 0 W (soc ≈ 19.1 °C) memory and SSD sit at 43 and 33 °C.
    test::TextRecorder idle;
    // The estimate falls 0.42 W per degree, so 18 / 0.42 ≈ 42.9 degrees below 62 it reaches zero.
    studioLabels(62 - 18 / 0.42, TemperatureUnit::celsius, idle);
    EXPECT_TRUE(idle.has("memory 43.0°C"));
    EXPECT_TRUE(idle.has("33.0°C"));
}

TEST(StudioSectionXrayTest, DesktopFamiliesDrawWithTheirRenderers) {
    // Addresses are compared: the lookup must return the shared instance itself.
    EXPECT_EQ(chassisRendererFor(ChassisFamily::studioSection), &StudioSectionXray::shared());
    EXPECT_EQ(chassisRendererFor(ChassisFamily::miniSection), &MiniSectionXray::shared());
    EXPECT_EQ(chassisRendererFor(ChassisFamily::imacChin), &ChinXray::shared());
}
