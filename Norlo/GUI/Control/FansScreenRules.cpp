/*
 * Turns the sheet model's fan lists into the labels, numbers and sentences of the fans screen.
 * FooterFacts::of and TrackFacts::of copy what they need out of the model, and footerText and
 * trackSummary then choose a sentence from those copies alone. Both choosers work by early return,
 * so the order of their tests is the order of priority. Reads by fan index are checked against the
 * length of the list, because a list may have no entry for a fan.
 */
#include "Norlo/GUI/Control/FansScreenRules.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/FanPreset.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

std::vector<FanInfo> FansScreenRules::fanMeta(const std::vector<FanInfo>& fans) {
    // The smaller of the two counts keeps the end iterator inside the vector: one fan copies one,
    // five fans copy two.
    return {fans.begin(), fans.begin() + static_cast<std::ptrdiff_t>(std::min(fans.size(), describedFans))};
}

bool FansScreenRules::linked(std::size_t fanCount, bool linkedFans) {
    return fanCount >= 2 && linkedFans;
}

std::optional<std::size_t> FansScreenRules::activeFan(std::size_t metaCount, int selectedFan) {
    // Has to come before the clamp below: metaCount is unsigned, so 0 - 1 would wrap to a huge
    // index.
    if (metaCount == 0) {
        return std::nullopt;
    }
    // Negative values are raised to 0 before the cast. Cast directly, -1 would become a huge
    // number and the min would pick the last fan instead of the first. With two fans, -1 gives 0
    // and 5 gives 1.
    const auto selected = static_cast<std::size_t>(std::max(selectedFan, 0));
    return std::min(metaCount - 1, selected);
}

std::string FansScreenRules::rangeLabel(const std::vector<FanInfo>& meta, bool linked,
                                        std::optional<std::size_t> active) {
    if (linked && meta.size() == 2) {
        // The larger minimum and the smaller maximum bound the speeds both fans can hold: 1200 to
        // 6000 and 1400 to 5800 give 1400 to 5800.
        return L("%@ \u2013 %@ RPM", {formatRPM(std::max(meta[0].minRPM, meta[1].minRPM)),
                                      formatRPM(std::min(meta[0].maxRPM, meta[1].maxRPM))});
    }
    if (!active || *active >= meta.size()) {
        return {};
    }
    return L("%@ \u2013 %@ RPM", {formatRPM(meta[*active].minRPM), formatRPM(meta[*active].maxRPM)});
}

std::string FansScreenRules::keyLabel(const std::vector<FanInfo>& meta, bool linked,
                                      std::optional<std::size_t> active) {
    if (linked) {
        return "F0Ac + F1Ac";
    }
    if (!active || *active >= meta.size()) {
        return {};
    }
    return meta[*active].smcKey;
}

double FansScreenRules::summedSpeed(const std::vector<double>& displayRpms, std::size_t metaCount) {
    double sum = 0;
    for (std::size_t i = 0; i < metaCount && i < displayRpms.size(); ++i) {
        sum += displayRpms[i];
    }
    return sum;
}

double FansScreenRules::cardFraction(double shown, double minRPM, double maxRPM) {
    // A speed of 3000 between 1200 and 6200 gives 1800 / 5000 = 0.36. With equal limits the
    // division is by zero: a speed on the limit gives not-a-number and ends as 1, one above it
    // ends as 1, one below it as 0.
    double pct = (shown - minRPM) / (maxRPM - minRPM);
    pct = pct < 1 ? pct : 1; // not a number fails the test and becomes 1
    return pct < 0 ? 0 : pct;
}

double FansScreenRules::shownSpeed(const SheetModel& model, std::size_t index) {
    const auto& display = model.fanDisplayRpms();
    const double live = index < display.size() ? display[index] : 0;
    const auto& modes = model.fanModes();
    // A fan without a mode entry counts as automatic and shows its live speed; a held fan without
    // a target entry falls back to the live speed too.
    if (index < modes.size() && modes[index] != SheetModel::Mode::automatic) {
        const auto& targets = model.fanTargets();
        return index < targets.size() ? targets[index] : live;
    }
    return live;
}

bool FansScreenRules::cardActive(bool failed, std::size_t index, int selectedFan, bool linked) {
    // Linking makes both described cards active whatever is selected. A card at index 2 or above
    // stays inactive even when it is the selected one.
    return !failed && index < describedFans && (static_cast<int>(index) == selectedFan || linked);
}

