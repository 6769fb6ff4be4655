#include "Norlo/GUI/Control/CurvePlotFrame.h"

#include <QPainter>

#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

CurvePlotFrame::CurvePlotFrame(QWidget* plot, const Theme& theme, double padding, double aspect,
                               QWidget* parent)
    : QWidget(parent), plot_(plot), theme_(theme), padding_(padding), aspect_(aspect) {
    plot_->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CurvePlotFrame::heightForWidth(int w) const {
    return saturatingInt((w - 2 * padding_) / aspect_ + 2 * padding_, Rounding::up);
}

void CurvePlotFrame::resizeEvent(QResizeEvent* /*event*/) {
    // Fitted inside the frame: as wide as allowed unless the height runs short.
    const double innerW = width() - 2 * padding_;
    const double innerH = height() - 2 * padding_;
    double w = innerW;
    double h = w / aspect_;
    if (h > innerH) {
        h = innerH;
        w = h * aspect_;
    }
    const double m = overflow;
    // The well hugs the fitted plot, so a frame shorter than the plot wants leaves no empty bands of well
    // beside it.
    well_ = QRectF((innerW - w) / 2, (innerH - h) / 2, w + 2 * padding_, h + 2 * padding_);
    plot_->setGeometry(
        QRectF(padding_ + (innerW - w) / 2 - m, padding_ + (innerH - h) / 2 - m, w + 2 * m, h + 2 * m)
            .toAlignedRect());
}

void CurvePlotFrame::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(well_.isEmpty() ? QRectF(rect()) : well_, radius), theme_.plotWell);
}

} // namespace norlo
