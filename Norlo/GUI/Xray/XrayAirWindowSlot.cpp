#include "Norlo/GUI/Xray/XrayAirWindowSlot.h"

#include <QRegion>
#include <QWidget>

#include "Norlo/GUI/Kit/WholeSight.h"
#include "Norlo/GUI/Kit/X11FrameWindow.h"
#include "Norlo/GUI/Xray/XrayAirComposition.h"

namespace norlo {

void XrayAirWindowSlot::set(X11FrameWindow* window, const std::function<void()>& exposed) {
    if (window_ != nullptr) {
        hide();
        delete window_;
    }
    window_ = window;
    if (window_ != nullptr) {
        QObject::connect(window_, &X11FrameWindow::exposed, &view_, exposed);
    }
}

bool XrayAirWindowSlot::viewSeen() const {
    return window_ != nullptr && window_->ownerSight().showsWhole(true);
}

bool XrayAirWindowSlot::show(QRect air, QImage withFrame, QImage& own,
                             const std::function<void(QImage&, bool)>& finish) {
    if (window_ == nullptr) {
        return false;
    }
    if (!area_.isEmpty() && area_ != air) {
        view_.update(area_); // what the window leaves is the view's to paint
    }
    if (showAirFrame(*window_, air, view_.devicePixelRatioF(), std::move(withFrame), own, finish)) {
        area_ = air;
        return true;
    }
    // Declined (something stacked over the view, no X11 pixels it can take): the view paints again.
    if (!area_.isEmpty()) {
        view_.update(area_);
    }
    area_ = QRect();
    return false;
}

void XrayAirWindowSlot::hide() {
    if (window_ == nullptr || area_.isEmpty()) {
        return;
    }
    window_->hide();
    view_.update(area_); // beneath the window the view's pixels are as old as the window
    area_ = QRect();
}

void XrayAirWindowSlot::updateBeside(QRect area) {
    if (area_.isEmpty()) {
        view_.update(area);
        return;
    }
    const QRegion beside = QRegion(area) - area_;
    if (!beside.isEmpty()) {
        view_.update(beside);
    }
}

} // namespace norlo
