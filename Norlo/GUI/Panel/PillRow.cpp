/*
 * Draws three capsule buttons and lays them out in one row, keeping the first two in step with a
 * SheetModel. Model signals lead to a refresh, which caches the texts and state to show, aims a
 * spring and asks for a repaint; painting then reads the cached values, the spring's current value
 * and, for the ring, the frame date. Clicks go the other way: they call the model, and the pills
 * pick up the result through refresh. The preset and boost pills refresh once while being built,
 * so their first size hint already has text to measure.
 */
#include "Norlo/GUI/Panel/PillRow.h"
#include "Norlo/GUI/Kit/Angles.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <cmath>

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SchemeInk.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/HeaderCardRules.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

QFont pillFont(QFont::Weight weight = QFont::Normal) {
    return Fonts::system(13, weight);
}

// Rounded up because the size hints cut to int: a height of 15.6 counts as 16, so the text doesn't
// lose its last fraction of a point.
double lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

void paintFocus(QPainter& p, const QWidget& w, const Theme& theme) {
    if (hasKeyboardFocus(&w)) {
        p.setPen(QPen(theme.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsule(QRectF(w.rect()).adjusted(1.5, 1.5, -1.5, -1.5)));
    }
}

} // namespace

// --- preset pill ---

PresetPill::PresetPill(SheetModel& model, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), model_(&model), theme_(theme), menu_(new QMenu(this)),
      change_(new SpringAnimation(this)) {
    change_->jumpTo(1);
    connect(change_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (FanPreset preset : allFanPresets) {
        QAction* action = menu_->addAction(toQString(displayName(preset)));
        // The preset is captured by value because the loop variable is gone by the time the action
        // fires. The model is checked through the QPointer, as the menu can still be used after
        // the model is destroyed.
        connect(action, &QAction::triggered, this, [this, preset] {
            if (model_) {
                model_->applyPreset(preset);
            }
        });
    }
    // The menu opens without waiting for it: a click returns at once and the choice comes as a signal.
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    // The speed can change with the preset, the curve or the displayed values, so all three
    // signals lead to the same refresh, which drops the ones that change neither text.
    connect(&model, &SheetModel::presetChanged, this, &PresetPill::refresh);
    connect(&model, &SheetModel::curveChanged, this, &PresetPill::refresh);
    connect(&model, &SheetModel::displayChanged, this, &PresetPill::refresh);
    refresh();
}

void PresetPill::refresh() {
    if (!model_) {
        return;
    }
    const QString name = toQString(PillRules::presetName(model_->preset()));
    const QString speed = toQString(PillRules::presetSpeed(*model_));
    if (name == name_ && speed == speed_) {
        return;
    }
    // Compares character counts, not pixel widths, and is also true when a text gets shorter. A
    // speed going from three digits to four asks for a new layout; 1010 to 1020 only repaints.
    const bool wider = name.size() != name_.size() || speed.size() != speed_.size();
    if (name != name_) {
        // Another preset: the old name and speed fade out as the new ones fade in.
        was_ = {name_, speed_};
        // The jump must come before the new target, so that the fade starts fully on the old look
        // even if an earlier fade was still running. A change of speed alone skips this, and the
        // number switches at once.
        change_->jumpTo(0);
        change_->setTarget(1);
    }
    name_ = name;
    speed_ = speed;
    setText(name_ + ' ' + speed_);
    if (wider) {
        updateGeometry();
    }
    update();
}

QSize PresetPill::sizeHint() const {
    const double w =
        paddingH + textWidth(name_, pillFont()) + spacing + textWidth(speed_, Fonts::number(13)) + paddingH;
    return {int(std::ceil(w)), int(paddingV * 2 + lineHeight(pillFont()))};
}

// Same as the preferred size, so the layout doesn't squeeze the pill below the width of its texts.
QSize PresetPill::minimumSizeHint() const {
    return sizeHint();
}

// Clicks in the corners outside the rounded ends don't count, although they lie inside the
// widget's rectangle.
bool PresetPill::hitButton(const QPoint& pos) const {
    return capsule(rect()).contains(pos);
}

// Clamped because a spring's value may pass its target, while the cross-fade needs a share from 0
// to 1.
double PresetPill::change() const {
    return std::clamp(change_->value(), 0.0, 1.0);
}

// With a width of 200, a name of 60 and a speed of 70, the group starts at (200 - 60 - 6 - 70) / 2
// = 32. When the room runs out, the start stays at paddingH and the group is no longer centred.
// The extra point in each text rectangle leaves slack for rounding.
void PresetPill::paintLook(QPainter& p, const Look& look) {
    const QFont nameFont = pillFont();
    const QFont speedFont = Fonts::number(13);
    const double nameW = textWidth(look.name, nameFont);
    const double speedW = textWidth(look.speed, speedFont);
    // Centred as one group in whatever width the row gives.
    const double left = std::max(paddingH, (width() - nameW - spacing - speedW) / 2);
    p.setFont(nameFont);
    p.setPen(theme_.textPrimary);
    p.drawText(QRectF(left, 0, nameW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, look.name);
    p.setFont(speedFont);
    p.setPen(theme_.textSecondary);
    p.drawText(QRectF(left + nameW + spacing, 0, speedW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               look.speed);
}

void PresetPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(rect()), theme_.chipBg);
    crossFade(p, change(), [&](bool now) { paintLook(p, now ? Look{name_, speed_} : was_); });
    paintFocus(p, *this, theme_);
}

// --- boost pill ---

BoostPill::BoostPill(SheetModel& model, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), model_(&model), theme_(theme), waking_(new SpringAnimation(this)),
      timeline_(new FrameTimeline(this)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the arc a valid date for any paint that comes before the first tick.
    date_ = timeline_->date();
    connect(timeline_, &FrameTimeline::tick, this, [this](double date) {
        date_ = date;
        update();
    });
    connect(waking_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, &BoostPill::press);
    connect(&model, &SheetModel::leaseChanged, this, &BoostPill::refresh);
    connect(&model, &SheetModel::spinUpChanged, this, &BoostPill::refresh);
    refresh();
    // refresh has only set the spring's target; the jump makes the pill appear in its current
    // state instead of fading into it.
    waking_->jumpTo(state_.waking ? 1 : 0);
}

QString BoostPill::caption() const {
    return toQString(PillRules::caption(state_));
}

double BoostPill::wakingBlend() const {
    return std::clamp(waking_->value(), 0.0, 1.0);
}

// Works as a toggle and asks the model itself, not the cached state_, whether a lease is active.
// The closing refresh shows the result without relying on a signal; a second refresh from
// leaseChanged does no harm.
void BoostPill::press() {
    // Nothing to boost on a machine without fans.
    if (!model_ || model_->service().fans().empty()) {
        return;
    }
    if (model_->leaseActive()) {
        model_->endLease(true);
    } else {
        model_->armLease(LeaseKind::boost, PillRules::boostSeconds);
    }
    refresh();
}

void BoostPill::refresh() {
    if (!model_) {
        return;
    }
    const BoostState next = BoostState::of(*model_);
    // Has to be worked out before state_ is overwritten. The lease counts as well as the caption's
    // length, because sizeHint takes its vertical padding from it.
    const bool resized = PillRules::caption(next).size() != PillRules::caption(state_).size() ||
                         next.leaseActive != state_.leaseActive;
    state_ = next;
    setText(caption());
    setAccessibleName(toQString(PillRules::spokenLabel(state_)));
    waking_->setTarget(state_.waking ? 1 : 0);
    // Frames are needed only while the arc spins; otherwise the ticks, and the repaint each one
    // causes, stop.
    timeline_->setRunning(state_.waking && !reduceMotion());
    if (resized) {
        updateGeometry();
    }
    update();
}

QSize BoostPill::sizeHint() const {
    const bool ring = !reduceMotion();
    const QFont font = pillFont();
    double w = paddingH + textWidth(caption(), font) + paddingH;
    double content = lineHeight(font);
    if (ring) {
        w += PillRules::ringSize + spacing;
        content = std::max(content, PillRules::ringSize);
    }
    const double h = std::max(PillRules::minimumBoostHeight,
                              2 * PillRules::verticalPadding(state_.leaseActive, reduceMotion()) + content);
    return {int(std::ceil(w)), int(std::ceil(h))};
}

// An empty rectangle tells paintEvent to leave the ring out and start the text at the left
// padding, matching the width that sizeHint reserves.
QRectF BoostPill::ringRect() const {
    if (reduceMotion()) {
        return {};
    }
    return {paddingH, (height() - PillRules::ringSize) / 2, PillRules::ringSize, PillRules::ringSize};
}

bool BoostPill::hitButton(const QPoint& pos) const {
    return capsule(rect()).contains(pos);
}

void BoostPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(rect()), theme_.chipBg);
    double textLeft = paddingH;
    const QRectF ring = ringRect();
    if (!ring.isEmpty()) {
        const double line = PillRules::ringLine;
        // The pen straddles its path, so half the line width is taken off each side to keep the
        // whole stroke within the ring's rectangle.
        const QRectF circle = ring.adjusted(line / 2, line / 2, -line / 2, -line / 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(schemeInk(theme_, PillRules::trackOpacity), line));
        p.drawEllipse(circle);
        const double blend = wakingBlend();
        const double fraction = PillRules::ringFraction(state_);
        // A zero fraction is skipped because the round caps would still leave a dot. For a
        // fraction of 0.25 the arc below sweeps a quarter turn, from twelve o'clock to three.
        if (fraction > 0 && blend < 1) {
            p.setOpacity(1 - blend);
            p.setPen(QPen(theme_.wheat, line, Qt::SolidLine, Qt::RoundCap));
            // From twelve o'clock, clockwise (Qt counts counter-clockwise).
            p.drawArc(circle, 90 * qtDegrees, int(std::lround(-fraction * 360 * qtDegrees)));
        }
        if (blend > 0) {
            p.setOpacity(blend);
            SpinUpArcPainter::paint(p, ring, date_, theme_.wheat, line);
        }
        // Without this reset the caption and the focus outline would be drawn at the ring's last
        // blend.
        p.setOpacity(1);
        textLeft = ring.right() + spacing;
    }
    p.setFont(pillFont());
    p.setPen(theme_.textPrimary);
    p.drawText(QRectF(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter,
               caption());
    paintFocus(p, *this, theme_);
}

