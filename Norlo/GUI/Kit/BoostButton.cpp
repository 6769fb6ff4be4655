/*
 * Draws a capsule button that starts or ends a boost lease on the sheet model, with a ring for the
 * lease and a spinning arc while the state is waking. Clicks and the model's lease and spin-up
 * signals all end in refresh(), which takes a new BoostState, compares it with the one held, and
 * from that drives the caption, spoken label, arc child and cross-fade spring. Painting reads only
 * that held state, so a model change shows once refresh() has run. The two painters keep nothing
 * between calls: everything they draw comes from their arguments.
 */
#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/Angles.h"

#include <cmath>

#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

namespace {

// Shared by the ring and the arc child, so the spinning arc covers the track at the same width.
constexpr double ringLine = 2;

QFont captionFont(bool active) {
    // The interface fonts here (DejaVu Sans, Noto Sans) draw their digits at one width already, so the
    // countdown does not jitter; this Qt offers no switch for tabular figures.
    return Fonts::system(12, active ? QFont::DemiBold : QFont::Medium);
}

} // namespace

void SpinUpArcPainter::paint(QPainter& painter, const QRectF& box, double date, const QColor& color,
                             double lineWidth) {
    // A pen straddles its path, so the inset of half a line keeps the whole stroke inside the box.
    QRectF r = box.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    // A fraction of the full circle: 0.25 becomes a span of 90 degrees, negated below to run
    // clockwise.
    double trim = SpinUpArcMotion::trim(date);
    double angle = SpinUpArcMotion::angle(date);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // From three o'clock turned clockwise by the angle, running clockwise (Qt counts counter-clockwise).
    painter.drawArc(r, int(std::lround(-angle * qtDegrees)), int(std::lround(-trim * 360 * qtDegrees)));
    painter.restore();
}

void BoostRingPainter::paint(QPainter& painter, const QRectF& box, const BoostState& state,
                             const Theme& theme) {
    QRectF r = box.adjusted(ringLine / 2, ringLine / 2, -ringLine / 2, -ringLine / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.hairline, ringLine));
    painter.drawEllipse(r);
    double fraction = BoostRules::ringFraction(state);
    QColor ink = theme.wheat;
    if (!state.leaseActive) {
        ink = theme.textSecondary;
        ink.setAlphaF(ink.alphaF() * 0.5);
    }
    // At zero only the track is left. A fraction of 0.25 spans -90 degrees, from twelve to three
    // o'clock.
    if (fraction > 0) {
        painter.setPen(QPen(ink, ringLine, Qt::SolidLine, Qt::RoundCap));
        // From twelve o'clock, clockwise.
        painter.drawArc(r, 90 * qtDegrees, int(std::lround(-fraction * 360 * qtDegrees)));
    }
    if (!state.leaseActive) {
        QRectF bolt(box.center() - QPointF(3.5, 3.5), QSizeF(7, 7));
        Symbols::draw(painter, "bolt.fill", bolt, theme.textSecondary);
    }
    painter.restore();
}

SpinUpArc::SpinUpArc(const QColor& color, double lineWidth, QWidget* parent)
    : QWidget(parent), color_(color), lineWidth_(lineWidth), timeline_(new FrameTimeline(this)) {
    // The arc lies over the button's icon, so clicks there must fall through to the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    date_ = timeline_->date();
    connect(timeline_, &FrameTimeline::tick, this, [this](double date) {
        date_ = date;
        update();
    });
}

void SpinUpArc::setRunning(bool running) {
    running_ = running;
    timeline_->setRunning(running);
}

void SpinUpArc::setColor(const QColor& color) {
    color_ = color;
    update();
}

void SpinUpArc::paintEvent(QPaintEvent*) {
    QPainter p(this);
    SpinUpArcPainter::paint(p, rect(), date_, color_, lineWidth_);
}

