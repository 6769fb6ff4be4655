// The small desktop drawn as the host would. Both inks and a missing reading: ChassisRendererTest.

#include <QImage>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/MiniSectionXrayGeometry.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Xray/RendererHarness.h"

using namespace norlo;

namespace {

const MiniSectionXray& miniRenderer() {
    return MiniSectionXray::shared();
}

QImage drawMini(double soc, bool light) {
    return test::drawAsHost(miniRenderer(), miniRenderer().layout(1), test::telemetryAt(soc, light));
}

// Records the label texts with their positions and colours instead of judging pixels; the ink is
// the dark one throughout.
void miniLabels(double soc, TemperatureUnit unit, test::TextRecorder& recorder) {
    test::labelTexts(miniRenderer(), miniRenderer().layout(1), test::telemetryAt(soc, false, unit), recorder);
}

// Turns a recorded left end into a right end, for labels that are aligned at their right.
double advance(const std::string& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text));
}

} // namespace

TEST(MiniSectionXrayTest, ProtocolAnswers) {
    const auto& r = miniRenderer();
    // The layout doesn't depend on the fan count, not even for 0 or 3 fans.
    for (int fans : {0, 1, 3}) {
        EXPECT_EQ(r.layout(fans), ChassisLayout::miniSection()) << fans;
    }
    const ChassisLayout layout = r.layout(1);
    EXPECT_EQ(r.lanes(layout, 0).size(), 6u);
    EXPECT_TRUE(r.lanes(layout, 1).empty());
    EXPECT_TRUE(r.lanes(layout, -1).empty());
    // One shading for every seat, from the intake to past the rotor.
    const XrayInk& ink = XrayInk::dark();
    const XrayLaneShading shading = r.laneShading(layout, 0, ink);
    // Seat 5 doesn't exist and has no lanes, yet the shading ignores the seat and answers the
    // same.
    EXPECT_EQ(shading, r.laneShading(layout, 5, ink));
    EXPECT_EQ(shading.from, QPointF(120, 384));
    // The rotor box ends at x 843 and its middle is at y 272; the shading runs 60 and 24 beyond
    // that.
    EXPECT_NEAR(shading.to.x(), 843 + 60, 1e-9);
    EXPECT_NEAR(shading.to.y(), 272 + 24, 1e-9);
    ASSERT_EQ(shading.stops.size(), 3);
    EXPECT_EQ(shading.stops[1], (QGradientStop{0.42, ink.laneMid}));
    // Both fades on the bottom edge, 64 deep and 6 in: along the exhaust span first, then the intake span.
    const auto fades = r.fades(layout);
    ASSERT_EQ(fades.size(), 2u);
    // The expected fades below are built from these two spans, so the test stops here if one is
    // absent.
    ASSERT_TRUE(layout.exhaustSpan && layout.intakeSpan);
    EXPECT_EQ(fades[0], XrayFade::edge(ChassisEdge::bottom, layout, 64, 6, layout.exhaustSpan));
    EXPECT_EQ(fades[1], XrayFade::edge(ChassisEdge::bottom, layout, 64, 6, layout.intakeSpan));
}

TEST(MiniSectionXrayTest, RadiatorAndDieFollowTheTemperature) {
    const QImage cool = drawMini(35, false);
    const QImage hot = drawMini(95, false);
    const QPoint inRadiator(920, 330);
    // Just the direction is checked: heat raises red and, on the die, lowers blue. The exact ramp
    // colours may change without breaking this.
    EXPECT_GT(hot.pixelColor(inRadiator).red(), cool.pixelColor(inRadiator).red());
    const QPoint onDie(560, 145);
    EXPECT_GT(hot.pixelColor(onDie).red(), cool.pixelColor(onDie).red());
    EXPECT_GT(cool.pixelColor(onDie).blue(), hot.pixelColor(onDie).blue());
}

TEST(MiniSectionXrayTest, LabelTextsAnchorsAndUnits) {
    // The expected words are English, so the language is set before any label is recorded.
    test::LanguageGuard english("en");
    test::TextRecorder celsius;
    miniLabels(62, TemperatureUnit::celsius, celsius);
    // From a chip at 62 the heatsink is shown 11 degrees hotter, at 73.0; memory and SSD are
    // derived from the same reading.
    for (const char* text : {"heatsink", "73.0°C", "SoC", "62.0°C", "logic board", "memory 50.2°C", "SSD",
                             "38.4°C", "24°C in"}) {
        EXPECT_TRUE(celsius.has(text)) << text;
    }
    // "SoC" starts at the die's left + 14; its reading ends 12 inside the die's right.
    EXPECT_NEAR(celsius.find("SoC").at.x(), 500, 1.0);
    const auto reading = celsius.find("62.0°C");
    // The recorded point is the text's left end, so its width is added: the right end falls on
    // 618, 12 short of the die's edge at 630.
    EXPECT_NEAR(reading.at.x() + advance("62.0°C", Fonts::mono(15, QFont::Medium)), 618, 1.0);

    test::TextRecorder fahrenheit;
    miniLabels(62, TemperatureUnit::fahrenheit, fahrenheit);
    // Temperatures are derived in Celsius and converted for printing: 73.0 * 1.8 + 32 = 163.4, and
    // 50.2 becomes 122.36, printed as 122.4.
    for (const char* text : {"163.4°F", "143.6°F", "memory 122.4°F", "101.1°F", "75°F in"}) {
        EXPECT_TRUE(fahrenheit.has(text)) << text;
    }
    // The colour follows the temperature and not the printed number, so the unit must not alter
    // it.
    EXPECT_EQ(fahrenheit.find("163.4°F").colour, celsius.find("73.0°C").colour);

    test::TextRecorder at70;
    miniLabels(70, TemperatureUnit::celsius, at70);
    test::TextRecorder above;
    miniLabels(70.1, TemperatureUnit::celsius, above);
    EXPECT_EQ(at70.find("SoC").colour, QColor(8, 34, 46));
    EXPECT_EQ(above.find("SoC").colour, QColor(27, 18, 6));
    EXPECT_EQ(above.find("70.1°C").colour, QColor(27, 18, 6));
}
