/*
 * Shows one fan's speed and range on a small card and turns drags, arrow keys and the AUTO button
 * into commands to the model. The track does not move its own thumb: it emits dragged, the card
 * hands the fraction to setFan, and the thumb follows once refresh reads the model back and calls
 * setFraction. refresh also stores the readings in values_, which painting and the spoken speed
 * share until the next refresh. The track and the button hold pointers to the ink that
 * setLightScheme gives them, so it has to run before they are painted.
 */
#include "Norlo/GUI/Xray/FanInspectionCard.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

// The same in both schemes, unlike the inks chosen by XrayInk::of.
const QColor failureRed(224, 102, 75);

QFont monoFont(double size, QFont::Weight weight, double letterSpacing = 0) {
    QFont f = Fonts::mono(size, weight);
    if (letterSpacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return f;
}

QFont sizedFont(const QFont& base, int size) {
    QFont f = base;
    f.setPixelSize(size);
    return f;
}

// Draws text at x, vertically centred on y; returns its width.
double drawAt(QPainter& p, double x, double y, const QString& text, const QFont& font, const QColor& colour,
              bool alignRight = false) {
    const QFontMetricsF m(font);
    const double w = m.horizontalAdvance(text);
    // Right-aligned text is placed by subtracting its measured width, so it ends at x and the
    // drawing itself can stay left-aligned. The spare unit in the rectangle below leaves slack for
    // rounding, since Qt clips text to its rectangle.
    const double left = alignRight ? x - w : x;
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(left, y - m.height() / 2, w + 1, m.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    return w;
}

} // namespace

FanDragTrack::FanDragTrack(QWidget* parent) : QAbstractSlider(parent) {
    setOrientation(Qt::Horizontal);
    setRange(0, steps);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(L("Fan speed")));
    setCursor(Qt::PointingHandCursor);
}

void FanDragTrack::setFraction(double fraction) {
    // A fraction that is not finite shows as a full track. fraction_ keeps the exact value for
    // painting and key steps, while the slider's own integer value is rounded to one of its steps.
    fraction_ = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0;
    // Without the block, a refresh from the model would send valueChanged as if the user had moved
    // the slider.
    const QSignalBlocker block(this);
    setValue(saturatingInt(fraction_ * steps, Rounding::toNearest));
    update();
}

void FanDragTrack::setInk(const XrayInk& ink) {
    // Only the address is kept, so the ink must outlive the track; paintEvent reads it without a
    // null check.
    ink_ = &ink;
    update();
}

QRectF FanDragTrack::trackRect() const {
    // The widget reaches beyond the visible bar by grow on each side, which leaves room for the
    // thumb and the focus ring. Drags and painting both measure from this rectangle, and place()
    // adds the same margin.
    return QRectF(rect()).adjusted(grow, grow, -grow, -grow);
}

void FanDragTrack::dragTo(double x) {
    // A track not laid out yet has no width: no fraction can be read from it.
    if (const auto f = LaptopInspection::dragFraction(x - trackRect().left(), trackRect().width())) {
        emit dragged(*f);
    }
}

void FanDragTrack::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent, the card, which accepts it.
        event->ignore();
        return;
    }
    dragging_ = true;
    dragTo(event->position().x());
    event->accept();
}

void FanDragTrack::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only once a left press on the track has started a drag.
    if (dragging_) {
        dragTo(event->position().x());
    }
    event->accept();
}

void FanDragTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_) {
        // The release position is sent too, so the last command matches where the pointer was let
        // go.
        dragTo(event->position().x());
        dragging_ = false;
    }
    event->accept();
}

void FanDragTrack::keyPressEvent(QKeyEvent* event) {
    // A key moves the speed by a twentieth of the range, held within 0 and 1: from 0.97, Right
    // asks for 1. The step starts from fraction_, which changes only in setFraction, so a second
    // press builds on the first only after a refresh has come between.
    const double step = 0.05;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
        emit dragged(std::max(0.0, fraction_ - step));
    } else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
        emit dragged(std::min(1.0, fraction_ + step));
    } else {
        QAbstractSlider::keyPressEvent(event);
    }
}

void FanDragTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled()) {
        p.setOpacity(0.35);
    }
    const QRectF r = trackRect();
    p.fillPath(capsule(r), XrayInk::at(ink_->edge, 0.09));
    const double w = r.width();
    // An empty fill is skipped below, as a capsule and a gradient of no width would show nothing.
    const double filled = std::max(0.0, w * fraction_);
    if (filled > 0) {
        // Cool to warm across the fill itself, so any fill ends warm.
        const QRectF fill(r.left(), r.top(), filled, r.height());
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, ink_->cool);
        g.setColorAt(1, ink_->warm);
        p.fillPath(capsule(fill), g);
    }
    // The thumb is 4 wide and centred on the end of the fill. At 0 it is held at the bar's left
    // end instead of hanging over it; at 1 it reaches 2 past the right end, into the grow margin.
    const double thumbX = r.left() + std::max(0.0, w * fraction_ - 2);
    p.fillPath(continuousRoundedRect(QRectF(thumbX, r.center().y() - 10, 4, 20), 2), ink_->air);
    if (hasKeyboardFocus(this)) {
        // Round the track, in the X-ray's own cool ink.
        drawFocusRing(p, r.adjusted(-3, -3, 3, 3), r.height() / 2 + 3, ink_->coolLabel);
    }
}

XrayAutoButton::XrayAutoButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QString::fromStdString(L("AUTO")));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void XrayAutoButton::setInk(const XrayInk& ink) {
    ink_ = &ink;
    update();
}

QSize XrayAutoButton::sizeHint() const {
    // The font must stay the one paintEvent uses, or the label no longer fits. The width adds 9 on
    // each side and rounds up; the card's place() and paintEvent both rely on it.
    const QFontMetricsF m(monoFont(10, QFont::DemiBold));
    return {saturatingInt(m.horizontalAdvance(text()) + 18, Rounding::up), 22};
}

bool XrayAutoButton::hitButton(const QPoint& pos) const {
    // Clicks in the corners outside the rounded outline do not press the button.
    return capsule(QRectF(rect())).contains(pos);
}

void XrayAutoButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The inset of half a pixel keeps the whole 1-wide stroke inside the widget, where it would
    // otherwise be cut at the edges.
    p.strokePath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)),
                 QPen(XrayInk::at(ink_->coolLabel, 0.45), 1));
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), height() / 2.0, ink_->coolLabel);
    }
    p.setFont(monoFont(10, QFont::DemiBold));
    p.setPen(ink_->coolLabel);
    p.drawText(rect(), Qt::AlignCenter, text());
}

FanInspectionCard::FanInspectionCard(SheetModel& model, int index, bool light, QWidget* parent)
    : QWidget(parent), model_(model), index_(index), light_(light) {
    setFixedSize(cardWidth, cardHeight);
    // Both children must exist before setLightScheme and refresh, which use them without a check.
    // The model is held by reference and has to outlive the card.
    track_ = new FanDragTrack(this);
    auto_ = new XrayAutoButton(this);
    connect(track_, &FanDragTrack::dragged, this, [this](double f) { model_.setFan(index_, f, true); });
    connect(auto_, &QAbstractButton::clicked, this, [this] { model_.setFanAuto(index_); });
    setLightScheme(light);
    installAccessibleReadouts();
    refresh();
}

// Readout 0 is the speed, named after the card's label or else the fan; 1 is the minimum and 2 the
// maximum. The value and rectangle methods use the same numbering, so a new readout has to be
// added to all three.
QString FanInspectionCard::accessibleReadoutLabel(int index) const {
    if (index < 0 || index >= accessibleReadoutCount()) {
        return {};
    }
    if (index == 0) {
        return label_ ? *label_
                      : QString::fromStdString(SensorNaming::display(
                            model_.service().fans()[static_cast<std::size_t>(index_)].name));
    }
    return QString::fromStdString(index == 1 ? L("Minimum") : L("Maximum"));
}

QString FanInspectionCard::accessibleReadoutValue(int index) const {
    if (index < 0 || index >= accessibleReadoutCount()) {
        return {};
    }
    // The speed comes from values_, so it agrees with what refresh last stored, while the range's
    // ends are read from the service at the time of asking.
    if (index == 0) {
        return values_.failed ? QStringLiteral("\u2014")
                              : QString::fromStdString(L("%@ RPM", {formatRPM(values_.display)}));
    }
    // Held by value, so it does not depend on how long the list from fans() lives.
    const FanInfo fan = model_.service().fans()[static_cast<std::size_t>(index_)];
    return QString::fromStdString(L("%@ RPM", {formatRPM(index == 1 ? fan.minRPM : fan.maxRPM)}));
}

