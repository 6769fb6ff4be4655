#pragma once
// A child over a part of its parent where the parent's fill is one solid colour (a card's interior), which
// paints that part opaquely: the fill, then the parent's own drawing in the parent's coordinates. Qt
// repaints every widget beneath a widget that is not opaque, so a repaint of a card's changing content
// reached the window's background, the shadows beneath the card and each layer between; one that falls
// inside this child now stops at it. The parent asks this child, not itself, to repaint what lies within it:
// Qt does not pass a parent's update on to an opaque child that covers it.

#include <functional>

#include <QColor>
#include <QRegion>
#include <QWidget>

namespace norlo {

class OpaqueSurface : public QWidget {
    Q_OBJECT
public:
    // `paint` draws in the parent's coordinates, given the region to repaint in them (it may skip what lies
    // outside: several small places repainted at once do not make their bounding rect dirty); the painter is
    // clipped to this child.
    OpaqueSurface(QWidget* parent, std::function<void(QPainter&, const QRegion&)> paint);

    // The parent's solid fill under this child; it must be opaque.
    void setFill(const QColor& fill);
    const QColor& fill() const { return fill_; }
    // Repaints the part of this child within a rect of the parent.
    void updateParentRect(const QRect& rect);
    void updateParentRegion(const QRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QPainter&, const QRegion&)> paint_;
    QColor fill_;
};

} // namespace norlo
