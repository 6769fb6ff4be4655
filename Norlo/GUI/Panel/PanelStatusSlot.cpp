/*
 * Shows or hides the control-status band by easing the slot's own height. A change in the model's
 * availability sets the animation's target to 0 or 1, and each animation value passes through
 * apply, which turns it into a fixed height and announces the change. Every resize or move then
 * recomputes the mask that cuts the slot to the card's outline.
 */
#include "Norlo/GUI/Panel/PanelStatusSlot.h"

#include <cmath>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/ControlStatusBand.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

PanelStatusSlot::PanelStatusSlot(SheetModel& model, const Theme& theme, int width, QWidget* parent)
    : QWidget(parent), model_(model), band_(new ControlStatusBand(model, theme, true, this)),
      motion_(new EasedAnimation(this, seconds, EasedAnimation::Curve::easeOut)) {
    // Both widths must be set before the first availabilityChanged below, because bandHeight
    // measures the band at the slot's width.
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    band_->setFixedWidth(width);
    connect(motion_, &EasedAnimation::valueChanged, this, &PanelStatusSlot::apply);
    connect(&model, &SheetModel::controlAvailabilityChanged, this, [this] { availabilityChanged(true); });
    availabilityChanged(false);
}

bool PanelStatusSlot::wanted() const {
    return model_.controlAvailability() != ControlAvailability::available || model_.controlNote().has_value();
}

int PanelStatusSlot::bandHeight() const {
    return band_->heightForWidth(width()) > 0 ? band_->heightForWidth(width()) : band_->sizeHint().height();
}

void PanelStatusSlot::availabilityChanged(bool animated) {
    const double target = wanted() ? 1 : 0;
    if (animated) {
        motion_->animateTo(target); // jumps under reduce motion or while the card is off screen
    } else {
        motion_->jumpTo(target);
    }
    // Applied directly too, so the height is recomputed from the band's current height even when
    // the target stays the same.
    apply(motion_->value());
}

void PanelStatusSlot::apply(double fraction) {
    // Rounded up: a band 41 high at fraction 0.5 gives 21.
    const int h = std::max(0, saturatingInt(bandHeight() * std::clamp(fraction, 0.0, 1.0), Rounding::up));
    band_->setVisible(h > 0);
    // The maximum is compared as well, so the first pass fixes the height even if the widget
    // already happens to have it.
    if (h != height() || maximumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
        emit heightChanged();
    }
}

QSize PanelStatusSlot::sizeHint() const {
    // Reports the eased height, not the band's full one, so the parent's layout follows each step.
    return {width(), height()};
}

void PanelStatusSlot::setClipShape(const QPainterPath& inParent) {
    clip_ = inParent;
    updateMask();
}

void PanelStatusSlot::updateMask() {
    if (clip_.isEmpty() || height() == 0) {
        clearMask();
        return;
    }
    // The outline is in the parent's coordinates: with the slot at y 300, an outline point at y
    // 310 becomes 10 here.
    const QRegion region(clip_.translated(-QPointF(pos())).toFillPolygon().toPolygon());
    setMask(region.intersected(rect()));
}

void PanelStatusSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The band keeps its full height and hangs from the slot's top; the slot clips what is not yet shown.
    band_->setGeometry(0, 0, width(), bandHeight());
    updateMask();
}

void PanelStatusSlot::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The outline stays put in the parent, so a move alone changes where it cuts the slot.
    updateMask();
}

} // namespace norlo
