#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include <QAccessible>
#include <QCoreApplication>

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Catalogue/AreaSnapshots.h"
#include "Norlo/GUI/Catalogue/Snapshot.h"
#include "Norlo/GUI/Control/FanCard.h"
#include "Norlo/GUI/Control/SensorChooser.h"
#include "Norlo/GUI/History/ChartSpec.h"
#include "Norlo/GUI/History/CustomChartEditor.h"
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"
#include "Norlo/GUI/Panel/MenuBarStripView.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/PillRow.h"
#include "NorloCore/NumberFormat.h"
#include "support/CatalogueStems.h"
#include "support/EnvironmentGuard.h"
#include "support/ImageDifference.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

TEST(SnapshotCatalogueTest, OnePassWritesExactlyTheCatalogueInOrder) {
    const std::vector<std::string> expected(test::catalogueStems.begin(), test::catalogueStems.end());
    std::vector<SnapshotRow> rows = SnapshotCatalogue::rows();
    ASSERT_EQ(rows.size(), expected.size());
    std::set<std::string> files;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].fileName("dark"), expected[i] + "-dark.png") << i;
        EXPECT_TRUE(files.insert(rows[i].fileName("light")).second) << rows[i].stem;
        EXPECT_FALSE(rows[i].view.empty());
    }
    // Window-writer rows are exactly the main-window shots drawn at the window's size: every "window-" row
    // but the many sensors, drawn taller than the window.
    for (const SnapshotRow& row : rows) {
        const bool windowShot = row.stem.starts_with("window-") && row.stem != "window-sensors-many-";
        EXPECT_EQ(row.wrap == SnapshotWrap::window, windowShot) << row.stem;
    }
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

namespace {

// The catalogue row with this file stem.
SnapshotRow catalogueRow(const std::string& stem) {
    for (const SnapshotRow& row : SnapshotCatalogue::rows()) {
        if (row.stem == stem) {
            return row;
        }
    }
    ADD_FAILURE() << "no row " << stem;
    return {};
}

// A row's view, laid out as the tool lays it out, under the row's own motion setting.
SnapshotShot built(const std::string& stem, SnapshotPass& pass) {
    SnapshotRow row = catalogueRow(stem);
    ReduceMotionOverride motion(row.reduceMotion);
    SnapshotShot shot = makeSnapshot(row, pass);
    if (shot.view) {
        shot.view->setAttribute(Qt::WA_DontShowOnScreen, true);
        shot.view->show();
        QCoreApplication::processEvents();
    }
    return shot;
}

// The custom chart cards of a history shot, by title.
std::map<std::string, ChartSpec> customCards(QWidget& screen) {
    std::map<std::string, ChartSpec> cards;
    for (HistoryChartCard* card : screen.findChildren<HistoryChartCard*>()) {
        if (card->spec().reading) {
            cards.emplace(card->spec().label, card->spec());
        }
    }
    return cards;
}

TEST(SnapshotCatalogueTest, HistoryRowsDrawTheDemoChartsWithTheirSeededSeries) {
    SnapshotPass pass(true);
    const std::int64_t refreshed120 = SheetModel::syntheticSamples + 120;
    struct Case {
        const char* stem;
        std::int64_t pCores; // samples of the "P-cores" series
        std::int64_t palm;   // samples of the unnamed "Ts0P" series
    };
    for (Case c :
         {Case{"history-24h-collecting-", 0, 0}, Case{"history-custom-charts-", refreshed120, refreshed120},
          Case{"history-collecting-", 1, 12}}) {
        SnapshotShot shot = built(c.stem, pass);
        ASSERT_TRUE(shot.view) << c.stem;
        auto cards = customCards(*shot.view);
        ASSERT_EQ(cards.size(), 2u) << c.stem;
        ASSERT_TRUE(cards.count("P-cores")) << c.stem;
        EXPECT_EQ(cards["P-cores"].samples, c.pCores) << c.stem;
        cards.erase("P-cores");
        EXPECT_EQ(cards.begin()->second.samples, c.palm) << c.stem;
    }
}

TEST(SnapshotCatalogueTest, ChartEditorsShowTheirDraftsAndSeededPreviews) {
    SnapshotPass pass(false);
    struct Case {
        const char* stem;
        std::string name;
        std::vector<std::string> keys;
        ChartReading reading;
        int palette;
    };
    const std::vector<Case> cases = {
        {"chart-editor-", "P-cores", {"TC0D", "TC1C", "TC2C", "TC3C"}, ChartReading::average, 0},
        {"chart-editor-one-", "", {"TC0D"}, ChartReading::average, 0},
        {"chart-editor-edit-", "Build heat", {"TC0D", "TC1C", "TC2C", "TC3C", "TC4C"}, ChartReading::max, 2},
    };
    for (const Case& c : cases) {
        SnapshotShot shot = built(c.stem, pass);
        auto* editor = dynamic_cast<CustomChartEditor*>(shot.view.get());
        ASSERT_NE(editor, nullptr) << c.stem;
        EXPECT_EQ(editor->draft().name, c.name) << c.stem;
        EXPECT_EQ(editor->draft().keys, c.keys) << c.stem;
        EXPECT_EQ(editor->draft().reading, c.reading) << c.stem;
        EXPECT_EQ(editor->draft().paletteIndex, c.palette) << c.stem;
        // Seeded over the charts model's last 60 samples, ending at the mean of the chart's readings.
        SheetModel& charts =
            *pass.reuse<SheetModel>("charts model", [] { return std::shared_ptr<SheetModel>(); });
        ASSERT_EQ(editor->series().size(), 60u) << c.stem;
        double sum = 0;
        for (const std::string& key : c.keys) {
            for (const SensorReading& r : charts.sensorsList()) {
                if (r.key == key) {
                    sum += r.temp;
                    break;
                }
            }
        }
        EXPECT_NEAR(editor->series().back(), sum / double(c.keys.size()), 1e-9) << c.stem;
    }
}

TEST(SnapshotCatalogueTest, StatusItemAndPanelRowsFollowTheirSetUps) {
    SnapshotPass pass(true);
    // The mark styles sit beside the thermal rail and the temperature.
    for (auto [stem, style] : {std::pair{"menubar-blades-", MarkStyle::blades},
                               {"menubar-ring-", MarkStyle::ring},
                               {"menubar-dot-", MarkStyle::dot}}) {
        SnapshotShot shot = built(stem, pass);
        auto* strip = dynamic_cast<MenuBarStripView*>(shot.view.get());
        ASSERT_NE(strip, nullptr) << stem;
        EXPECT_EQ(strip->content().stats,
                  (std::vector<NotchStat>{NotchStat::icon, NotchStat::rail, NotchStat::temperature}))
            << stem;
        EXPECT_EQ(strip->content().markStyle, style) << stem;
    }
    // The plain status item shows the user's own items.
    SnapshotShot plain = built("menubar-", pass);
    auto* strip = dynamic_cast<MenuBarStripView*>(plain.view.get());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->content(),
              MenuBarStripContent::of(SnapshotFixtures::cardModel(pass), AppSettings::shared()));

