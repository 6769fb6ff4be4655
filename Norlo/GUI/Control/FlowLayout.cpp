/*
 * Wraps child widgets into rows. One free function computes all frames, and the height for a
 * width, the size hint and the actual placement go through it, so the height reported for a width
 * agrees with the rows laid out in it. Sizes are read from the items on each call and nothing is
 * cached.
 */
#include "Norlo/GUI/Control/FlowLayout.h"

#include <algorithm>

#include <QWidget>

#include "NorloCore/SaturatingInt.h"

namespace norlo {

FlowPlacement flowPlacement(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing) {
    FlowPlacement out;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const QSizeF& s : sizes) {
        // In a width of 100 with spacing 10, a child of 60 moves x to 70, and one of 40 would end
        // at 110, so it wraps. Testing x > 0 keeps an overwide child from leaving an empty row
        // before it.
        if (width && x > 0 && x + s.width() > *width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        out.frames.emplace_back(x, y, s.width(), s.height());
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    out.size = QSizeF(width ? *width : x, y + rowHeight);
    return out;
}

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns the items it was given; one handed out by takeAt is no longer in the list
    // and belongs to the caller.
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

std::vector<QSizeF> FlowLayout::idealSizes() const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : items_) {
        if (item->widget() != nullptr && item->widget()->isHidden()) {
            // A hidden child keeps an empty entry so that sizes and items share the same indices,
            // which setGeometry relies on. It still adds one spacing to its row.
            sizes.emplace_back(0, 0);
            continue;
        }
        sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    return saturatingInt(flowPlacement(idealSizes(), width, spacing_).size.height(), Rounding::up);
}

QSize FlowLayout::sizeHint() const {
    const auto placed = flowPlacement(idealSizes(), std::nullopt, spacing_);
    return {saturatingInt(placed.size.width(), Rounding::up),
            saturatingInt(placed.size.height(), Rounding::up)};
}

QSize FlowLayout::minimumSize() const {
    QSize widest;
    for (QLayoutItem* item : items_) {
        // A row can hold a single child, so the widest child sets the least width.
        widest = widest.expandedTo(item->minimumSize());
    }
    return widest;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto placed = flowPlacement(idealSizes(), rect.width(), spacing_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Rounds outwards to whole pixels, so a fractional frame does not cut its child.
        items_[i]->setGeometry(placed.frames[i].translated(rect.topLeft()).toAlignedRect());
    }
}

} // namespace norlo