// --- auto pill ---

AutoPill::AutoPill(SheetModel& model, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), theme_(theme) {
    setText(toQString(L("Auto")));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The pill keeps no model member, so the click handler holds its own guarded pointer and does
    // nothing once the model is gone.
    QPointer<SheetModel> target(&model);
    connect(this, &QAbstractButton::clicked, this, [target] {
        if (target) {
            target->returnToAuto();
        }
    });
}

QSize AutoPill::sizeHint() const {
    const QFont font = pillFont(QFont::DemiBold);
    return {int(std::ceil(16 + textWidth(text(), font) + 16)), int(9 + lineHeight(font) + 9)};
}

bool AutoPill::hitButton(const QPoint& pos) const {
    return capsule(rect()).contains(pos);
}

void AutoPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(rect()), theme_.accent);
    p.setFont(pillFont(QFont::DemiBold));
    p.setPen(theme_.onAccent);
    p.drawText(rect(), Qt::AlignCenter, text());
    // Doesn't use paintFocus, whose accent-coloured outline would vanish on this pill's accent
    // fill.
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(theme_.onAccent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsule(QRectF(rect()).adjusted(2, 2, -2, -2)));
    }
}

// --- row ---

PillRow::PillRow(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), preset_(new PresetPill(model, theme, this)), boost_(new BoostPill(model, theme, this)),
      auto_(new AutoPill(model, theme, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Only the preset pill has a stretch factor, so it takes the spare width while the other two
    // keep their preferred sizes.
    row->addWidget(preset_, 1, Qt::AlignVCenter);
    row->addWidget(boost_, 0, Qt::AlignVCenter);
    row->addWidget(auto_, 0, Qt::AlignVCenter);
}

} // namespace norlo
