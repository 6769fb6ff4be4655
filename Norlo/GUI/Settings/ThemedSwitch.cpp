/*
 * Draws an on/off switch whose look follows an animated position rather than the checked state
 * itself. A change of state fires toggled, follow() starts the slide, and each animation step
 * requests a repaint that reads the position for both knob and track colour.
 */
#include "Norlo/GUI/Settings/ThemedSwitch.h"

#include <algorithm>

#include <QPainter>

#include "Norlo/GUI/Kit/AccessibleButtons.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/SettingsRow.h"

namespace norlo {

namespace {
// Blends each channel linearly, alpha included: 0 gives a, 1 gives b, and 0.2 to 0.6 at 0.5 gives
// 0.4.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto m = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(m(a.redF(), b.redF())), float(m(a.greenF(), b.greenF())),
                            float(m(a.blueF(), b.blueF())), float(m(a.alphaF(), b.alphaF())));
}
} // namespace

ThemedSwitch::ThemedSwitch(bool on, QWidget* parent) : QAbstractButton(parent), theme_(&Theme::dark()) {
    AccessibleButtons::install();
    setCheckable(true);
    setChecked(on);
    setFixedSize(switchWidth, switchHeight);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    slide_ = new EasedAnimation(this, slideSeconds, EasedAnimation::Curve::easeInOut);
    // Jumps instead of animating, so a switch created on appears on without sliding there.
    slide_->jumpTo(on ? 1 : 0);
    connect(slide_, &EasedAnimation::valueChanged, this, [this] { update(); });
    // toggled fires for clicks and for setChecked() alike, so both move the knob.
    connect(this, &QAbstractButton::toggled, this, &ThemedSwitch::follow);
}

void ThemedSwitch::setTheme(const Theme& theme) {
    // Only the address is kept, so the theme must outlive its use here.
    theme_ = &theme;
    update();
}

double ThemedSwitch::knobPosition() const {
    return slide_->value();
}

QRectF ThemedSwitch::knobRect(double position) {
    // Travel is 44 - 20 - 2 * 3 = 18, so the left edge runs from 3 when off to 21 when on.
    const double travel = switchWidth - knobSize - 2 * knobInset;
    return {knobInset + travel * position, knobInset, knobSize, knobSize};
}

void ThemedSwitch::follow(bool on) {
    slide_->animateTo(on ? 1 : 0);
}

void ThemedSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = knobPosition();
    // The half-pixel inset keeps the one-pixel outline inside the widget.
    const QRectF track(0.5, 0.5, switchWidth - 1.0, switchHeight - 1.0);
    p.setPen(QPen(theme_->hairline, 1));
    p.setBrush(mix(theme_->well, theme_->accent, std::clamp(t, 0.0, 1.0)));
    p.drawPath(capsule(track));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(knobRect(t));
    if (showsFocusRing(this)) {
        // Once the track is mostly the accent, an accent ring would vanish into it.
        if (t >= 0.5) {
            drawFocusRingOnAccent(p, QRectF(rect()), switchHeight / 2.0, theme_->onAccent);
        } else {
            drawFocusRing(p, QRectF(rect()), switchHeight / 2.0, theme_->accent);
        }
    }
}

// Clicks in the rectangle's corners, outside the rounded ends, don't count.
bool ThemedSwitch::hitButton(const QPoint& pos) const {
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

} // namespace norlo
