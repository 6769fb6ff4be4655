/*
 * Shows one fan as a card and turns drags and arrow keys on its track into speed requests. Data
 * comes down from the model: its two signals run FanCard::refresh, which updates the impeller, the
 * track and the accessible text and repaints only when something drawn has changed. Input goes up:
 * FanTrack computes a fraction and hands it to the model without touching its own fill, which
 * moves at the next refresh. The painting code reads the model again, so what it draws and what
 * refresh compares have to match.
 */
#include "Norlo/GUI/Control/FanCard.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/GUI/Control/ConstantSliderGeometry.h"
#include "Norlo/GUI/Control/FansScreenRules.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Identity/LiveImpeller.h"
#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

// resizeEvent and paintEvent both build on padTop, titleHeight and cardRowSpacing, so the child
// widgets line up with the painted rows. The track starts at 18 + 30 + 12 = 60.
constexpr double padTop = 18;
constexpr double padSide = 20;
constexpr double padBottom = 16;
constexpr double titleHeight = 30;
constexpr double cardRowSpacing = 12;
constexpr double rangeHeight = 16;
constexpr double iconDiameter = 30;
constexpr double glyphSize = 16;

// A rectangle with its own radius at each corner, corners drawn as circular arcs.
QPainterPath cornerPath(const QRectF& r, const FansScreenRules::Corners& c) {
    QPainterPath path;
    // Takes the top left of the circle's bounding square. Qt measures angles counterclockwise from
    // three o'clock, hence the negative sweep.
    const auto arc = [&](double x, double y, double radius, double start) {
        path.arcTo(QRectF(x, y, 2 * radius, 2 * radius), start, -90); // clockwise
    };
    // The outline runs clockwise from the end of the top left corner. Each line stops exactly
    // where the next arc begins, so the arcs add no stray segments, and a radius of 0 leaves a
    // square corner.
    path.moveTo(r.left() + c.topLeading, r.top());
    path.lineTo(r.right() - c.topTrailing, r.top());
    arc(r.right() - 2 * c.topTrailing, r.top(), c.topTrailing, 90);
    path.lineTo(r.right(), r.bottom() - c.bottomTrailing);
    arc(r.right() - 2 * c.bottomTrailing, r.bottom() - 2 * c.bottomTrailing, c.bottomTrailing, 0);
    path.lineTo(r.left() + c.bottomLeading, r.bottom());
    arc(r.left(), r.bottom() - 2 * c.bottomLeading, c.bottomLeading, 270);
    path.lineTo(r.left(), r.top() + c.topLeading);
    arc(r.left(), r.top(), c.topLeading, 180);
    path.closeSubpath();
    return path;
}

// The list of displayed speeds can be shorter than the fan's index, in which case the speed counts
// as 0.
double liveSpeed(const SheetModel& model, std::size_t index) {
    const auto& display = model.fanDisplayRpms();
    return index < display.size() ? display[index] : 0;
}

} // namespace

FanTrack::FanTrack(SheetModel& model, std::size_t index, const Theme& theme, QWidget* parent)
    : QAbstractSlider(parent), model_(model), index_(index), theme_(theme) {
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    refresh();
}

// The drawn track is inset from the widget, so presses slightly beside it still count.
// FanCard::resizeEvent enlarges the widget by the same margin, which puts the track back on the
// card's side padding. A widget narrower than its margins gives width 0, not a negative one.
QRectF FanTrack::trackRect() const {
    return {hitMargin, hitMargin, std::max(0.0, width() - 2 * hitMargin), trackHeight};
}

