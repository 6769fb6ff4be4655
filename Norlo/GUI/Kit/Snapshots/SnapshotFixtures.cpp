/*
 * Makes the models, settings, presets, charts and series that stand in for user data in the
 * pictures. steadyEnvironment and steadyService fix the time and the random seed, freshModel joins
 * them into a model, and the shared models are built on freshModel. The SnapshotPass owns the
 * clock, the models and the settings, and its scratch store receives what they save, so none of
 * them may be used after the pass ends.
 */
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "Norlo/AppCore/Model/Clock.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"
#include "NorloCore/Localization.h"
#include "NorloCore/Uuid.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo {

namespace {

// The pictures were drawn from models refreshed a few microseconds apart: a clock that does not move shows
// what they showed, minus the chance.
constexpr double steadyMoment = 1000;
// The service's draws and the model's start-up history.
constexpr std::uint64_t steadySeed = 7;

// Uptime stands at the steady moment and the date at the real one when the pass began.
class StandingClock final : public Clock {
public:
    double uptime() const override { return steadyMoment; }
    double now() const override { return date_; }

private:
    // Read once, when the first steadyEnvironment call of a pass makes the clock, so every model
    // of that pass sees the same date.
    double date_ = SystemClock::shared().now();
};

} // namespace

SheetModelEnvironment SnapshotFixtures::steadyEnvironment(SnapshotPass& pass) {
    auto clock =
        pass.reuse<StandingClock>("standing clock", [] { return std::make_shared<StandingClock>(); });
    SheetModelEnvironment environment;
    // The environment holds a bare pointer and the pass owns the clock. The clock joins the pass
    // before freshModel keeps its model, so the pass, which releases in reverse, lets go of the
    // model first.
    environment.clock = clock.get();
    environment.savedConfig = &pass.scratchDefaults();
    environment.randomSeed = steadySeed;
    return environment;
}

std::shared_ptr<SimulatedFanService> SnapshotFixtures::steadyService(Service service) {
    return std::make_shared<SimulatedFanService>(
        service.fans, service.dense, service.failed, service.parked, [] { return steadyMoment; },
        SimulatedFanService::seededRandom(steadySeed));
}

std::shared_ptr<SheetModel> SnapshotFixtures::freshModel(SnapshotPass& pass, Service service, int refreshes) {
    auto model = std::make_shared<SheetModel>(steadyService(service), steadyEnvironment(pass));
    for (int i = 0; i < refreshes; ++i) {
        model->refreshOnce();
    }
    pass.keep(model);
    return model;
}

SheetModel& SnapshotFixtures::cardModel(SnapshotPass& pass) {
    // freshModel adds objects to the pass while reuse is still running, and reuse then stores the
    // same model again. That works because reuse takes its index only after the maker has
    // returned.
    return *pass.reuse<SheetModel>("card model", [&pass] { return freshModel(pass, {}, 0); });
}

void SnapshotFixtures::pinAvailability(SheetModel& model, ControlAvailability availability) {
    model.setPinnedAvailability(availability);
    model.setControlAvailability(availability);
}

// A second call ends the lease that the first one armed, so on a shared model the number of calls
// decides what is drawn.
void SnapshotFixtures::boostStep(SheetModel& model) {
    if (model.service().fans().empty()) {
        return;
    }
    if (model.leaseActive()) {
        model.endLease(true);
    } else {
        model.armLease(LeaseKind::boost, 60.0);
    }
}

std::shared_ptr<SheetModel> SnapshotFixtures::wakingModel(SnapshotPass& pass) {
    return pass.reuse<SheetModel>("waking model", [&pass] {
        Service parked{2};
        parked.parked = true;
        auto model = freshModel(pass, parked, 1);
        // The refresh comes first, so the model has read the fans at rest before the boost. Both
        // clocks stand still, so the wake-up does not move on by itself.
        boostStep(*model);
        return model;
    });
}

std::shared_ptr<AppSettings> SnapshotFixtures::ephemeralSettings(SnapshotPass& pass) {
    auto settings = std::make_shared<AppSettings>(pass.scratchDefaults(), AppSettings::Platform{}, true);
    pass.keep(settings);
    return settings;
}