QRect FanInspectionCard::accessibleReadoutRect(int index) const {
    // The speed sits in the top row, the ends in the bottom row's corners.
    switch (index) {
    case 0:
        return {width() / 2, 0, width() / 2, 40};
    case 1:
        return {0, height() - 30, width() / 3, 30};
    case 2:
        return {width() - width() / 3, height() - 30, width() / 3, 30};
    default:
        return {};
    }
}

FanInspectionCard::FanInspectionCard(SheetModel& model, int index, const QString& label, bool light,
                                     QWidget* parent)
    : FanInspectionCard(model, index, light, parent) {
    label_ = label;
    // The delegated constructor has already refreshed, but without a label. The second pass
    // applies what depends on it: the fraction over the fan's own range, and hiding the controls
    // when there is no fan.
    refresh();
}

bool FanInspectionCard::hasFan() const {
    return index_ >= 0 && static_cast<std::size_t>(index_) < model_.service().fans().size();
}

void FanInspectionCard::setLightScheme(bool light) {
    light_ = light;
    track_->setInk(XrayInk::of(light));
    auto_->setInk(XrayInk::of(light));
    // The children repaint themselves in setInk; this call is for the card's own ground and text.
    update();
}

void FanInspectionCard::refresh() {
    // When the model has no values for this fan, values_ keeps its previous contents and the
    // controls below are set from those.
    if (const auto v = LaptopInspection::cardValues(model_, index_)) {
        values_ = *v;
        if (label_) {
            const std::vector<FanInfo> fans = model_.service().fans(); // a copy: keep it while reading
            if (static_cast<std::size_t>(index_) < fans.size()) {
                const FanInfo& fan = fans[static_cast<std::size_t>(index_)];
                // A labelled card replaces the model's fraction with one worked out from the shown
                // speed and the fan's minimum and maximum.
                values_.fraction = ChassisXrayRules::cardFraction(values_.shown, fan.minRPM, fan.maxRPM);
            }
        }
    }
    // A chassis card without a fan behind it is empty.
    const bool empty = label_ && !hasFan();
    track_->setFraction(values_.fraction);
    // A failed fan's track is dimmed and takes no drags, but AUTO can still be pressed if the fan
    // is commanded.
    track_->setEnabled(!values_.failed);
    track_->setVisible(!empty);
    // paintEvent reserves room for the button under the same commanded condition, so the two tests
    // must change together.
    auto_->setVisible(values_.commanded && !empty);
    place();
    // Announced only after values_ is updated, because the readout methods read the speed from it.
    announceReadouts(this);
    update();
}

void FanInspectionCard::place() {
    const int inner = cardWidth - 32;
    // The bar starts at y 50, below a margin of 14, a top row of 26 and a gap of 10; the widget
    // begins grow earlier so that the bar itself lands there. The button, 22 high, is centred in
    // the top row at 14 + 2 = 16.
    track_->setGeometry(16 - FanDragTrack::grow, 14 + 26 + 10 - FanDragTrack::grow,
                        inner + 2 * FanDragTrack::grow, FanDragTrack::trackHeight + 2 * FanDragTrack::grow);
    const QSize autoSize = auto_->sizeHint();
    auto_->setGeometry(cardWidth - 16 - autoSize.width(), 14 + (26 - autoSize.height()) / 2, autoSize.width(),
                       autoSize.height());
}

void FanInspectionCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FanInspectionCard::mousePressEvent(QMouseEvent* event) {
    // The card takes its own clicks: they never reach the backdrop that ends the inspection.
    event->accept();
}

