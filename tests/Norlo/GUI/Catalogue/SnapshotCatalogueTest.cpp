#include <cmath>
#include <set>

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Catalogue/Snapshot.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"
#include "support/CatalogueStems.h"

using namespace norlo;

namespace {

TEST(SnapshotCatalogueTest, OnePassWritesExactlyTheCatalogueInOrder) {
    const std::vector<std::string> expected(test::catalogueStems.begin(), test::catalogueStems.end());
    std::vector<SnapshotRow> rows = SnapshotCatalogue::rows();
    ASSERT_EQ(rows.size(), 66u);
    std::set<std::string> files;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].fileName("dark"), expected[i] + "-dark.png") << i;
        EXPECT_TRUE(files.insert(rows[i].fileName("light")).second) << rows[i].stem;
        EXPECT_FALSE(rows[i].view.empty());
    }
    // Window-writer rows are exactly the main-window shots drawn at the window's size.
    int windowRows = 0;
    for (const SnapshotRow& row : rows) {
        windowRows += row.wrap == SnapshotWrap::window ? 1 : 0;
    }
    EXPECT_EQ(windowRows, 6 + 2 + 5 + 2 + 4 + 1 + 1);
}

TEST(SnapshotCatalogueTest, SeededSeriesEndsAtTheCurrentMean) {
    SnapshotPass pass(true);
    auto model = SnapshotFixtures::freshModel(pass, {.fans = 2, .dense = true}, 3);
    ASSERT_FALSE(model->sensorsList().empty());
    const auto total = model->history().totalSamples;
    ASSERT_GT(total, 12);

    CustomChart chart = SnapshotFixtures::historyCharts().front();
    double mean = 0;
    int counted = 0;
    std::set<std::string> seen;
    for (const SensorReading& r : model->sensorsList()) {
        if (std::find(chart.keys.begin(), chart.keys.end(), r.key) != chart.keys.end() &&
            seen.insert(r.key).second) {
            mean += r.temp;
            ++counted;
        }
    }
    ASSERT_EQ(counted, 4) << "the dense simulation reads every key of the chart";
    mean /= counted;

    struct Case {
        int points;
        std::size_t length;
    };
    for (Case c :
         {Case{1, 1}, Case{12, 12}, Case{int(total) + 50, std::size_t(total)}, Case{0, 0}, Case{-3, 0}}) {
        std::vector<double> series = SnapshotFixtures::seeded(chart, *model, 5, c.points);
        ASSERT_EQ(series.size(), c.length) << c.points;
        if (!series.empty()) {
            EXPECT_DOUBLE_EQ(series.back(), mean) << c.points;
        }
    }
    // The shape: a slow wave of the swing plus a 13-sample saw-tooth, measured back from the last value.
    std::vector<double> series = SnapshotFixtures::seeded(chart, *model, 5, 12);
    auto raw = [&](std::int64_t i) { return double(i % 13) * 0.12 + std::sin(double(i) / 47) * 5; };
    for (std::size_t k = 0; k < series.size(); ++k) {
        std::int64_t i = total - 12 + std::int64_t(k);
        EXPECT_NEAR(series[k] - series.back(), raw(i) - raw(total - 1), 1e-9);
    }
    // Key order does not matter; keys without a reading are left out instead of dividing by nothing.
    CustomChart reordered = chart;
    std::reverse(reordered.keys.begin(), reordered.keys.end());
    EXPECT_EQ(SnapshotFixtures::seeded(reordered, *model, 5, 12), series);
    CustomChart withUnknown = chart;
    withUnknown.keys.push_back("ZZZZ");
    EXPECT_EQ(SnapshotFixtures::seeded(withUnknown, *model, 5, 12), series);
    CustomChart unread = chart;
    unread.keys = {"ZZZZ"};
    EXPECT_TRUE(SnapshotFixtures::seeded(unread, *model, 5, 12).empty());
    unread.keys = {};
    EXPECT_TRUE(SnapshotFixtures::seeded(unread, *model, 5, 12).empty());
}

TEST(SnapshotCatalogueTest, DemoFixtures) {
    CustomPreset purge = SnapshotFixtures::demoPreset("Dust purge");
    ASSERT_TRUE(purge.curve.has_value());
    EXPECT_EQ(purge.curve->size(), 4u);
    ASSERT_EQ(purge.timed.size(), 1u);
    EXPECT_EQ(purge.timed[0].everyMinutes, 10);
    EXPECT_EQ(purge.timed[0].forSeconds, 20);
    EXPECT_EQ(purge.timed[0].rpm, 4000);
    EXPECT_NE(SnapshotFixtures::demoPreset("Dust purge").id, purge.id) << "new identifiers each time";
    EXPECT_EQ(SnapshotFixtures::savedPresets().front().name, "Xcode builds");
    EXPECT_EQ(SnapshotFixtures::helperFailureText().size(), 156u);
    EXPECT_EQ(SnapshotFixtures::buildHeatChart().keys.size(), 5u);
}

} // namespace

namespace {

// A view of a fixed size that paints itself one colour.
class Swatch : public QWidget {
public:
    explicit Swatch(QSize size, QColor color) : color_(color) { resize(size); }
    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

TEST(SnapshotCatalogueTest, RowsAreWrappedAndSizedAtDoubleScale) {
    SnapshotPass light(false);
    auto shot = [](QSize size) { return SnapshotShot{std::make_unique<Swatch>(size, Qt::red), nullptr}; };
    auto row = [](SnapshotWrap wrap, double padding, QSizeF frame = {}) {
        return SnapshotRow{"x-", SnapshotArea::identity, "x", {}, wrap, padding, frame};
    };

    // Card: padding on every edge over the scheme background.
    QImage card = Snapshot::renderShot(row(SnapshotWrap::card, 24), light, shot({100, 50}));
    EXPECT_EQ(card.size(), QSize(2 * 148, 2 * 98));
    EXPECT_EQ(card.pixelColor(4, 4), SnapshotPass::schemeBackground(false));
    EXPECT_EQ(card.pixelColor(2 * 24 + 4, 2 * 24 + 4), QColor(Qt::red));

    // Sky backdrop with padding; a framed row takes the frame's size whatever the view's own.
    QImage band = Snapshot::renderShot(row(SnapshotWrap::paddedSky, 24), light, shot({60, 20}));
    EXPECT_EQ(band.pixelColor(2, 2), SnapshotPass::skyBackdrop());
    QImage framed = Snapshot::renderShot(row(SnapshotWrap::framed, 0, {620, 470}), light, shot({60, 20}));
    EXPECT_EQ(framed.size(), QSize(1240, 940));

    // The window writer: 1200 × 820, 1290 tall on the settings screen.
    auto model = SnapshotFixtures::freshModel(light, {});
    SnapshotShot window = shot({10, 10});
    window.windowModel = model;
    EXPECT_EQ(Snapshot::renderShot(row(SnapshotWrap::window, 0), light, window).size(), QSize(2400, 1640));
    model->setWindowNav(SheetModel::WindowScreen::settings);
    EXPECT_EQ(Snapshot::renderShot(row(SnapshotWrap::window, 0), light, window).size(), QSize(2400, 2580));

    // A row its area cannot draw yet gives no image.
    EXPECT_TRUE(Snapshot::renderShot(row(SnapshotWrap::card, 24), light, SnapshotShot{}).isNull());
}

} // namespace