// Copies the model's state into the slider. If the fan is no longer in the list, the last state
// stays as it was.
void FanTrack::refresh() {
    const auto fans = model_.service().fans();
    if (index_ >= fans.size()) {
        return;
    }
    const auto& fan = fans[index_];
    const double shown = FansScreenRules::shownSpeed(model_, index_);
    pct_ = FansScreenRules::cardFraction(shown, fan.minRPM, fan.maxRPM);
    dimmed_ = model_.isFanFailed(static_cast<int>(index_)); // dimmed, yet it still takes drags
    // Holds until the end of the method, so a value that came from the model is not announced
    // through valueChanged as if the user had set it.
    const QSignalBlocker block(this);
    // The range has to come before the value, because setValue clamps to the current range: under
    // the default 0 to 99, a speed of 2400 would be cut to 99.
    setRange(saturatingInt(fan.minRPM, Rounding::toNearest), saturatingInt(fan.maxRPM, Rounding::toNearest));
    setValue(saturatingInt(shown, Rounding::toNearest));
    setAccessibleName(
        QString::fromStdString(L("%@ speed %@ RPM", {SensorNaming::display(fan.name), formatRPM(shown)})));
    // The model announces every publication; the track moves only when its fill or its dimming does.
    if (pct_ != drawnPct_ || dimmed_ != drawnDimmed_) {
        drawnPct_ = pct_;
        drawnDimmed_ = dimmed_;
        update();
    }
}

// The common path for drags and keys. Adjusting a fan also selects it, so the selection follows
// the track the user touches.
void FanTrack::holdFraction(double fraction) {
    model_.setSelectedFan(static_cast<int>(index_));
    model_.setFan(static_cast<int>(index_), fraction, false);
}

void FanTrack::dragTo(double widgetX) {
    // The fraction is measured from the drawn track's left end, not from the widget's edge, which
    // lies hitMargin further out.
    const QRectF track = trackRect();
    // A track not laid out yet has no width: the drag is ignored, nothing reaches the model.
    if (const auto fraction =
            ConstantSliderGeometry::pointerFraction(widgetX - track.left(), track.width())) {
        holdFraction(*fraction);
    }
}

void FanTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Ignoring the press lets Qt offer it to the parent widget.
        event->ignore();
        return;
    }
    // The value jumps to the pressed position at once; the user need not hit the thumb first.
    setSliderDown(true);
    dragTo(event->position().x());
}

void FanTrack::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are tested.
    if ((event->buttons() & Qt::LeftButton) != 0) {
        dragTo(event->position().x());
    }
}

void FanTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Applied before setSliderDown(false), so a listener to sliderReleased runs after the model
    // has received the final position.
    dragTo(event->position().x()); // the end of a drag acts like its changes
    setSliderDown(false);
}

// Replaces the base slider's key handling, so Page Up, Home and the like are ignored here and
// passed on to the parent.
void FanTrack::keyPressEvent(QKeyEvent* event) {
    int direction = 0;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        direction = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        direction = -1;
        break;
    default:
        event->ignore();
        return;
    }
    const auto fans = model_.service().fans();
    if (index_ >= fans.size()) {
        return;
    }
    const auto& fan = fans[index_];
    // Steps from the speed refresh shows, in RPM, then converts the result back because
    // holdFraction takes a fraction.
    const double speed = FansScreenRules::shownSpeed(model_, index_) + direction * keyStep;
    const FanGrid range{0, 0, fan.maxRPM, fan.minRPM};
    holdFraction(ConstantSliderGeometry::fraction(speed, range));
}