void FanInspectionCard::paintEvent(QPaintEvent*) {
    // With no fan behind it, a labelled card leaves even its ground unpainted, matching the
    // controls refresh has hidden.
    if (label_ && !hasFan()) {
        return;
    }
    const XrayInk& ink = XrayInk::of(light_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    PaintKey key;
    // The ground's drawing depends on the scheme and the size. Anything else it comes to depend on
    // must join the key, or a ground stored under the old key could be shown again.
    key << light_;
    ground_.paint(p, QPointF(0, 0), size(), key.bytes(), [this, &ink](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing, true);
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
        q.fillPath(shape, XrayInk::at(ink.well, light_ ? 0.92 : 0.72));
        q.strokePath(shape, QPen(XrayInk::at(ink.coolLabel, 0.3), 1));
    });

    const auto fans = model_.service().fans();
    const bool known = hasFan();
    // The middle of the top row, 27 down, on which name, state, mode and speed are centred.
    const double row1 = 14 + 13;
    double x = 16;
    if (known) {
        // Upper-cased by the rules of the interface's locale, as the text it shows.
        const QString name = QLocale().toUpper(label_ ? *label_
                                                      : QString::fromStdString(SensorNaming::display(
                                                            fans[static_cast<std::size_t>(index_)].name)));
        x += drawAt(p, x, row1, name, monoFont(10, QFont::DemiBold, 0.8), ink.label) + 10;
    }
    // Failure takes precedence over waking, and a labelled card does not show the waking state.
    if (values_.failed) {
        drawAt(p, x, row1, QString::fromStdString(L("NOT SPINNING")), monoFont(10, QFont::DemiBold),
               failureRed);
    } else if (!label_ && model_.isSpinningUp(index_)) {
        drawAt(p, x, row1, QString::fromStdString(L("WAKING")), monoFont(10, QFont::DemiBold), ink.air);
    }
    // The right-hand items are laid from the edge inwards: right starts 16 in, then moves left
    // past AUTO, if shown, and the mode, with a gap of 10 after each. The speed ends where that
    // leaves it.
    double right = cardWidth - 16;
    if (values_.commanded) {
        right -= auto_->sizeHint().width() + 10;
    }
    const QString mode = QString::fromStdString(shortLabel(values_.mode));
    right -= drawAt(p, right, row1, mode, sizedFont(font(), 10), ink.label, true) + 10;
    const QString speed =
        values_.failed ? QStringLiteral("—") : QString::fromStdString(formatRPM(values_.display));
    {
        // The speed rolls its digits, held at its right end.
        const QFont font = monoFont(20, QFont::Medium);
        const QFontMetricsF m(font);
        const double w = m.horizontalAdvance(speed);
        p.setFont(font);
        p.setPen(ink.air);
        speed_->paint(p, 0,
                      boxedTextOrigin(m, QRectF(right - w, row1 - m.height() / 2, w + 1, m.height()),
                                      Qt::AlignLeft | Qt::AlignVCenter, speed),
                      speed, Qt::AlignRight);
    }

    // Comes to 79. The first three terms are the ones that put the bar at 50 in place(), so a
    // change to the top row or its gap has to be made in both.
    const double row3 = 14 + 26 + 10 + 12 + 10 + 7;
    // The hint has the room the range's ends leave it, 10 from each, and is centred there; a longer one
    // (a German one) is cut short rather than drawn over the ends.
    double from = 16;
    double to = cardWidth - 16;
    if (known) {
        const auto& fan = fans[static_cast<std::size_t>(index_)];
        from += drawAt(p, from, row3, QString::fromStdString(formatRPM(fan.minRPM)),
                       monoFont(10, QFont::Normal), ink.label) +
                10;
        to -= drawAt(p, to, row3, QString::fromStdString(formatRPM(fan.maxRPM)), monoFont(10, QFont::Normal),
                     ink.label, true) +
              10;
    }
    const QString hint =
        QString::fromStdString(values_.failed ? L("Commanded but not spinning — check the blower.")
                                              : L("drag to hold a speed · soft floor at the minimum"));
    const QFont hintFont = sizedFont(font(), 10);
    const QFontMetricsF hm(hintFont);
    hintFrom_ = from;
    hintTo_ = to;
    hintShown_ = elidedRight(hint, hintFont, to - from);
    // Measured after shortening, so a cut hint is centred by its visible width. With room from 60
    // to 260 and a hint 150 wide, it starts at 60 + 50 / 2 = 85.
    const double hw = hm.horizontalAdvance(hintShown_);
    const double hintX = from + (to - from - hw) / 2;
    hintRect_ = QRectF(hintX, row3 - hm.height() / 2, hw, hm.height());
    drawAt(p, hintX, row3, hintShown_, hintFont, ink.label);
}

} // namespace norlo
