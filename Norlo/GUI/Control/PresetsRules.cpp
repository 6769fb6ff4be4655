/*
 * Decides what a screen of preset cards shows and how its stored lists change. The in-use tests
 * compare the applied mode and the selection with one card, and the drawing helpers supply fixed
 * curve points and scale them to a card's size. The list functions take their list by value and
 * return the changed copy, so nothing is stored until the caller writes the result back. Presets
 * are matched by id, while quick keys are plain strings matched by their text.
 */
#include "Norlo/GUI/Control/PresetsRules.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

using Mode = SheetModel::Mode;

bool PresetsRules::autoInUse(const std::optional<Mode>& applied) {
    return !applied || *applied == Mode::automatic;
}

bool PresetsRules::presetInUse(const std::optional<Mode>& applied, const std::optional<FanPreset>& selected,
                               FanPreset preset) {
    // Both sides are optionals, and an empty one equals no value, so nothing applied or nothing
    // selected gives false without a separate check.
    return applied == Mode::sensor && selected == preset;
}

bool PresetsRules::customInUse(const std::optional<Mode>& applied,
                               const std::optional<CustomPreset>& selected, const CustomPreset& preset) {
    // Compares ids only, so a card still matches after the preset's name, rules or curve were
    // edited.
    return applied == Mode::sensor && selected && selected->id == preset.id;
}

const std::vector<QPointF>& PresetsRules::spark(FanPreset preset) {
    // Built once and returned by reference, so callers may hold on to the result. As y runs
    // downward, a smaller y is a faster fan.
    static const std::vector<QPointF> silent{{0, 68}, {60, 62}, {120, 44}, {200, 16}};
    static const std::vector<QPointF> balanced{{0, 66}, {60, 52}, {120, 32}, {200, 12}};
    static const std::vector<QPointF> cool{{0, 52}, {70, 34}, {140, 20}, {200, 10}};
    static const std::vector<QPointF> max{{0, 14}, {200, 14}};
    switch (preset) {
    case FanPreset::silent:
        return silent;
    case FanPreset::balanced:
        return balanced;
    case FanPreset::cool:
        return cool;
    case FanPreset::max:
        return max;
    }
    return balanced;
}

std::string PresetsRules::note(FanPreset preset) {
    switch (preset) {
    case FanPreset::silent:
        return L("Late ramp, quiet under load");
    case FanPreset::balanced:
        return L("Apple-like, a little earlier");
    case FanPreset::cool:
        return L("Front-loaded, always audible");
    case FanPreset::max:
        return L("Both fans flat out");
    }
    return {};
}

double PresetsRules::autoLineY(double autoRpm, const FanGrid& grid, double h) {
    // With a minimum of 1,200, a maximum of 6,000 and a height of 72, a speed of 3,600 gives 0.5
    // and so y = 36.
    const double fraction = (autoRpm - grid.hardwareMin) / (grid.rpmMax - grid.hardwareMin);
    // Written as a negated test so that NaN, which 0 / 0 gives when both bounds and the speed are
    // equal, also takes this branch.
    if (!(fraction >= 0)) {
        return h; // below the minimum, or not a number: the bottom
    }
    return (1 - std::min(fraction, 1.0)) * h;
}

std::string PresetsRules::countLine(std::size_t count) {
    const std::string n = integerText(static_cast<double>(count));
    const std::string four = integerText(static_cast<double>(maxSlots));
    return count >= 2 ? L("up to four \u2014 %@ of %@ chosen, left to right", {n, four})
                      : L("up to four \u2014 %@ of %@ chosen", {n, four});
}

std::vector<CustomPreset> PresetsRules::savedList(std::vector<CustomPreset> list, const CustomPreset& p) {
    // Replacing in place keeps the preset's position, and with it the order of the cards.
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == p.id; });
    if (found != list.end()) {
        *found = p;
    } else {
        list.push_back(p);
    }
    return list;
}

std::vector<std::string> PresetsRules::savedSlots(std::vector<std::string> keys, const CustomPreset& p,
                                                  bool isNew, const std::optional<std::string>& oldName) {
    if (isNew) {
        if (keys.size() < maxSlots) {
            keys.push_back(p.name);
        }
        return keys;
    }
    // Editing a preset without renaming it, or one that had no stored name, leaves the keys
    // untouched.
    if (!oldName || *oldName == p.name) {
        return keys;
    }
    std::vector<std::string> out;
    for (const auto& key : keys) {
        // The renamed key stays in its old position. If the new name is already among the keys,
        // the first occurrence is kept: renaming A to B in {A, B} gives {B}.
        const std::string renamed = key == *oldName ? p.name : key;
        if (std::find(out.begin(), out.end(), renamed) == out.end()) {
            out.push_back(renamed);
        }
    }
    return out;
}

std::vector<std::string> PresetsRules::slotsWithout(std::vector<std::string> keys, const std::string& name) {
    keys.erase(std::remove(keys.begin(), keys.end(), name), keys.end());
    return keys;
}

std::vector<std::string> PresetsRules::toggledSlots(std::vector<std::string> keys, const std::string& key,
                                                    bool full) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    // Removal is tried before `full` is looked at, so a chosen key can be taken out even when
    // every slot is used.
    if (found != keys.end()) {
        keys.erase(found);
    } else if (!full) {
        keys.push_back(key);
    }
    return keys;
}

QPainterPath sparkPolyline(const std::vector<QPointF>& points, const QSizeF& size) {
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    const auto at = [&](QPointF p) {
        // Each axis scales on its own: in a 180 × 72 size the point (120, 32) lands at (108,
        // 28.8).
        return QPointF(p.x() / 200 * size.width(), p.y() / 80 * size.height());
    };
    path.moveTo(at(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(at(points[i]));
    }
    return path;
}

} // namespace norlo
