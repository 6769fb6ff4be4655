#pragma once
// What the presets screen works out: which card is in use, the cards' mini curves and notes, the auto
// speed line, the slot count line, and how a saved preset changes the stored presets and quick keys.

#include <optional>
#include <string>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/CustomPreset.h"
#include "NorloCore/FanPreset.h"

namespace norlo {

struct PresetsRules {
    static constexpr std::size_t maxSlots = 4;
    static constexpr int regularColumns = 5;
    static constexpr int compactColumns = 3;

    // In use: Auto when nothing or Auto is applied; a preset only while sensor mode is applied with it.
    static bool autoInUse(const std::optional<SheetModel::Mode>& applied);
    static bool presetInUse(const std::optional<SheetModel::Mode>& applied,
                            const std::optional<FanPreset>& selected, FanPreset preset);
    static bool customInUse(const std::optional<SheetModel::Mode>& applied,
                            const std::optional<CustomPreset>& selected, const CustomPreset& preset);

    // The fixed mini curve of a built-in preset in a 200 × 80 drawing space, y downward.
    static const std::vector<QPointF>& spark(FanPreset preset);
    static std::string note(FanPreset preset);

    // The auto speed line in a drawing h high: its y, and where its label's top sits.
    static double autoLineY(double autoRpm, const FanGrid& grid, double h);
    static double autoLabelOffset(double lineY, double h) {
        return std::max(0.0, std::min(lineY + 4, h - 14));
    }

    // "up to four — 2 of 4 chosen, left to right".
    static std::string countLine(std::size_t count);

    // The presets after saving p: replaces the entry with p's id or appends it.
    static std::vector<CustomPreset> savedList(std::vector<CustomPreset> list, const CustomPreset& p);
    // The quick keys after saving p. A new preset takes the last slot while fewer than four are used. A
    // renamed preset's slot follows its new name (no duplicates), so no stale name is left holding a slot.
    static std::vector<std::string> savedSlots(std::vector<std::string> keys, const CustomPreset& p,
                                               bool isNew, const std::optional<std::string>& oldName);
    // The quick keys after deleting a preset named `name`.
    static std::vector<std::string> slotsWithout(std::vector<std::string> keys, const std::string& name);
    // Toggle a slot key: remove it when chosen, else add it unless `full`.
    static std::vector<std::string> toggledSlots(std::vector<std::string> keys, const std::string& key,
                                                 bool full);
};

// A polyline through points of the 200 × 80 drawing space, scaled into a rectangle's size (its origin is
// not added).
QPainterPath sparkPolyline(const std::vector<QPointF>& points, const QSizeF& size);

} // namespace norlo