    // The heat-flow card, the plain status item and the header pills share one model, never refreshed.
    built("heatflow-", pass);
    built("header-pills-", pass);
    EXPECT_EQ(SnapshotFixtures::cardModel(pass).history().totalSamples, SheetModel::syntheticSamples);

    // The notch widget is drawn around a 196-point notch.
    SnapshotShot widget = built("notch-widget-", pass);
    auto* panel = dynamic_cast<NotchPanelView*>(widget.view.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->notchMetrics().gap, 196);
    EXPECT_TRUE(panel->notchMetrics().wrap);

    // No row sets reduce motion: the boost pill wears its ring.
    SnapshotShot pills = built("header-pills-", pass);
    auto* pill = pills.view->findChild<BoostPill*>();
    ASSERT_NE(pill, nullptr);
    {
        ReduceMotionOverride motion(catalogueRow("header-pills-").reduceMotion);
        EXPECT_FALSE(pill->ringRect().isEmpty());
    }
}

TEST(SnapshotCatalogueTest, SensorChooserDrawsTheModelsOwnReadings) {
    SnapshotPass pass(false);
    SnapshotShot shot = built("sensor-chooser-", pass);
    auto* chooser = dynamic_cast<SensorChooser*>(shot.view.get());
    ASSERT_NE(chooser, nullptr);
    // Opened on the first reading, whose group is unfolded: the simulated machine's CPU sensors, and none
    // it does not report.
    auto model = SnapshotFixtures::freshModel(pass, {}, 1);
    ASSERT_FALSE(model->sensorsList().empty());
    EXPECT_NE(chooser->row(model->sensorsList().front().key), nullptr);
    EXPECT_NE(chooser->row("TC1C"), nullptr);
    EXPECT_EQ(chooser->row("Tp01"), nullptr);
}

} // namespace

