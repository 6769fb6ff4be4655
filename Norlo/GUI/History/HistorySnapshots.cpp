// The history and chart views of the snapshot catalogue: the rows of the history area.
#include <memory>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/History/CustomChartEditor.h"
#include "Norlo/GUI/History/HeatFlowCard.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/History/HistorySnapshots.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"

namespace norlo {

namespace {

// Every history shot and chart editor reads the same two demo charts; the charts model is the one
// whose series the custom-charts shot seeds and the editors preview.
constexpr int chartsModelRefreshes = 120;
constexpr int previewPoints = 60;

SnapshotFixtures::Service denseService() {
    SnapshotFixtures::Service service;
    service.dense = true;
    return service;
}

// The demo charts are stored before the settings are handed out, because seedCharts and the
// "first" editor variant read them back from here.
AppSettings& chartSettings(SnapshotPass& pass) {
    return *pass.reuse<AppSettings>("chart settings", [&pass] {
        auto settings = SnapshotFixtures::ephemeralSettings(pass);
        settings->setCustomCharts(SnapshotFixtures::historyCharts());
        return settings;
    });
}

// Seeds each stored chart with its (swing, points) in chart order; a points value below 0 means the
// model's whole history.
void seedCharts(SheetModel& model, AppSettings& settings, const std::vector<std::pair<double, int>>& shapes) {
    const std::vector<CustomChart>& charts = settings.customCharts();
    std::vector<std::pair<CustomChart, std::vector<double>>> seeds;
    // Stops at the shorter list: a chart without a shape gets no seed, and a shape without a chart
    // is ignored.
    for (std::size_t i = 0; i < charts.size() && i < shapes.size(); ++i) {
        const auto [swing, points] = shapes[i];
        // A shape of {5.0, -1} takes its length from the model's totalSamples, while {2.0, 12}
        // gives exactly 12 points.
        const int n = points < 0 ? int(model.history().totalSamples) : points;
        seeds.emplace_back(charts[i], SnapshotFixtures::seeded(charts[i], model, swing, n));
    }
    model.seedChartSeries(seeds);
}

SheetModel& chartsModel(SnapshotPass& pass) {
    return *pass.reuse<SheetModel>("charts model", [&pass] {
        auto model = SnapshotFixtures::freshModel(pass, denseService(), chartsModelRefreshes);
        seedCharts(*model, chartSettings(pass), {{5.0, -1}, {2.0, -1}});
        return model;
    });
}

SnapshotShot screen(SnapshotPass& pass, SheetModel& model, HistoryRange range) {
    auto view = std::make_unique<HistoryScreen>(model, pass.theme(), range, &chartSettings(pass));
    view->resize(940, 1200);
    // The 1200 above is only provisional: the width stays at 940 and the height comes from the
    // size hint, read once that width is set. 940 is also above HistoryScreen::compactWidth (830).
    view->resize(940, view->sizeHint().height());
    SnapshotShot shot;
    shot.view = std::move(view);
    return shot;
}

// Picks a draft by variant and opens the editor on it; an unknown variant, or "first" with no
// stored charts, gives an empty shot. Only "build-heat" clears isNew.
SnapshotShot editor(SnapshotPass& pass, const std::string& variant) {
    AppSettings& settings = chartSettings(pass);
    SheetModel& model = chartsModel(pass);
    CustomChart draft;
    bool isNew = true;
    double swing = 5;
    if (variant == "first") {
        const std::vector<CustomChart> charts = settings.customCharts();
        if (charts.empty()) {
            return {};
        }
        draft = charts.front();
    } else if (variant == "single") {
        draft = SnapshotFixtures::singleSensorChart();
        swing = 2;
    } else if (variant == "build-heat") {
        draft = SnapshotFixtures::buildHeatChart();
        isNew = false;
    } else {
        return {};
    }
    // The editor keeps this callback beyond this function, so swing is captured by value; the
    // model is captured by reference and has to outlive the view. Each call asks for 60 points of
    // the chart it is given.
    auto preview = [&model, swing](const CustomChart& chart) {
        return SnapshotFixtures::seeded(chart, model, swing, previewPoints);
    };
    // The editor keeps the user's settings (its unit), as it does in the window.
    auto view = std::make_unique<CustomChartEditor>(draft, pass.theme(), model.sensorsList(), isNew,
                                                    settings.customCharts().size(), preview);
    view->adjustSize();
    SnapshotShot shot;
    shot.view = std::move(view);
    return shot;
}

} // namespace

// Matches the row's view name against the ones drawn here and falls through to an empty shot for
// any other name. Only "chart-editor" also reads the row's variant.
SnapshotShot historySnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    if (row.view == "heatflow") {
        auto card =
            std::make_unique<HeatFlowCard>(SnapshotFixtures::cardModel(pass), 520, true, pass.theme());
        // The constructor receives the theme alone; this call also passes the pass's dark flag.
        card->setTheme(pass.theme(), pass.dark());
        SnapshotShot shot;
        shot.view = std::move(card);
        return shot;
    }
    if (row.view == "history-24h-collecting") {
        // One refresh instead of the 120 used for the other history shots, so the day range is
        // shown with its history barely begun.
        return screen(pass, *SnapshotFixtures::freshModel(pass, denseService(), 1), HistoryRange::day);
    }
    if (row.view == "history-custom-charts") {
        return screen(pass, chartsModel(pass), HistoryRange::oneMinute);
    }
    if (row.view == "history-collecting") {
        // Uses a fresh model rather than chartsModel, keeping the short series seeded below apart
        // from the full-length ones that the custom-charts shot and the editors read.
        SheetModel& model = *SnapshotFixtures::freshModel(pass, denseService(), chartsModelRefreshes);
        // The first chart gets a single point and the second gets 12, so the two cards show
        // different early stages of collecting.
        seedCharts(model, chartSettings(pass), {{5.0, 1}, {2.0, 12}});
        return screen(pass, model, HistoryRange::oneMinute);
    }
    if (row.view == "chart-editor") {
        return editor(pass, row.variant);
    }
    return {};
}

} // namespace norlo
