/*
 * Shows and edits a held fan speed: a painted header, a slider, its end values and a note. The
 * model owns the speed. Pointer and key input become fractions of the grid's range and go to
 * setConstRpm; when the model signals a change, follow() gives the animations new targets, and
 * their ticks repaint the slider. QAbstractSlider also keeps an integer value of its own, so
 * syncing_ tells values copied from the model apart from values set from outside, which are passed
 * on to the model.
 */
#include "Norlo/GUI/Control/ConstantPane.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/GUI/Control/ConstantSliderGeometry.h"
#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

using SliderG = ConstantSliderGeometry;

constexpr double markerSeconds = 0.6;

// "TARGET SPEED" over the held speed, and the automatic speed at the right, aligned on their bottoms.
class ConstantHeader : public QWidget {
public:
    ConstantHeader(SheetModel& model, const Theme& theme, QWidget* parent)
        : QWidget(parent), model_(model), theme_(theme) {
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Two signals, because one paint shows both the held speed and the automatic one.
        connect(&model_, &SheetModel::constRpmChanged, this, qOverload<>(&QWidget::update));
        connect(&model_, &SheetModel::displayChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont caption = Fonts::system(11);
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
        p.setFont(caption);
        p.setPen(theme_.textSecondary);
        const QFontMetricsF cm(caption);
        p.drawText(QPointF(0, cm.ascent()), QString::fromStdString(L("TARGET SPEED")));

        const QFont big = Fonts::number(22, QFont::Medium);
        const QFontMetricsF bm(big);
        p.setFont(big);
        p.setPen(theme_.textPrimary);
        // One descent above the bottom edge, so the big figure's lowest strokes just fit; the
        // automatic speed at the right shares this baseline.
        const double baseline = height() - bm.descent();
        held_->paint(p, 0, QPointF(0, baseline),
                     QString::fromStdString(L("%@ RPM", {formatRPM(model_.constRpm())})));

        // "Auto would run 2,140": the number in the number face.
        const std::string number = formatRPM(model_.autoRpm());
        // The same formatted string goes into the sentence and into the search for it below, so
        // the number is found wherever a translation places it.
        const std::string line = L("Auto would run %@", {number});
        drawTextWithNumber(p, QString::fromStdString(line), QString::fromStdString(number), Fonts::system(11),
                           Fonts::number(11), theme_.textSecondary, width(), baseline, Qt::AlignRight);
    }

private:
    // The held speed rolls its digits over a 0.25 s ease-out.
    static constexpr double heldSpeedSeconds = 0.25;

    SheetModel& model_;
    const Theme& theme_;
    RollingFigures* held_ = new RollingFigures(this, heldSpeedSeconds);
};

// The slider's end values.
class ConstantEnds : public QWidget {
public:
    ConstantEnds(SheetModel& model, const Theme& theme, QWidget* parent)
        : QWidget(parent), model_(model), theme_(theme) {
        setFixedHeight(16);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setFont(Fonts::number(11));
        p.setPen(theme_.textSecondary);
        // Both numbers get the whole rectangle and differ only in alignment, so each sits at its
        // own end. The slider takes its range from the same two grid values.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(formatRPM(model_.grid().hardwareMin)));
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(formatRPM(model_.grid().rpmMax)));
    }

private:
    SheetModel& model_;
    const Theme& theme_;
};

} // namespace