namespace {

// The fans screen's rows show the fans at the speeds they hold: the display has caught up with what the
// polls read, instead of keeping the speed the model started from.
// The helper sheet is 470 wide in every state, whatever width its texts hint at: each picture frames the
// whole card with 24 on either side.
TEST(SnapshotCatalogueTest, HelperSheetPicturesFrameTheWholeCard) {
    SnapshotPass pass(true);
    for (const char* stem : {"enable-control-notInstalled-", "enable-control-silent-",
                             "enable-control-stale-", "enable-control-current-"}) {
        const SnapshotRow row = catalogueRow(stem);
        const QImage image = Snapshot::renderRow(row, pass);
        EXPECT_EQ(image.width(), 2 * int(EnableControlSheet::width + 2 * row.padding)) << stem;
    }
}

TEST(SnapshotCatalogueTest, FansRowsShowTheHeldSpeeds) {
    SnapshotPass pass(false);
    for (const char* stem : {"window-fans-constant-", "window-fans-failed-"}) {
        SnapshotShot shot = built(stem, pass);
        ASSERT_TRUE(shot.view && shot.windowModel) << stem;
        const SheetModel& model = *shot.windowModel;
        const QList<FanCard*> cards = shot.view->findChildren<FanCard*>();
        ASSERT_EQ(std::size_t(cards.size()), model.fanTargets().size()) << stem;
        for (std::size_t i = 0; i < model.fanTargets().size(); ++i) {
            if (model.isFanFailed(int(i))) {
                continue;
            }
            ASSERT_EQ(model.fanModes()[i], SheetModel::Mode::constant) << stem << i;
            EXPECT_EQ(model.fanDisplayRpms()[i], model.fanTargets()[i]) << stem << i;
            const QString spoken =
                QAccessible::queryAccessibleInterface(cards[qsizetype(i)])->text(QAccessible::Description);
            EXPECT_TRUE(spoken.startsWith(QString::fromStdString(formatRPM(model.fanTargets()[i]))))
                << stem << i << ": " << spoken.toStdString();
        }
    }
}

} // namespace

namespace {

// Rows whose readings, series or moving parts once followed the clock and chance: each is drawn twice, in
// passes of its own, and must come out the same picture, so that two builds' catalogues compare pixel by
// pixel.
TEST(SnapshotCatalogueTest, ARowDrawnTwiceIsTheSamePicture) {
    test::EnvironmentGuard snapshot("NORLO_SNAPSHOT", "catalogue");
    for (const std::string stem : {"window-chassis-neutral-", "notch-tab-overview-", "notch-panel-waking-",
                                   "history-collecting-", "discovery-"}) {
        const SnapshotRow row = catalogueRow(stem);
        for (bool dark : {false, true}) {
            QImage first;
            {
                SnapshotPass pass(dark);
                first = Snapshot::renderRow(row, pass);
            }
            SnapshotPass pass(dark);
            const QImage second = Snapshot::renderRow(row, pass);
            ASSERT_FALSE(first.isNull()) << stem;
            ASSERT_EQ(first.size(), second.size()) << stem;
            EXPECT_TRUE(first == second) << stem << (dark ? "dark" : "light") << ": up to "
                                         << test::largestDifference(first, second) << " levels apart";
        }
    }
}

// Longer than a second: ages are shown in whole seconds.
constexpr auto laterBy = 1100ms;

// What follows time on a catalogue model's side (the history's age, the display's springs) stands still: a
// screen built a while after its model was made, as a slow render builds it, shows what one built at once
// shows.
TEST(SnapshotCatalogueTest, AModelShownLaterShowsWhatItShowedAtOnce) {
    test::EnvironmentGuard snapshot("NORLO_SNAPSHOT", "catalogue");
    const SnapshotRow row = catalogueRow("history-collecting-");
    const ReduceMotionOverride motion(row.reduceMotion);
    SnapshotPass pass(false);
    auto settings = SnapshotFixtures::ephemeralSettings(pass);
    settings->setCustomCharts(SnapshotFixtures::historyCharts());
    const auto shown = [&](std::chrono::milliseconds after) {
        auto model = SnapshotFixtures::freshModel(pass, {.fans = 2, .dense = true}, 120);
        std::vector<std::pair<CustomChart, std::vector<double>>> seeds;
        for (const CustomChart& chart : settings->customCharts()) {
            seeds.emplace_back(chart, SnapshotFixtures::seeded(chart, *model, 2, 12));
        }
        model->seedChartSeries(seeds);
        std::this_thread::sleep_for(after);
        SnapshotShot shot;
        shot.view =
            std::make_unique<HistoryScreen>(*model, pass.theme(), HistoryRange::oneMinute, settings.get());
        return Snapshot::renderShot(row, pass, shot);
    };
    const QImage atOnce = shown(0ms);
    const QImage later = shown(laterBy);
    ASSERT_FALSE(atOnce.isNull());
    EXPECT_TRUE(atOnce == later) << "up to " << test::largestDifference(atOnce, later) << " levels apart";
}

} // namespace