void FanTrack::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(dimmed_ ? dimmedOpacity : 1);
    const QRectF track = trackRect();
    const double w = track.width();
    p.fillPath(continuousRoundedRect(track, radius), theme_.well);
    // Uses the unrounded fraction from refresh, not the slider's whole-number value.
    const double fillWidth = std::max(w * pct_, 0.0);
    if (fillWidth > 0) {
        // The gradient spans only the filled part, so its wheat end sits at the current speed
        // whatever the fill's length.
        QLinearGradient gradient(track.left(), 0, track.left() + fillWidth, 0);
        gradient.setColorAt(0, theme_.accent);
        gradient.setColorAt(1, theme_.wheat);
        p.fillPath(continuousRoundedRect(QRectF(track.left(), track.top(), fillWidth, trackHeight), radius),
                   gradient);
    }
    // The thumb is centred on the end of the fill but held at the track's left edge for low
    // speeds. At full speed it reaches half its width past the right edge, into the hit margin.
    const double thumbX = track.left() + std::max(w * pct_ - thumbWidth / 2, 0.0);
    p.fillPath(continuousRoundedRect(QRectF(thumbX, track.top() - 3, thumbWidth, thumbHeight), 2),
               theme_.textPrimary);
    if (hasKeyboardFocus(this)) {
        // Round the track, the part the keys move.
        drawFocusRing(p, track.adjusted(-3, -3, 3, 3), radius + 3, theme_.accent);
    }
}

FanCard::FanCard(SheetModel& model, std::size_t index, const FanInfo& fan, const Theme& theme,
                 QWidget* parent)
    : QAbstractButton(parent), model_(model), index_(index), fan_(fan), theme_(theme) {
    setAccessibleName(QString::fromStdString(fan.displayName()));
    // The card takes focus by Tab but not by a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The three children must exist before the refresh below, which uses them without a check.
    // Parented to the card, they are deleted with it.
    track_ = new FanTrack(model, index, theme, this);
    impeller_ = new LiveImpeller(this);
    speed_ = new RollingFigures(this);
    impeller_->setDirection(index == 0 ? 1 : -1);
    impeller_->setColors(theme.textSecondary, theme.wheat);
    connect(this, &QAbstractButton::clicked, this,
            [this] { model_.setSelectedFan(static_cast<int>(index_)); });
    // Both signals share one slot. Frequent calls cost little painting, because refresh compares
    // before it calls update().
    connect(&model_, &SheetModel::changed, this, &FanCard::refresh);
    connect(&model_, &SheetModel::displayChanged, this, &FanCard::refresh);
    refresh();
}

QSize FanCard::sizeHint() const {
    return {480, saturatingInt(cardHeight)};
}

QSize FanCard::minimumSizeHint() const {
    return {240, saturatingInt(cardHeight)};
}

// Worked out from the model at each call instead of being stored, so it cannot lag behind a change
// in the fan count or the link setting.
bool FanCard::linked() const {
    return FansScreenRules::linked(model_.service().fans().size(), model_.linkedFans());
}

bool FanCard::isActive() const {
    return FansScreenRules::cardActive(model_.isFanFailed(static_cast<int>(index_)), index_,
                                       model_.selectedFan(), linked());
}

void FanCard::refresh() {
    const bool failed = model_.isFanFailed(static_cast<int>(index_));
    // A failed fan's impeller is hidden, and paintEvent draws a still glyph in its place.
    impeller_->setVisible(!failed);
    impeller_->setSpeed(liveSpeed(model_, index_), fan_.maxRPM);
    track_->refresh();
    // What a screen reader says after the fan's name: its speed and mode as the card shows them.
    const auto& modes = model_.fanModes();
    const std::string speed =
        failed ? std::string("\u2014") : L("%@ RPM", {formatRPM(liveSpeed(model_, index_))});
    const QString described = QString::fromStdString(
        speed + ", " + shortLabel(index_ < modes.size() ? modes[index_] : SheetModel::Mode::automatic));
    // Unchanged text is not set again, so repeated model signals do not disturb assistive
    // technology.
    if (accessibleDescription() != described) {
        setAccessibleDescription(described);
    }
    QString state = shownState();
    if (state != shown_) {
        shown_ = std::move(state);
        update();
    }
}

