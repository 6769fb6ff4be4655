// The history and chart views of the snapshot catalogue: the rows of the history area.
#include <cmath>
#include <memory>

#include <QDir>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "Norlo/GUI/History/CustomChartEditor.h"
#include "Norlo/GUI/History/HeatFlowCard.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/History/HistorySnapshots.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo {

namespace {

// A model over the simulated machine with settings of its own, kept for the pass.
struct HistoryDemo {
    UserDefaults defaults;
    AppEvents events;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<SheetModel> model;

    HistoryDemo() {
        AppSettings::Platform platform;
        platform.events = &events;
        platform.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        platform.usesUSMeasurementSystem = [] { return false; };
        settings = std::make_unique<AppSettings>(defaults, platform);
        SheetModel::Environment env;
        env.settings = settings.get();
        env.savedConfig = &defaults;
        env.events = &events;
        env.historyStore = HistoryStore((QDir::tempPath() + "/norlo-snapshot-history").toStdString());
        env.randomSeed = 11;
        env.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        model = std::make_unique<SheetModel>(std::make_shared<SimulatedFanService>(2, true), env);
        model->refreshOnce();
    }

    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& reading : model->sensorsList()) {
            out.push_back(reading.key);
        }
        return out;
    }

    // A steady history of the given length, one sample a second, ending now.
    void history(int samples) {
        HistoryBuffers buffers;
        const double now = model->clock().now();
        for (int i = 0; i < samples; ++i) {
            const double t = 58 + 6 * std::sin(i / 9.0) + 2 * std::sin(i / 2.3);
            buffers.append(t, 1900 + 320 * std::sin(i / 7.0), 18 + 0.42 * (t - 62), t - 8 + std::sin(i / 4.0),
                           now - double(samples - 1 - i));
        }
        model->setHistory(buffers);
    }

    // Custom charts with a minute and a half of their own values.
    void charts() {
        const auto k = keys();
        auto pick = [&](std::size_t from, std::size_t count) {
            std::vector<std::string> chosen;
            for (std::size_t i = from; i < k.size() && chosen.size() < count; ++i) {
                chosen.push_back(k[i]);
            }
            return chosen;
        };
        const std::vector<CustomChart> charts = {
            CustomChart(Uuid::random(), "Build heat", pick(0, 4), ChartReading::max, 0),
            CustomChart(Uuid::random(), "", pick(4, 3), ChartReading::average, 1),
            CustomChart(Uuid::random(), "", pick(2, 1), ChartReading::average, 2),
        };
        settings->setCustomCharts(charts);
        std::vector<std::pair<CustomChart, std::vector<double>>> seeds;
        const std::int64_t total = model->history().totalSamples;
        for (std::size_t c = 0; c < charts.size(); ++c) {
            std::vector<double> values(std::size_t(std::min<std::int64_t>(total, 90)));
            for (std::size_t i = 0; i < values.size(); ++i) {
                values[i] = 50 + 6 * double(c) + 5 * std::sin(double(i) / (6.0 + double(c)));
            }
            seeds.emplace_back(charts[c], values);
        }
        model->seedChartSeries(seeds);
    }
};

std::shared_ptr<HistoryDemo> demo(SnapshotPass& pass, const std::string& name) {
    return pass.reuse<HistoryDemo>(name, [] { return std::make_shared<HistoryDemo>(); });
}

SnapshotShot screen(SnapshotPass& pass, const std::shared_ptr<HistoryDemo>& d, HistoryRange range) {
    auto view = std::make_unique<HistoryScreen>(*d->model, pass.theme(), range, d->settings.get());
    view->resize(940, 1200);
    view->resize(940, view->sizeHint().height());
    SnapshotShot shot;
    shot.view = std::move(view);
    return shot;
}

SnapshotShot editor(SnapshotPass& pass, const std::string& variant) {
    auto d = demo(pass, "history editor model");
    const auto keys = d->keys();
    CustomChart draft(Uuid::random(), "", {}, ChartReading::average, 0);
    bool isNew = true;
    if (variant == "single" && !keys.empty()) {
        draft.keys = {keys.front()};
    } else if (variant == "build-heat") {
        draft = CustomChart(
            Uuid::random(), "Build heat",
            std::vector<std::string>(keys.begin(),
                                     keys.begin() + std::ptrdiff_t(std::min<std::size_t>(4, keys.size()))),
            ChartReading::max, 0);
        isNew = false;
    }
    auto preview = [](const CustomChart& chart) {
        std::vector<double> values;
        if (chart.keys.empty()) {
            return values;
        }
        for (int i = 0; i < 60; ++i) {
            values.push_back(62 + 7 * std::sin(i / 7.0) + 1.5 * std::sin(i / 1.7));
        }
        return values;
    };
    auto view = std::make_unique<CustomChartEditor>(draft, pass.theme(), d->model->sensorsList(), isNew, 1,
                                                    preview, d->settings.get());
    view->adjustSize();
    SnapshotShot shot;
    shot.view = std::move(view);
    return shot;
}

} // namespace

SnapshotShot historySnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    if (row.view == "heatflow") {
        auto d = demo(pass, "history heat model");
        auto card = std::make_unique<HeatFlowCard>(*d->model, 520, true, pass.theme(), d->settings.get());
        card->setTheme(pass.theme(), pass.dark());
        SnapshotShot shot;
        shot.view = std::move(card);
        return shot;
    }
    if (row.view == "history-24h-collecting") {
        auto d = demo(pass, "history young model");
        return screen(pass, d, HistoryRange::day);
    }
    if (row.view == "history-custom-charts") {
        auto d = demo(pass, "history charts model");
        d->history(180);
        d->charts();
        return screen(pass, d, HistoryRange::oneMinute);
    }
    if (row.view == "history-collecting") {
        auto d = demo(pass, "history empty model");
        d->model->setHistory(HistoryBuffers{});
        return screen(pass, d, HistoryRange::oneMinute);
    }
    if (row.view == "chart-editor") {
        return editor(pass, row.variant);
    }
    return {};
}

} // namespace norlo
