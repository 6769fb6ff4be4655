#pragma once
// Where the three segments of the mode picker and its sliding highlight sit for a given width.

#include <optional>

#include <QRectF>

namespace norlo {

struct ModePickerGeometry {
    static constexpr double height = 38;
    static constexpr double inset = 4; // padding of the button row and of the highlight
    static constexpr double gap = 4;   // between buttons
    static constexpr double trackRadius = 8;
    static constexpr double highlightRadius = 6;
    static constexpr double highlightHeight = 30;
    static constexpr int segments = 3;

    double width = 0;

    // S = (W − 8) / 3: the gaps are not subtracted, so the highlight is 8/3 wider than a button.
    double segmentWidth() const { return (width - 2 * inset) / segments; }
    double highlightX(double index) const { return segmentWidth() * index + inset; }
    QRectF highlightRect(double index) const {
        return {highlightX(index), inset, segmentWidth(), highlightHeight};
    }
    double buttonWidth() const { return (width - 2 * inset - (segments - 1) * gap) / segments; }
    QRectF buttonRect(int index) const {
        return {inset + index * (buttonWidth() + gap), inset, buttonWidth(), height - 2 * inset};
    }
    // The segment whose button holds x (the gaps between buttons hold none).
    std::optional<int> segmentAt(QPointF p) const {
        for (int i = 0; i < segments; ++i) {
            if (buttonRect(i).contains(p)) {
                return i;
            }
        }
        return std::nullopt;
    }
};

} // namespace norlo