// Gathers what paintEvent draws from the model into one comparable string. Anything further that
// paintEvent takes from the model must be added here, or the card keeps showing the old picture.
// For a working, linked, active card with fan 0 selected, the first line is "0110". The speed is
// compared as formatted text, so a change that does not alter the text causes no repaint.
QString FanCard::shownState() const {
    const bool failed = model_.isFanFailed(static_cast<int>(index_));
    const auto& modes = model_.fanModes();
    const QString flags = QString::number(int(failed)) + QString::number(int(linked())) +
                          QString::number(int(isActive())) + QString::number(model_.selectedFan());
    return flags + QLatin1Char('\n') +
           (failed ? QStringLiteral("\u2014")
                   : QString::fromStdString(formatRPM(liveSpeed(model_, index_)))) +
           QLatin1Char('\n') +
           QString::fromStdString(
               shortLabel(index_ < modes.size() ? modes[index_] : SheetModel::Mode::automatic)) +
           QLatin1Char('\n') + QString::fromStdString(trackSummary(TrackFacts::of(model_, index_)));
}

void FanCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const double trackTop = padTop + titleHeight + cardRowSpacing;
    // Grown by hitMargin on all sides to match the inset in FanTrack::trackRect.
    track_->setGeometry(QRectF(padSide - FanTrack::hitMargin, trackTop - FanTrack::hitMargin,
                               width() - 2 * padSide + 2 * FanTrack::hitMargin,
                               FanTrack::trackHeight + 2 * FanTrack::hitMargin)
                            .toAlignedRect());
    // (30 - 16) / 2 = 7, so the impeller sits at x 27, y 25, in the middle of the icon circle.
    const double glyphInset = (iconDiameter - glyphSize) / 2;
    impeller_->setGeometry(
        QRectF(padSide + glyphInset, padTop + glyphInset, glyphSize, glyphSize).toAlignedRect());
}

void FanCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool failed = model_.isFanFailed(static_cast<int>(index_));
    const bool isLinked = linked();
    const bool active = isActive();
    const auto corners = FansScreenRules::cardCorners(index_, isLinked);
    const QRectF outer = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5); // room for the selection ring
    const QPainterPath shape = cornerPath(outer, corners);
    p.fillPath(shape, theme_.card);
    if (FansScreenRules::selectionRing(index_, model_.selectedFan(), isLinked)) {
        p.setPen(QPen(theme_.accentSoft, 3));
        p.setBrush(Qt::NoBrush);
        auto ring = corners;
        // The ring's outline lies 2 points further out, so its radii grow by 2 as well and its
        // rounded corners stay parallel to the card's.
        for (double* r : {&ring.topLeading, &ring.topTrailing, &ring.bottomTrailing, &ring.bottomLeading}) {
            *r += 2;
        }
        p.drawPath(cornerPath(outer.adjusted(-2, -2, 2, 2), ring));
    }
    p.setPen(QPen(active ? theme_.accent : theme_.hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // Title row: icon, name, key … speed, mode.
    const QRectF icon(padSide, padTop, iconDiameter, iconDiameter);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? theme_.accentSoft : theme_.well);
    p.drawEllipse(icon);
    if (failed) {
        // The circle's centre is at x 35, so the glyph starts at 35 - 8 = 27, where the hidden
        // impeller would be.
        const QRectF glyph(icon.center().x() - glyphSize / 2, icon.center().y() - glyphSize / 2, glyphSize,
                           glyphSize);
        p.fillPath(MarkShape{70}.path(glyph), faded(theme_.hot, 0.7));
    }
    const double midY = padTop + titleHeight / 2;
    double x = icon.right() + 10;
    const QFont nameFont = Fonts::system(15, QFont::DemiBold);
    const QFont keyFont = Fonts::number(11);
    const QFont speedFont = Fonts::number(26, QFont::Medium);
    const QFont modeFont = Fonts::system(11);
    const QString name = QString::fromStdString(fan_.displayName());
    const QString key = QString::fromStdString(fan_.smcKey);
    const QString speed =
        failed ? QStringLiteral("\u2014") : QString::fromStdString(formatRPM(liveSpeed(model_, index_)));
    const auto& modes = model_.fanModes();
    const QString mode = QString::fromStdString(
        shortLabel(index_ < modes.size() ? modes[index_] : SheetModel::Mode::automatic));
    // Centres a line of text on midY and returns its width so the caller can move on. With ascent
    // 12 and descent 4 the baseline lies 4 below midY, and the text spans 8 above to 8 below.
    const auto centred = [&](const QFont& f, double left, const QString& text, const QColor& colour) {
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(colour);
        p.drawText(QPointF(left, midY + (fm.ascent() - fm.descent()) / 2), text);
        return fm.horizontalAdvance(text);
    };
    // Mode and speed are measured first because they are placed from the right edge; the name and
    // key share what is left.
    const double modeWidth = QFontMetricsF(modeFont).horizontalAdvance(mode);
    const double speedWidth = QFontMetricsF(speedFont).horizontalAdvance(speed);
    const double right = width() - padSide;
    centred(modeFont, right - modeWidth, mode, theme_.textSecondary);
    {
        const QFontMetricsF fm(speedFont);
        p.setFont(speedFont);
        p.setPen(failed ? theme_.hot : theme_.textPrimary);
        // Painted through RollingFigures instead of centred, but with the same baseline formula,
        // so the speed shares the title row's middle line.
        speed_->paint(p, 0,
                      QPointF(right - modeWidth - 10 - speedWidth, midY + (fm.ascent() - fm.descent()) / 2),
                      speed, Qt::AlignRight);
    }
    // On a card 480 wide, with mode 40 and speed 70 wide, this is 460 - 40 - 10 - 70 - 10 - 60 =
    // 270. It can go negative on a narrow card, so the name's width is floored at 0.
    const double room = right - modeWidth - 10 - speedWidth - 10 - x;
    const QString shownName = elidedRight(name, nameFont, std::max(0.0, room));
    x += centred(nameFont, x, shownName, theme_.textPrimary) + 10;
    // Unlike the name, the key is never shortened: it is drawn whole or left out.
    if (x + QFontMetricsF(keyFont).horizontalAdvance(key) < right - modeWidth - 10 - speedWidth - 10) {
        centred(keyFont, x, key, theme_.textSecondary);
    }

    // Range row: minimum, the summary centred in the free width, maximum.
    const double rowTop = padTop + titleHeight + cardRowSpacing + FanTrack::trackHeight + cardRowSpacing;
    const QRectF row(padSide, rowTop, width() - 2 * padSide, rangeHeight);
    p.setFont(keyFont);
    p.setPen(theme_.textSecondary);
    const QString lo = QString::fromStdString(formatRPM(fan_.minRPM));
    const QString hi = QString::fromStdString(formatRPM(fan_.maxRPM));
    p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, lo);
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, hi);
    const QFontMetricsF km(keyFont);
    // The wider of the two numbers is reserved on both sides, which keeps the summary centred on
    // the card. Widths of 20 and 30 reserve 40 at each end.
    const double sideWidth = std::max(km.horizontalAdvance(lo), km.horizontalAdvance(hi)) + 10;
    const QRectF summaryBox = row.adjusted(sideWidth, 0, -sideWidth, 0);
    const QFont summaryFont = Fonts::system(12);
    p.setFont(summaryFont);
    const QString summary = QString::fromStdString(trackSummary(TrackFacts::of(model_, index_)));
    p.drawText(summaryBox, Qt::AlignCenter, elidedRight(summary, summaryFont, summaryBox.width()));
    if (hasKeyboardFocus(this)) {
        // The kit's ring, along this card's own mix of corners.
        p.setPen(QPen(theme_.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        // Drawn last and 1 point inside the border, so neither the fill nor the selection ring can
        // cover it.
        p.drawPath(cornerPath(outer.adjusted(1, 1, -1, -1), corners));
    }
}

} // namespace norlo