FansScreenRules::Corners FansScreenRules::cardCorners(std::size_t index, bool linked) {
    Corners c;
    // The first card is rounded less at the bottom and the second at the top, where they meet.
    // Other cards keep cardRadius on all corners.
    if (linked && index == 0) {
        c.bottomLeading = c.bottomTrailing = joinedRadius;
    } else if (linked && index == 1) {
        c.topLeading = c.topTrailing = joinedRadius;
    }
    return c;
}

FooterFacts FooterFacts::of(const SheetModel& model, TemperatureUnit unit) {
    FooterFacts f;
    f.waking = model.fansWaking() || model.spinUp().isPending();
    f.controlDenied = model.controlDenied();
    f.availability = model.controlAvailability();
    f.mode = model.mode();
    f.sensorName = model.service().sensorName();
    f.temperature = formatTemperature(unit, model.displayTemp(), 0);
    // Evaluated at the same temperature as the text above, so the degrees and the RPM in the
    // footer sentence belong together.
    f.curveRpm = model.curve().rpm(model.displayTemp());
    f.hardwareMin = model.grid().hardwareMin;
    return f;
}

std::string footerText(const FooterFacts& facts) {
    const FooterFacts& f = facts;
    if (f.waking) {
        return L("The Mac had stopped this fan. Waking it \u2014 the speed holds once it turns.");
    }
    if (f.controlDenied) {
        // There is no default: a value not listed here would drop out of the switch and get a mode
        // sentence below.
        switch (f.availability) {
        case ControlAvailability::needsHelper:
        case ControlAvailability::helperSilent:
        case ControlAvailability::helperStale:
            return L("Fan control needs the privileged helper. Monitoring keeps working.");
        case ControlAvailability::available:
        case ControlAvailability::refused:
            return L("The Mac refused the fan command. Monitoring keeps working.");
        }
    }
    switch (f.mode) {
    case SheetModel::Mode::automatic:
        return L("The system decides every fan\u2019s speed. Norlo is only reporting.");
    case SheetModel::Mode::constant:
        return L("Holds the set speed regardless of temperature.");
    case SheetModel::Mode::sensor:
        break;
    }
    const std::string name = SensorNaming::display(f.sensorName);
    // Strictly less: with a minimum of 1200, a curve at 900 leaves the fan to the system, while a
    // curve at exactly 1200 is reported as a target.
    if (f.curveRpm < f.hardwareMin) {
        return L("Fan speed follows %@. At %@ the curve asks for less than %@ RPM, so the system has the fan "
                 "\u2014 it may stop it until the curve rises.",
                 {name, f.temperature, formatRPM(f.hardwareMin)});
    }
    return L("Fan speed follows %@. At %@ the target is %@ RPM.",
             {name, f.temperature, formatRPM(f.curveRpm)});
}

TrackFacts TrackFacts::of(const SheetModel& model, std::size_t index) {
    TrackFacts t;
    const int position = static_cast<int>(index);
    t.failed = model.isFanFailed(position);
    t.spinningUp = model.isSpinningUp(position);
    // Without an entry the mode stays empty, which trackSummary words like automatic.
    if (index < model.fanModes().size()) {
        t.mode = model.fanModes()[index];
    }
    t.target = index < model.fanTargets().size() ? model.fanTargets()[index] : 0;
    t.preset = model.preset();
    t.sensorName = model.service().sensorName();
    return t;
}

std::string trackSummary(const TrackFacts& facts) {
    const TrackFacts& t = facts;
    if (t.failed) {
        return L("Commanded but not spinning \u2014 check the blower.");
    }
    if (t.spinningUp) {
        return L("The Mac had stopped this fan. Waking it \u2014 the speed holds once it turns.");
    }
    // The empty test comes first, and this return is also what lets the lines below dereference
    // the mode.
    if (!t.mode || *t.mode == SheetModel::Mode::automatic) {
        return L("The system decides this fan\u2019s speed. Drag to take it.");
    }
    if (*t.mode == SheetModel::Mode::constant) {
        return L("Holds %@ RPM regardless of temperature.", {formatRPM(t.target)});
    }
    const std::string curveName = t.preset ? displayName(*t.preset) : L("custom");
    return L("Follows the %@ curve on %@.", {curveName, SensorNaming::display(t.sensorName)});
}

std::string respondingText(std::size_t responding, std::size_t total) {
    // The count passed is the total, not the number responding, so "1 of 2" is worded for 2.
    return Lcount("%@ of %@ fans responding", static_cast<long long>(total),
                  {integerText(static_cast<double>(responding)), integerText(static_cast<double>(total))});
}

std::size_t respondingCount(const SheetModel& model) {
    return model.respondingFanIndices().size();
}

} // namespace norlo