CapsuleSlider::CapsuleSlider(SheetModel& model, const Theme& theme, bool darkScheme, QWidget* parent)
    : QAbstractSlider(parent), model_(model), theme_(theme), dark_(darkScheme) {
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(
        saturatingInt(SliderG::markerHeight)); // the marker and thumb overhang the 28-point capsule
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto& grid = model_.grid();
    // setRange bounds the current value again. With a minimum of 1200 the initial 0 becomes 1200,
    // and sliderChange would send that to the model and overwrite the held speed if the flag were
    // not set.
    syncing_ = true;
    setRange(saturatingInt(grid.hardwareMin, Rounding::toNearest),
             saturatingInt(grid.rpmMax, Rounding::toNearest));
    setSingleStep(saturatingInt(SliderG::accessibilityStep));
    setPageStep(saturatingInt(SliderG::accessibilityStep));
    syncing_ = false;
    fill_ = new SpringAnimation(this);
    marker_ = new EasedAnimation(this, markerSeconds, EasedAnimation::Curve::easeInOut);
    // Both animations start at their places, so opening the pane shows no sweep from zero.
    fill_->jumpTo(SliderG::fraction(model_.constRpm(), grid));
    marker_->jumpTo(SliderG::fraction(model_.autoRpm(), grid));
    connect(fill_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(marker_, &EasedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&model_, &SheetModel::constRpmChanged, this, &CapsuleSlider::follow);
    connect(&model_, &SheetModel::displayChanged, this, &CapsuleSlider::follow);
    // Still needed after the jumps: it fills in the slider's integer value and the accessible
    // name.
    follow();
}

QSize CapsuleSlider::sizeHint() const {
    return {500, saturatingInt(SliderG::markerHeight)};
}

// Read from the animation, so it can lag behind the model's speed. paintEvent places the thumb by
// it too, which makes thumb and fill move together.
double CapsuleSlider::shownFill() const {
    return fill_->value();
}

double CapsuleSlider::shownMarker() const {
    return marker_->value();
}

// Brings animations, slider value and accessible name in line with the model. Either signal can
// arrive with a speed unchanged, so targets are compared first and an equal one starts no new
// motion. The exact comparison works because equal inputs give equal fractions and fraction()
// never returns NaN.
void CapsuleSlider::follow() {
    const auto& grid = model_.grid();
    const double f = SliderG::fraction(model_.constRpm(), grid);
    if (fill_->target() != f) {
        fill_->setTarget(f);
    }
    const double a = SliderG::fraction(model_.autoRpm(), grid);
    if (marker_->target() != a) {
        marker_->animateTo(a);
    }
    // setValue calls sliderChange before it returns. The flag stops that call from handing the
    // rounded integer back to the model as a new request.
    syncing_ = true;
    setValue(saturatingInt(model_.constRpm(), Rounding::toNearest));
    syncing_ = false;
    const std::string speed = formatRPM(model_.constRpm());
    setAccessibleName(QString::fromStdString(L("Target speed %@ RPM", {speed})));
}

void CapsuleSlider::dragTo(double x) {
    // A slider not laid out yet has no width: nothing reaches the model.
    if (const auto fraction = SliderG::pointerFraction(x, width())) {
        // setConstRpm takes a fraction, while constRpm returns a speed. A drag past the edge goes
        // on unlimited: x = 550 at width 500 gives 1.1.
        model_.setConstRpm(*fraction);
    }
}

// Counts from the model's held speed, not from the fill, which may still be moving. On a range of
// 1200 to 5200, a step up from 2000 asks for 2100, which is 900 / 4000 = 0.225.
void CapsuleSlider::step(int direction) {
    model_.setConstRpm(SliderG::steppedFraction(model_.constRpm(), direction, model_.grid()));
}

void CapsuleSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // QAbstractSlider leaves pointer handling to its subclasses, so the pressed state is set here
    // and cleared in mouseReleaseEvent.
    setSliderDown(true);
    dragTo(event->position().x());
}

void CapsuleSlider::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the held ones are tested instead.
    if ((event->buttons() & Qt::LeftButton) != 0) {
        dragTo(event->position().x());
    }
}

void CapsuleSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setSliderDown(false);
    }
}

// Replaces the base class's key handling: arrows go straight to the model, and other keys, Page Up
// and Home among them, are ignored here and offered to the parent.
void CapsuleSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        step(+1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        step(-1);
        return;
    default:
        event->ignore();
    }
}

void CapsuleSlider::sliderChange(SliderChange change) {
    QAbstractSlider::sliderChange(change);
    // A value set from outside (an assistive technology) becomes a held speed through the model, which
    // rounds it; the model's answer then moves the slider back to the stored value.
    if (change == SliderValueChange && !syncing_) {
        const auto& grid = model_.grid();
        // The whole RPM becomes a fraction again: 3200 on a range of 1200 to 5200 gives 0.5.
        model_.setConstRpm(SliderG::fraction(value(), grid));
    }
    update();
}

void CapsuleSlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // (36 - 28) / 2 = 4, the overhang of thumb and marker above and below the capsule.
    const double top = (height() - SliderG::height) / 2;
    const QRectF track(0, top, w, SliderG::height);
    p.fillPath(continuousRoundedRect(track, SliderG::radius), theme_.well);

    // The gradient spans the fill, not the track: every fill ends in wheat.
    const double f = shownFill();
    // The fill has a minimum width but the thumb does not. At width 500 and fraction 0.02 the fill
    // is 28 wide instead of 10, while the thumb covers 7 to 13.
    const QRectF fill(0, top, SliderG::fillWidth(f, w), SliderG::height);
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0.0, Theme::rgb(46, 155, 214));
    gradient.setColorAt(0.48, Theme::rgb(127, 184, 206));
    gradient.setColorAt(1.0, Theme::rgb(228, 179, 99));
    p.fillPath(continuousRoundedRect(fill, SliderG::radius), gradient);

    // The automatic speed: a dashed line, taller than the capsule.
    const double markerX = shownMarker() * w;
    QPen dash(dark_ ? Theme::rgb(233, 238, 241, 0.55) : Theme::rgb(15, 24, 38, 0.5), 1);
    // Dash lengths count in pen widths, here 1. The flat cap keeps the gaps at 3; a square cap
    // would lengthen each dash into them.
    dash.setDashPattern({3, 3});
    dash.setCapStyle(Qt::FlatCap);
    p.setPen(dash);
    // The extra half puts a one-wide line in the middle of a pixel column when markerX is whole,
    // so antialiasing does not spread it over two.
    p.drawLine(QPointF(markerX + 0.5, 0), QPointF(markerX + 0.5, SliderG::markerHeight));

    // The thumb, centred on the held speed.
    p.setPen(Qt::NoPen);
    p.fillPath(
        continuousRoundedRect(QRectF(SliderG::thumbX(f, w), 0, SliderG::thumbWidth, SliderG::thumbHeight),
                              SliderG::thumbRadius),
        theme_.textPrimary);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(theme_.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by 1, the 1.5-wide stroke runs from 0.25 to 1.75 inside the track's edge, so the
        // ring stays within the capsule.
        p.drawPath(continuousRoundedRect(track.adjusted(1, 1, -1, -1), SliderG::radius));
    }
}

ConstantPane::ConstantPane(SheetModel& model, const Theme& theme, bool darkScheme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 20);
    header_ = new ConstantHeader(model, theme, this);
    slider_ = new CapsuleSlider(model, theme, darkScheme, this);
    ends_ = new ConstantEnds(model, theme, this);
    auto* note = wrappedLabel(L("%@ RPM is the manufacturer minimum for this fan, and the slider stops "
                                "there. A held speed is a speed "
                                "the fan holds; only a curve can ask Norlo to let go instead.",
                                {formatRPM(model.grid().hardwareMin)}),
                              Fonts::system(13), theme.textSecondary, this, sentenceLineSpacing);
    note->setMaximumWidth(470);
    // A box row gives the label its capped width before asking for its height; on its own, the column
    // would size it for the full width and cut off the line that wraps at 470.
    auto* noteRow = new QHBoxLayout();
    noteRow->setContentsMargins(0, 0, 0, 0);
    // The label holds the stretch factor and grows first; width beyond its 470 goes to the empty
    // stretch.
    noteRow->addWidget(note, 1);
    noteRow->addStretch(0);
    // 22 between the parts; the slider widget is 4 taller than its capsule at each side.
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addSpacing(22 - 4);
    layout->addWidget(slider_);
    layout->addSpacing(22 - 4);
    layout->addWidget(ends_);
    layout->addSpacing(22);
    layout->addLayout(noteRow);
}

} // namespace norlo
