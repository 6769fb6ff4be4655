// Chart series of the custom history charts, and the sentences and names the model composes for the
// surfaces that show them.
#include "Norlo/AppCore/Model/SheetModel.h"

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "NorloCore/CustomPreset.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/RelativeDate.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

// --- chart series ---

void SheetModel::refreshChartSeries() {
    const auto& charts = settings().customCharts();
    const auto keys = trackedKeys(charts);
    std::set<std::string> moved;
    std::set_symmetric_difference(trackedSensorKeys_.begin(), trackedSensorKeys_.end(), keys.begin(),
                                  keys.end(), std::inserter(moved, moved.end()));
    customSeries_.track(keys);
    trackedSensorKeys_ = keys;
    for (auto it = chartSeries_.begin(); it != chartSeries_.end();) {
        const bool charted = std::any_of(charts.begin(), charts.end(),
                                         [&](const CustomChart& chart) { return chart.id == it->first; });
        it = charted ? std::next(it) : chartSeries_.erase(it);
    }
    for (const auto& chart : charts) {
        auto existing = chartSeries_.find(chart.id);
        if (existing != chartSeries_.end() &&
            ChartAggregate::canContinue(existing->second, chart, customSeries_.totalSamples(), moved)) {
            continue;
        }
        chartSeries_.insert_or_assign(chart.id, ChartAggregate::rebuilt(customSeries_, chart));
    }
}

std::vector<double> SheetModel::series(const CustomChart& chart) const {
    auto found = chartSeries_.find(chart.id);
    return found == chartSeries_.end() ? std::vector<double>{} : found->second.values();
}

std::size_t SheetModel::sampleCount(const CustomChart& chart) const {
    auto found = chartSeries_.find(chart.id);
    return found == chartSeries_.end() ? 0 : found->second.values().size();
}

void SheetModel::seedChartSeries(const std::vector<std::pair<CustomChart, std::vector<double>>>& seeds) {
    for (const auto& [chart, values] : seeds) {
        chartSeries_.insert_or_assign(chart.id, ChartAggregate::seeded(values, history_.totalSamples, chart));
    }
}

// --- status texts ---

std::vector<std::size_t> SheetModel::fansWithTheSystem() const {
    // Only once the configuration reached the fans does a fan without a target of Norlo's tell anything.
    const bool applied = leaseActive() || (mode_ != Mode::automatic && appliedMode_ == mode_);
    if (!applied) {
        return {};
    }
    const auto fans = service_->fans();
    const auto monitored = service_->fansLeftToSystem();
    std::vector<std::size_t> apart;
    for (std::size_t i = 0; i < fans.size(); ++i) {
        const int index = fans[i].index;
        if (!told_.contains(index) && !stuckFans_.contains(index) && !monitored.contains(index)) {
            apart.push_back(i);
        }
    }
    return apart;
}

std::string SheetModel::fansApart() const {
    const auto fans = service_->fans();
    const auto apart = fansWithTheSystem();
    // Every fan with the system is said by the sentence itself.
    if (apart.size() == fans.size() - service_->fansLeftToSystem().size()) {
        return {};
    }
    std::string text;
    for (std::size_t i : apart) {
        text +=
            (text.empty() ? "" : " ") + L("%@ is with the system.", {SensorNaming::display(fans[i].name)});
    }
    return text;
}

std::string SheetModel::summary() const {
    if (auto problem = controlProblem()) {
        return *problem; // what the fans do now, and why
    }
    const auto fans = service_->fans();
    if (fans.empty()) {
        // No fan, no target to quote.
        return L("This Mac has no fans. Norlo only reports its temperatures.");
    }
    const auto withApart = [this](const std::string& sentence) {
        const std::string apart = fansApart();
        return apart.empty() ? sentence : sentence + " " + apart;
    };
    const auto controllable = fans.size() - service_->fansLeftToSystem().size();
    const bool everyFanWithTheSystem = controllable > 0 && fansWithTheSystem().size() == controllable;
    const auto unit = settings().temperatureUnit();
    // "This fan" only where there is one.
    std::string systemDecides = fans.size() > 1
                                    ? L("The system decides every fan\u2019s speed. Norlo is only reporting.")
                                    : L("The system decides this fan\u2019s speed. Norlo is only reporting.");
    // Every fan handed back (each by its own command, or refused): the system has them all, whatever the
    // configuration was.
    if (mode_ == Mode::automatic || (mode_ == Mode::constant && everyFanWithTheSystem)) {
        return systemDecides;
    }
    if (mode_ == Mode::constant) {
        // The speed is the one just set (`constRpm`), named for the first fan, unless a fan already holds
        // exactly that speed, or a single fan alone is held (a remote "set" naming fan 1): then that fan.
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < fans.size() && i < fanModes_.size() && i < fanTargets_.size(); ++i) {
            if (fanModes_[i] == Mode::constant) {
                held.push_back(i);
            }
        }
        for (std::size_t i : held) {
            if (fanTargets_[i] == constRpm_) {
                return withApart(L("%@ holds %@ RPM regardless of temperature.",
                                   {SensorNaming::display(fans[i].name), formatRPM(constRpm_)}));
            }
        }
        if (held.size() == 1 && fans.size() > 1) {
            return withApart(L("%@ holds %@ RPM regardless of temperature.",
                               {SensorNaming::display(fans[held[0]].name), formatRPM(fanTargets_[held[0]])}));
        }
        return withApart(L("%@ holds %@ RPM regardless of temperature.",
                           {SensorNaming::display(fan_.name), formatRPM(constRpm_)}));
    }
    // The sensor by the name people see everywhere else, in their language.
    const std::string sensor = SensorNaming::display(service_->sensorName());
    if (!hasTemperature_) {
        // No reading is ever made up: until one comes, nothing is steered.
        return L("Fan speed follows %@, which has given no reading yet, so the system keeps the fans.",
                 {sensor.empty() ? L("the control temperature") : sensor});
    }
    const std::string t = formatTemperature(unit, displayTemp_, 0);
    const double r = curve_.rpm(displayTemp_);
    if (r < grid_.hardwareMin) {
        return withApart(
            L("Fan speed follows %@. At %@ the curve asks for less than %@ RPM, so the system has the fan "
              "\u2014 it "
              "may stop it until the curve rises.",
              {sensor, t, formatRPM(grid_.hardwareMin)}));
    }
    if (everyFanWithTheSystem) {
        return systemDecides;
    }
    return withApart(L("Fan speed follows %@. At %@ the target is %@ RPM.", {sensor, t, formatRPM(r)}));
}

std::string SheetModel::revertBannerText() const {
    return L("CPU reached %@. All fans returned to Auto. Your %@ preset was disabled %@.",
             {formatTemperature(settings().temperatureUnit(), revertTemp_, 0), revertedConfigName_,
              RelativeDate::describe(revertDate_, now())});
}

std::optional<std::string> SheetModel::activeRuleSummary() const {
    if (!customPreset_) {
        return std::nullopt;
    }
    const auto target = RuleEngine::target(customPreset_->rules, readingsByName());
    if (!target) {
        return std::nullopt;
    }
    return L("rule holding %@ RPM", {formatRPM(*target)});
}

std::optional<std::string> SheetModel::configurationID() const {
    if (customPreset_) {
        return customPreset_->name;
    }
    if (preset_) {
        return std::string(toString(*preset_));
    }
    return std::nullopt;
}

std::optional<std::string> SheetModel::configurationName() const {
    if (customPreset_) {
        return customPreset_->name;
    }
    if (preset_) {
        return displayName(*preset_);
    }
    return std::nullopt;
}

} // namespace norlo