// An unknown name is no error: the result has an identifier and that name, and everything else
// stays at its defaults.
CustomPreset SnapshotFixtures::demoPreset(std::string_view name) {
    CustomPreset p;
    p.id = Uuid::random();
    p.name = std::string(name);
    if (name == "Xcode builds") {
        p.base = FanPreset::balanced;
        p.rules = {{"CPU die average", RuleOp::above, 68, 3800, RuleJoin::and_},
                   {"Heatsink left", RuleOp::above, 88, 5000, RuleJoin::and_}};
    } else if (name == "Night quiet") {
        p.base = FanPreset::silent;
        p.rules = {{"CPU die average", RuleOp::below, 82, 2400, RuleJoin::and_}};
    } else if (name == "Dust purge") {
        p.base = FanPreset::silent;
        p.rules = {{"CPU die average", RuleOp::above, 78, 4400, RuleJoin::and_}};
        p.curve = std::vector<CurvePoint>{{30, 1400}, {55, 1900}, {75, 3200}, {95, 5200}};
        p.timed = {TimedRule{Uuid::random(), 10, 20, 4000}};
    } else if (name == "Night silence") {
        p.base = FanPreset::silent;
        p.curve = std::vector<CurvePoint>{{30, 0}, {56, 900}, {74, 2800}, {95, 5200}};
    }
    return p;
}

std::vector<CustomPreset> SnapshotFixtures::savedPresets() {
    return {demoPreset("Xcode builds"), demoPreset("Night quiet")};
}

std::vector<std::string> SnapshotFixtures::widgetSlots() {
    return {"Silent", "Balanced", "Xcode builds"};
}

std::vector<CustomChart> SnapshotFixtures::historyCharts() {
    return {
        CustomChart(Uuid::random(), "P-cores", {"TC0D", "TC1C", "TC2C", "TC3C"}, ChartReading::average, 0),
        CustomChart(Uuid::random(), "", {"Ts0P"}, ChartReading::average, 1)};
}

CustomChart SnapshotFixtures::singleSensorChart() {
    return CustomChart(Uuid::random(), "", {"TC0D"}, ChartReading::average, 0);
}

CustomChart SnapshotFixtures::buildHeatChart() {
    return CustomChart(Uuid::random(), "Build heat", {"TC0D", "TC1C", "TC2C", "TC3C", "TC4C"},
                       ChartReading::max, 2);
}

std::set<NotchStat> SnapshotFixtures::menuBarStats() {
    return {NotchStat::icon, NotchStat::rail, NotchStat::temperature};
}

std::string SnapshotFixtures::helperFailureText() {
    return L("The helper was installed, but it is not answering. Fan control is still off.") +
           "\n\nnorlo-helper: listening on /var/run/norlo-helper.sock for uid 501, 2 fans  \u00d74";
}

std::vector<double> SnapshotFixtures::seeded(const CustomChart& chart, const SheetModel& model, double swing,
                                             int points) {
    std::map<std::string, double> temps;
    for (const SensorReading& reading : model.sensorsList()) {
        temps.emplace(reading.key, reading.temp);
    }
    double sum = 0;
    int read = 0;
    for (const std::string& key : chart.keys) {
        // One NaN or infinite reading would spoil the whole mean, so such a sensor counts as
        // unread.
        if (auto found = temps.find(key); found != temps.end() && std::isfinite(found->second)) {
            sum += found->second;
            ++read;
        }
    }
    std::int64_t total = model.history().totalSamples;
    // A negative request becomes 0, and a request beyond the history is cut: 300 points over 16
    // samples give 16.
    std::int64_t n = std::min<std::int64_t>(total, std::max(points, 0));
    if (read == 0 || n <= 0) {
        return {};
    }
    double mean = sum / read;
    auto raw = [&](std::int64_t i) {
        // A sawtooth rising from 0 to 1.44 every 13 samples rides on a slow sine of about 295
        // samples. Both follow the absolute sample index.
        return double(i % 13) * 0.12 + (mean + std::sin(double(i) / 47) * swing);
    };
    // Moves the whole series so that its last value lands on the mean. With 14 samples and a swing
    // of 10, index 13 has no sawtooth part and sin(13/47) is about 0.273, so every value drops by
    // about 2.73.
    double shift = raw(total - 1) - mean;
    std::vector<double> series;
    series.reserve(std::size_t(n));
    for (std::int64_t i = total - n; i < total; ++i) {
        series.push_back(raw(i) - shift);
    }
    return series;
}

} // namespace norlo