// Keeps a reference to the model and the address of the theme, so both must outlive the button or,
// for the theme, last until setTheme() replaces it.
BoostButton::BoostButton(SheetModel& model, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), model_(model), theme_(&theme),
      arc_(new SpinUpArc(theme.wheat, ringLine, this)), waking_(new SpringAnimation(this)) {
    // Starts settled, so the caption is not faded in from an empty previous one unless refresh()
    // finds a change of waking.
    waking_->jumpTo(1);
    connect(waking_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    arc_->hide();
    connect(this, &QAbstractButton::clicked, this, &BoostButton::clickedBoost);
    connect(&model_, &SheetModel::leaseChanged, this, &BoostButton::refresh);
    connect(&model_, &SheetModel::spinUpChanged, this, &BoostButton::refresh);
    refresh();
}

void BoostButton::setTheme(const Theme& theme) {
    theme_ = &theme;
    // The arc holds its own colour and would keep the old theme's without this.
    arc_->setColor(theme.wheat);
    update();
}

void BoostButton::clickedBoost() {
    // With no fans there is nothing to boost, so a click neither arms nor ends a lease.
    if (model_.service().fans().empty()) {
        return;
    }
    if (model_.leaseActive()) {
        model_.endLease(true);
    } else {
        model_.armLease(LeaseKind::boost, BoostRules::boostSeconds);
    }
    refresh();
}

void BoostButton::refresh() {
    BoostState next = BoostState::of(model_);
    // Worked out before state_ is replaced. While the button is not visible it is always true, so
    // the first refresh from the constructor also updates the geometry.
    bool textChanged = BoostRules::caption(next) != BoostRules::caption(state_) || !isVisible();
    if (next.waking != state_.waking) {
        // The row's contents change in the spring: the captions cross-fade, the arc fades in or out.
        previousCaption_ = caption();
        // Dropping to 0 before aiming at 1 restarts the fade in full, even when an earlier one is
        // still under way.
        waking_->jumpTo(0);
        waking_->setTarget(1);
    }
    // Must follow the comparisons and the saving of the old caption above; everything below works
    // from the new state.
    state_ = next;
    QString spoken = QString::fromStdString(BoostRules::spokenLabel(state_));
    if (spoken != accessibleName()) {
        setAccessibleName(spoken);
        setToolTip(spoken);
    }
    setText(caption());
    bool spin = state_.waking && !reduceMotion();
    if (spin != arc_->isVisible()) {
        if (!spin) {
            // The fade out begins while the arc is still visible, the fade in only after it has
            // been shown.
            transitionOut(arc_, PresenceTransition::fade(), MotionTiming::standardSpring());
        }
        arc_->setVisible(spin);
        if (spin) {
            transitionIn(arc_, PresenceTransition::fade(), MotionTiming::standardSpring());
        }
    }
    // Runs on every refresh, so the timeline stops as soon as the arc has no reason to spin,
    // including under reduced motion.
    arc_->setRunning(spin);
    if (textChanged) {
        updateGeometry();
    }
    update();
}

// Adds up the same run that paintEvent() lays out, in the same font, and rounds up so that a
// fractional text width is not cut short.
QSize BoostButton::sizeHint() const {
    QFontMetricsF m(captionFont(state_.leaseActive));
    double w = padding + BoostRules::ringSize + spacing + m.horizontalAdvance(caption()) + padding;
    return {int(std::ceil(w)), int(BoostRules::height)};
}

// Both the painted ring and the arc child take their place from here, which keeps them aligned.
QRectF BoostButton::iconRect() const {
    double top = (height() - BoostRules::ringSize) / 2;
    return {padding, top, BoostRules::ringSize, BoostRules::ringSize};
}

void BoostButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    arc_->setGeometry(iconRect().toRect());
}

// Limits clicks to the rounded shape; the corners of the rectangle outside it do not respond.
bool BoostButton::hitButton(const QPoint& pos) const {
    return capsule(rect()).contains(pos);
}

void BoostButton::paintEvent(QPaintEvent*) {
    const Theme& t = *theme_;
    bool active = state_.leaseActive;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the one-pixel outline on half pixels: a line at 0.5 covers exactly 0 to 1 and stays
    // sharp.
    QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape = capsule(face);
    if (active) {
        QColor fill = t.wheat;
        fill.setAlphaF(0.16);
        p.fillPath(shape, fill);
    }
    p.setPen(QPen(active ? t.wheat : t.hairline, 1));
    p.drawPath(shape);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(t.accent, 1.5));
        p.drawPath(capsule(face.adjusted(2, 2, -2, -2))); // inside, so the outline keeps its colour
    }
    QRectF icon = iconRect();
    // Without motion a plain glyph replaces the ring: a cross when a click would end the lease, a
    // bolt otherwise.
    if (reduceMotion()) {
        QRectF glyph(icon.center() - QPointF(4.5, 4.5), QSizeF(9, 9));
        Symbols::draw(p, active ? "xmark" : "bolt.fill", glyph, active ? t.wheat : t.textSecondary);
    } else if (!state_.waking || !arc_->isVisible()) {
        BoostRingPainter::paint(p, icon, state_, t);
    } else {
        // Waking: the track alone; the arc child spins over it.
        BoostState empty = state_;
        // Changed on a copy, so the real fraction is still in state_ for later paints.
        empty.fraction = 0;
        BoostRingPainter::paint(p, icon, empty, t);
    }
    p.setFont(captionFont(active));
    p.setPen(active ? t.textPrimary : t.textSecondary);
    QRectF textRect(icon.right() + spacing, 0, width() - icon.right() - spacing - padding, height());
    // Both captions share one rectangle; the spring's value sets the blend between the previous
    // and the current one.
    crossFade(p, waking_->value(), [&](bool now) {
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, now ? caption() : previousCaption_);
    });
}

} // namespace norlo
