// The all-in-one's chin drawn as the host would. Every fan count in both inks, and a missing reading:
// ChassisRendererTest.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/ChinXrayGeometry.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Xray/RendererHarness.h"

using namespace norlo;

namespace {

const ChinXray& chinRenderer() {
    return ChinXray::shared();
}

// The layers under the housings only: the case and the furniture.
QImage under(int fans) {
    const ChassisLayout layout = chinRenderer().layout(fans);
    const XrayTelemetry telemetry = test::telemetryAt(62, false);
    QImage image(int(layout.width), int(layout.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    chinRenderer().drawChassis(p, layout, telemetry);
    chinRenderer().drawFurniture(p, layout, telemetry);
    return image;
}

} // namespace

TEST(ChinXrayTest, GrillesAndPlatesFollowTheSeats) {
    const QImage none = under(0);
    const QImage one = under(1);
    const QImage two = under(2);
    const QRgb body = XrayInk::dark().body.rgb();
    const QRgb plate = XrayInk::dark().boardPlate.rgb();
    // A grille plate under the left blower only with two fans (below the board, above the intake line).
    EXPECT_EQ(one.pixelColor(200, 249).rgb(), body);
    EXPECT_NE(two.pixelColor(200, 249).rgb(), body);
    // Without a fan the right plate is a plain rectangle; with one it ends in a cap round the blower.
    EXPECT_EQ(none.pixelColor(850, 140).rgb(), plate);
    EXPECT_EQ(one.pixelColor(850, 140).rgb(), body);
    EXPECT_EQ(one.pixelColor(858, 190).rgb(), plate);
    // The main plate wraps the left blower only when there is one.
    EXPECT_EQ(one.pixelColor(160, 140).rgb(), plate);
    EXPECT_EQ(two.pixelColor(160, 140).rgb(), body);
}

TEST(ChinXrayTest, LanesRunFromTheGrilleToTheVent) {
    const auto& r = chinRenderer();
    struct Case {
        int fans;
        std::size_t lanes;
    } cases[] = {{0, 0}, {1, 5}, {2, 10}};
    for (const auto& c : cases) {
        const ChassisLayout layout = r.layout(c.fans);
        std::size_t total = 0;
        for (int seat = 0; seat < int(layout.seats.size()); ++seat) {
            total += r.lanes(layout, seat).size();
        }
        EXPECT_EQ(total, c.lanes) << c.fans;
        EXPECT_TRUE(r.lanes(layout, int(layout.seats.size())).empty());
    }
    const ChassisLayout two = r.layout(2);
    const auto left = r.lanes(two, 0);
    const auto right = r.lanes(two, 1);
    for (int i = 0; i < 5; ++i) {
        const auto& l = left[std::size_t(i)].elements;
        ASSERT_EQ(l.size(), 249u); // through a via point
        EXPECT_EQ(l.front().points[0], QPointF(218 + 21 * (i - 2), 286));
        EXPECT_EQ(l.back().points[0], QPointF(484, 116 + 3 * (i - 2)));
        EXPECT_EQ(right[std::size_t(i)].elements.back().points[0], QPointF(516, 116 + 3 * (i - 2)));
    }
    ChassisLayout ventless = two;
    ventless.vent.reset();
    EXPECT_TRUE(r.lanes(ventless, 0).empty());
}

TEST(ChinXrayTest, FadesAtTheBottomAndAroundTheVent) {
    const ChassisLayout layout = chinRenderer().layout(2);
    const auto fades = chinRenderer().fades(layout);
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0].rect, QRectF(0, 254, 1000, 46));
    EXPECT_EQ(fades[0].from, QPointF(0, 294));
    EXPECT_EQ(fades[1].rect, QRectF(424, 40, 152, 152));
    EXPECT_EQ(fades[1].spot, QPointF(500, 116));
    EXPECT_EQ(fades[1].spotRadius, 76);
    // The vent erases fully at its centre and not at all beyond the radius.
    EXPECT_DOUBLE_EQ(fades[1].erasure({500, 116}), 1);
    EXPECT_DOUBLE_EQ(fades[1].erasure({500, 116 + 80}), 0);
    ChassisLayout ventless = layout;
    ventless.vent.reset();
    EXPECT_EQ(chinRenderer().fades(ventless).size(), 1u);
}

TEST(ChinXrayTest, LabelTextsUnitsAndInks) {
    test::LanguageGuard english("en");
    const ChassisLayout none = chinRenderer().layout(0);
    test::TextRecorder celsius;
    test::labelTexts(chinRenderer(), none, test::telemetryAt(62, false), celsius);
    // Both incoming-air labels stand even without fans.
    std::vector<double> airX;
    for (const auto& t : celsius.texts) {
        if (t.text == "24°C in") {
            airX.push_back(t.at.x());
        }
    }
    ASSERT_EQ(airX.size(), 2u);
    EXPECT_LT(airX[0], 170);
    EXPECT_GT(airX[1], 770);
    for (const char* text :
         {"logic board", "speaker", "heatsink", "72.4°C", "38.4°C", "memory 50.2°C", "MEM"}) {
        EXPECT_TRUE(celsius.has(text)) << text;
    }
    // The memory and SSD parts are below 70 °C: their short labels are teal.
    EXPECT_EQ(celsius.find("MEM").colour, QColor(8, 34, 46));

    test::TextRecorder fahrenheit;
    test::labelTexts(chinRenderer(), none, test::telemetryAt(62, false, TemperatureUnit::fahrenheit),
                     fahrenheit);
    for (const char* text : {"75°F in", "143.6°F", "162.3°F", "101.1°F", "memory 122.4°F"}) {
        EXPECT_TRUE(fahrenheit.has(text)) << text;
    }

    test::TextRecorder at70;
    test::labelTexts(chinRenderer(), none, test::telemetryAt(70, false), at70);
    test::TextRecorder above;
    test::labelTexts(chinRenderer(), none, test::telemetryAt(70.1, false), above);
    EXPECT_EQ(at70.find("SoC").colour, QColor(8, 34, 46));
    EXPECT_EQ(at70.find("70.0°C").colour, QColor(8, 34, 46));
    EXPECT_EQ(above.find("SoC").colour, QColor(27, 18, 6));
    EXPECT_EQ(above.find("70.1°C").colour, QColor(27, 18, 6));
}
