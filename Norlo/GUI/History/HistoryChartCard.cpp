/*
 * Draws one history chart as a card and lets the user hover, edit and reorder it. setChart takes
 * in new data, compares it with what is on screen, starts the springs for the domain, the morph
 * and the crossfade, and repaints as little as it can. Painting, hit testing and the edit button's
 * place are all derived from layout(), which is worked out afresh from the card's rect. The frame
 * is painted by the card and the rest by a content surface above it. The hovered sample is shared
 * state: it changes the header value, the edit button's place and the marker.
 */
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/GUI/History/CardChrome.h"
#include "Norlo/GUI/History/TraceScroll.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/GlyphButton.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SeriesShape.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

constexpr double headerSpacing = 10;  // between the header's row items
constexpr double subtitleSpacing = 2; // between the row and the subtitle line
constexpr double stackSpacing = 10;   // between header, plot and axis row
// The edit button is a square of this side; placeEditButton uses it to centre the button in the
// header row and to set its left edge.
constexpr double editSide = 22;

QFont labelFont() {
    return Fonts::system(12);
}
QFont valueFont() {
    return Fonts::mono(22, QFont::Medium);
}
QFont messageFont() {
    return Fonts::system(12);
}
QFont ageFont() {
    return Fonts::mono(11);
}
QFont unitFont() {
    return Fonts::system(11);
}
QFont subtitleFont() {
    return Fonts::system(11);
}
QFont axisFont() {
    return Fonts::mono(10);
}
QFont plotMessageFont() {
    return Fonts::system(11);
}

// Measured from the figure's font even while "Not reported" stands there in a smaller one, so the
// card does not change height when a value comes or goes.
double headerRowHeight() {
    const QFontMetricsF value(valueFont());
    return value.ascent() + value.descent();
}

double subtitleHeight() {
    const QFontMetricsF m(subtitleFont());
    return m.ascent() + m.descent();
}

double axisRowHeight() {
    const QFontMetricsF m(axisFont());
    return m.ascent() + m.descent();
}

// The card to assistive technology: its title and figure, editing a custom chart, its menu and the two
// reordering actions of that menu.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(HistoryChartCard* card) : QAccessibleWidget(card, QAccessible::Chart) {}

    // The description is read from the card at each request, so it follows the latest sample.
    // Other texts come from the base class, which takes the name that setChart sets.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Description ? card()->spokenValue() : QAccessibleWidget::text(t);
    }
    // Press is offered only when the chart has an edit callback, the same test doAction makes
    // before it calls it.
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (card()->spec().edit) {
            names << pressAction();
        }
        return names << showMenuAction() << moveEarlier() << moveLater();
    }
    QString localizedActionName(const QString& name) const override {
        return name == pressAction() ? toQString(L("Edit chart"))
                                     : QAccessibleWidget::localizedActionName(name);
    }
    // The two move names are the translated strings that actionNames hands out, so both methods
    // must take them from the same helpers. Earlier gives -1, later gives 1, and 0 means neither,
    // which leaves the action to the base class. A press on a chart without an edit callback ends
    // up there too.
    void doAction(const QString& name) override {
        HistoryChartCard* c = card();
        if (name == pressAction() && c->spec().edit) {
            c->spec().edit();
        } else if (name == showMenuAction()) {
            c->requestMenu();
        } else if (const int by = name == moveEarlier() ? -1 : (name == moveLater() ? 1 : 0); by != 0) {
            if (c->moveBy) {
                c->moveBy(by);
            }
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
    // These bindings repeat what keyPressEvent accepts; change the two together, or assistive
    // technology will announce keys that do nothing.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction()) {
            return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
        }
        if (name == showMenuAction()) {
            return {QKeySequence(Qt::SHIFT | Qt::Key_F10).toString(QKeySequence::NativeText)};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    HistoryChartCard* card() const { return static_cast<HistoryChartCard*>(widget()); }
    static QString moveEarlier() { return toQString(L("Move earlier")); }
    static QString moveLater() { return toQString(L("Move later")); }
};

// Qt passes the class name from the meta-object, so the text must match the class with its
// namespace; after a rename the card would silently fall back to Qt's plain widget interface. The
// cast relies on that match. Returning null leaves other classes to the other factories.
QAccessibleInterface* cardAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("norlo::HistoryChartCard") && object != nullptr &&
        object->isWidgetType()) {
        return new CardAccessible(static_cast<HistoryChartCard*>(object));
    }
    return nullptr;
}

} // namespace

HistoryChartCard::HistoryChartCard(QWidget* parent)
    : QWidget(parent), theme_(Theme::dark()), glideLo_(new SpringAnimation(this)),
      glideHi_(new SpringAnimation(this)), morph_(new SpringAnimation(this)),
      crossfade_(new SpringAnimation(this)), reported_(new SpringAnimation(this)),
      hover_(new EasedAnimation(this, Motion::hoverSeconds, EasedAnimation::Curve::easeOut)),
      edit_(new GlyphButton("pencil", 11, int(editSide), toQString(L("Edit chart")), this)),
      content_(
          new OpaqueSurface(this, [this](QPainter& p, const QRegion& dirty) { paintContent(p, dirty); })) {
    // The static's initializer runs once, with the first card built, however many cards follow.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // The surface covers everything inside the padding, so it needs the card's own colour;
    // setChart sets it again for each theme.
    content_->setFill(theme_.card);
    connect(reported_, &SpringAnimation::valueChanged, this, [this] { updateContent(); });
    // Without tracking Qt sends mouse moves only while a button is held, and the readout under the
    // pointer would not follow it.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // One Tab stop for the whole card: the keys edit it and open its menu, so the edit button, shown only
    // with the pointer or the focus on the card, is not a stop of its own.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (SpringAnimation* spring : {glideLo_, glideHi_, morph_, crossfade_}) {
        connect(spring, &SpringAnimation::valueChanged, this, [this] { updateContent(); });
    }
    // Both start finished at 1: drawnValues then returns the plain points and paintPlot draws no
    // outgoing trace until setChart restarts one of them from 0.
    morph_->jumpTo(1);
    crossfade_->jumpTo(1);
    hover_->jumpTo(0);
    connect(hover_, &EasedAnimation::valueChanged, this, [this](double v) { edit_->setOpacity(v); });
    edit_->setOpacity(0);
    edit_->setFocusPolicy(Qt::NoFocus);
    // An invisible button must not take clicks meant for the card; revealEditButton lifts this
    // while the pointer is on the card.
    edit_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    edit_->hide();
    // The callback is looked up at the click, so a spec replaced by setChart takes effect without
    // connecting again.
    connect(edit_, &QAbstractButton::clicked, this, [this] {
        if (spec_.edit) {
            spec_.edit();
        }
    });
}

HistoryChartCard::~HistoryChartCard() = default;

// The order matters: what is on screen is recorded first, then the members are replaced, then the
// animations are aimed, and last the smallest repaint that covers the difference is chosen.
void HistoryChartCard::setChart(ChartSpec spec, const ChartWindow& window, const Theme& theme) {
    // For a chart with a reading this includes a morph still under way, so a change that arrives
    // in the middle starts from the shape the user sees and does not jump.
    const std::vector<double> before = drawnValues();
    const ChartDomain domainBefore = drawnDomain();
    const std::optional<std::string> morphBefore = trace_.committedMorph();
    const bool subtitleBefore = hasSubtitleLine();
    const bool unchanged = ChartSpecs::drawnAlike(spec_, spec) && window_ == window && theme_ == theme;
    const bool themeChanged = !(theme_ == theme);
    // A new sample changes the plot, and perhaps the header's figure and the value labels beside the plot:
    // only they are painted again then.
    ChartSpec probe = spec_;
    // The probe is the old spec with the new sample fields. If it draws like the new spec, the
    // samples are all that changed; a new label or colour, say, would still show up as a
    // difference.
    probe.strip = spec.strip;
    probe.live = spec.live;
    probe.samples = spec.samples;
    ChartWindow windowProbe = window_;
    windowProbe.totalSamples = window.totalSamples;
    windowProbe.lastSampleAt = window.lastSampleAt;
    const bool samplesOnly = ChartSpecs::drawnAlike(probe, spec) && windowProbe == window && theme_ == theme;
    // Must be read before spec_ and window_ are replaced, as it is compared with the new text
    // further down.
    const QString headerBefore = headerText();

    spec_ = std::move(spec);
    window_ = window;
    theme_ = theme;
    // Qt tells assistive technology when a name is set, so an unchanged name is not set again with
    // each sample.
    if (const QString name = toQString(spec_.label); name != accessibleName()) {
        setAccessibleName(name);
    }
    content_->setFill(theme_.card);

    // The first chart takes its domain at once, since there is nothing to glide from. Later ones
    // are compared with the last target, not with the moving value, so a sample that leaves the
    // domain alone does not disturb a glide under way.
    const ChartDomain domain = chartDomain(spec_.strip.points);
    if (!glideTarget_) {
        glideLo_->jumpTo(domain.lo);
        glideHi_->jumpTo(domain.hi);
    } else if (!(*glideTarget_ == domain)) {
        glideLo_->setTarget(domain.lo);
        glideHi_->setTarget(domain.hi);
    }
    glideTarget_ = domain;

    const TraceState::Change change =
        trace_.observe({spec_.morph, spec_.strip.points.size(), window_.totalSamples}, spec_.strip.points,
                       spec_.reading.has_value());
    // The old trace is kept with the domain it was drawn in, because the new data may have another
    // scale; paintPlot then draws the old one at 1 - fade and the new one at fade.
    if (change == TraceState::Change::crossfade) {
        fadingValues_ = before;
        fadingDomain_ = domainBefore;
        crossfade_->jumpTo(0);
        crossfade_->setTarget(1);
    } else if (change == TraceState::Change::commit && morphBefore && *morphBefore != spec_.morph) {
        morphFrom_ = SeriesVector{before};
        morph_->jumpTo(0);
        morph_->setTarget(1);
    }

    edit_->setVisible(static_cast<bool>(spec_.edit) && !concealed_);
    edit_->setInk(theme_.textSecondary);
    edit_->setRing(theme_.accent);
    // Comes after spec_ is replaced, because headerValue reads it; the spring then fades between
    // the number and "Not reported".
    reported_->setTarget(std::isfinite(headerValue()) ? 1 : 0);
    // The subtitle line is the one part of the card's height that depends on the spec, so this is
    // the case in which the size hints change.
    if (subtitleBefore != hasSubtitleLine()) {
        updateGeometry();
    }
    placeEditButton();
    // The frame outside the content uses the theme as well, so the whole card is repainted and not
    // just the surface.
    if (themeChanged) {
        update();
    } else if (samplesOnly && !unchanged) {
        const Layout l = layout();
        // Apart, not their bounding rect: the header's label and unit are not laid out again.
        QRegion dirty(l.plot.adjusted(-2, -2, 2, 2).toAlignedRect());
        // Catches a domain that has already moved by this point. The later steps of a glide
        // repaint the labels through updateContent.
        if (!(drawnDomain() == domainBefore)) {
            dirty += l.gutter.adjusted(-2, -2, 2, 2).toAlignedRect();
        }
        if (headerText() != headerBefore) {
            dirty += figureArea(l).toAlignedRect();
        }
        content_->updateParentRegion(dirty);
    } else if (!unchanged) {
        updateContent();
    }
}

// The space keeps a finite value apart from a missing one: with no format the result is " " and
// not the empty string, so setChart still sees a change when such a value comes or goes.
QString HistoryChartCard::headerText() const {
    const double v = headerValue();
    if (!std::isfinite(v)) {
        return {};
    }
    return toQString(spec_.format ? spec_.format(v) : std::string()) + QChar(' ');
}

// Reaches halfway into the gap above the plot, so it takes in the subtitle line when there is one.
QRectF HistoryChartCard::headerArea(const Layout& l) {
    return {l.content.left(), l.content.top(), l.content.width(),
            l.plot.top() - stackSpacing / 2 - l.content.top()};
}

// Uses the width of the label as elided, not of the whole label. With 300 points of content the
// label gets at most 165, so the figure starts no further than 175 from the left.
double HistoryChartCard::figureLeft(const Layout& l) const {
    return l.content.left() + labelText_.elidedWidth(labelFont(), toQString(spec_.label), labelRoom(l)) +
           headerSpacing;
}

double HistoryChartCard::labelRoom(const Layout& l) {
    return std::max(0.0, l.content.width() * 0.55);
}

// Zero without a finite value, as the unit is not drawn then; placeEditButton moves the button to
// the right edge in that case.
double HistoryChartCard::unitWidth() const {
    return std::isfinite(headerValue()) ? unitText_.width(unitFont(), toQString(spec_.unit)) : 0;
}

QRectF HistoryChartCard::figureArea(const Layout& l) const {
    // Between the label and the unit: the figure, and the age of the sample under the pointer after it.
    const double left = figureLeft(l);
    const double right = l.content.right() - unitWidth();
    return {left, l.content.top(), std::max(0.0, right - left), headerRowHeight()};
}

// Repaints the surface alone. Springs call this at each step, so the frame and the focus ring are
// left out.
void HistoryChartCard::updateContent() {
    content_->update();
}

// Time moves the trace and its hover marker, both inside the plot, so the header and the labels
// are not painted again. The 2 points of margin match those in meets.
void HistoryChartCard::setNow(double now) {
    now_ = now;
    hasNow_ = true;
    content_->updateParentRect(layout().plot.adjusted(-2, -2, 2, 2).toAlignedRect());
}

// Until the first tick there is no time to measure from, and the trace stands at phase 0.
double HistoryChartCard::phase() const {
    return hasNow_ ? ChartGeometry::phase(window_, now_, reduceMotion()) : 0;
}

// Depends on both the spec and the hovered sample. Whatever changes either must set reported_'s
// target again and place the edit button, as setChart, mouseMoveEvent and pointerLeft do.
double HistoryChartCard::headerValue() const {
    return ChartGeometry::headerValue(spec_.live, spec_.strip.points, hoveredFromEnd_);
}

// Falls back to the domain of the points before the first setChart, and when a glide's value is
// not finite.
ChartDomain HistoryChartCard::drawnDomain() const {
    const double lo = glideLo_->value();
    const double hi = glideHi_->value();
    if (!glideTarget_ || !std::isfinite(lo) || !std::isfinite(hi)) {
        return chartDomain(spec_.strip.points);
    }
    return {lo, hi};
}

// Only charts with a reading are interpolated; for others morph_ has no effect on the values. A
// settled morph returns the points as they are.
std::vector<double> HistoryChartCard::drawnValues() const {
    const std::vector<double>& points = trace_.drawnPoints(spec_.morph, spec_.strip.points);
    if (spec_.reading && !morph_->isSettled()) {
        return interpolated(morphFrom_, SeriesVector{points}, morph_->value()).values;
    }
    return points;
}

// The widget stays in place with its geometry and simply paints nothing, with its surface and
// button hidden. paintCard ignores the flag, so the card's picture can still be drawn elsewhere
// meanwhile.
void HistoryChartCard::setConcealed(bool concealed) {
    if (concealed_ != concealed) {
        concealed_ = concealed;
        edit_->setVisible(static_cast<bool>(spec_.edit) && !concealed_);
        content_->setVisible(!concealed_);
        update();
    }
}

// A chart with a reading keeps the line even while it has no subtitle text, so its height stays
// put when the text comes and goes.
bool HistoryChartCard::hasSubtitleLine() const {
    return spec_.subtitle.has_value() || spec_.reading.has_value();
}

// Adds up the same parts in the same order as layout(); a spacing changed in one must be changed
// in the other, or the axis row will no longer end at the bottom padding.
int HistoryChartCard::cardHeight(bool subtitleLine) {
    double h = 2 * CardChrome::padding + headerRowHeight() + stackSpacing + ChartGeometry::plotHeight +
               stackSpacing + axisRowHeight();
    if (subtitleLine) {
        h += subtitleSpacing + subtitleHeight();
    }
    // Rounded up, since font metrics are fractional: 231.2 gives 232, while 231 would cut into the
    // last row.
    return saturatingInt(h, Rounding::up);
}

// The width plays no part, because the header texts are elided to one line and the plot has a
// fixed height.
int HistoryChartCard::heightForWidth(int /*width*/) const {
    return cardHeight(hasSubtitleLine());
}

QSize HistoryChartCard::sizeHint() const {
    return {340, cardHeight(hasSubtitleLine())};
}

QSize HistoryChartCard::minimumSizeHint() const {
    return {120, cardHeight(hasSubtitleLine())};
}

// Works from top to bottom in the card's own coordinates, each part starting where the one before
// ended. The axis row takes the plot's left edge and width, not the gutter's, so its labels stand
// under the trace. On a very narrow card the plot's width stops at 0 and does not go negative.
HistoryChartCard::Layout HistoryChartCard::layout() const {
    Layout l;
    l.content = QRectF(rect()).adjusted(CardChrome::padding, CardChrome::padding, -CardChrome::padding,
                                        -CardChrome::padding);
    const QFontMetricsF value(valueFont());
    l.baseline = l.content.top() + value.ascent();
    double bottom = l.content.top() + headerRowHeight();
    l.subtitleLine = hasSubtitleLine();
    if (l.subtitleLine) {
        const QFontMetricsF sub(subtitleFont());
        l.subtitleBaseline = bottom + subtitleSpacing + sub.ascent();
        bottom += subtitleSpacing + subtitleHeight();
    }
    const double plotTop = bottom + stackSpacing;
    const double lead = ChartGeometry::gutter + ChartGeometry::plotSpacing;
    l.gutter = QRectF(l.content.left(), plotTop, ChartGeometry::gutter, ChartGeometry::plotHeight);
    l.plot = QRectF(l.content.left() + lead, plotTop, std::max(0.0, l.content.width() - lead),
                    ChartGeometry::plotHeight);
    l.axisRow = QRectF(l.plot.left(), l.plot.bottom() + stackSpacing, l.plot.width(), axisRowHeight());
    return l;
}

QRectF HistoryChartCard::plotRect() const {
    return layout().plot;
}

// The button stands left of the unit, or at the content's right edge without one. With that edge
// at 320 and a unit 18 wide its left side is 320 - 18 - 10 - 22 = 270; without a unit it is 298.
// Call this after any change to the size, the unit or whether the value is finite.
void HistoryChartCard::placeEditButton() {
    const Layout l = layout();
    const double unit = unitWidth();
    const double right = l.content.right() - unit - (unit > 0 ? headerSpacing : 0);
    const double top = l.content.top() + (headerRowHeight() - editSide) / 2;
    edit_->move(saturatingInt(right - editSide, Rounding::toNearest),
                saturatingInt(top, Rounding::toNearest));
}

void HistoryChartCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The padding is whole points, so the content's rect is too.
    content_->setGeometry(layout().content.toAlignedRect());
    placeEditButton();
}

void HistoryChartCard::paintEvent(QPaintEvent* /*event*/) {
    if (concealed_) {
        return;
    }
    // The fill and the edge; the content paints itself over them.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CardChrome::paintCard(p, QRectF(rect()), theme_, chrome_);
    // Inside the padding, clear of the content painted over the card.
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), CardChrome::radius, theme_.accent);
    }
}

// Paints the whole card with any painter, in the card's coordinates. The focus ring is left out,
// and so is the test for concealment.
void HistoryChartCard::paintCard(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    CardChrome::paintCard(p, QRectF(rect()), theme_, chrome_);
    paintContent(p, QRegion(rect()));
    p.restore();
}

// The painter and the dirty region must both be in the card's coordinates, since layout() is. It
// serves the surface, which passes a partial region, and paintCard, which passes the whole rect.
void HistoryChartCard::paintContent(QPainter& p, const QRegion& dirty) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Layout l = layout();
    // Shaping the texts costs more than the rest: what lies outside the repainted region is left alone.
    if (meets(dirty, headerArea(l))) {
        paintHeader(p, l, dirty);
    }
    // Called without a test here because the gutter and the plot can be dirty separately;
    // paintPlot checks each itself.
    paintPlot(p, l, dirty);
    if (meets(dirty, l.axisRow)) {
        paintAxisRow(p, l);
    }
    p.restore();
}

bool HistoryChartCard::meets(const QRegion& dirty, const QRectF& r) {
    // A text's ink and a stroke's edge may reach a little past their box.
    return dirty.intersects(r.adjusted(-2, -2, 2, 2).toAlignedRect());
}

// Although const, this updates the digit roller and paintedHover_, so what one paint shows affects
// how the next one animates.
void HistoryChartCard::paintHeader(QPainter& p, const Layout& l, const QRegion& dirty) const {
    const double v = headerValue();
    const double rowHeight = headerRowHeight();
    const QRectF labelArea(l.content.left(), l.content.top(), figureLeft(l) - l.content.left(), rowHeight);
    if (meets(dirty, labelArea)) {
        p.setFont(labelFont());
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(l.content.left(), l.baseline),
                   labelText_.elided(labelFont(), toQString(spec_.label), labelRoom(l)));
    }
    double x = figureLeft(l);

    // The number and "Not reported" swap in the spring: each drawn at its share while it runs.
    const double reported = std::clamp(reported_->value(), 0.0, 1.0);
    const QString message = toQString(L("Not reported"));
    // Set for finite values only. When the value is lost, the roller keeps the last number, and
    // that is what fades out while "Not reported" fades in.
    if (std::isfinite(v)) {
        const QString text = toQString(spec_.format ? spec_.format(v) : std::string());
        // A new reading rolls the digits; the readout under the pointer follows it at once.
        value_->setText(0, text, !hoveredFromEnd_ && paintedHover_ == hoveredFromEnd_);
    }
    const QString number = value_->text(0);
    crossFade(p, reported, [&](bool isNumber) {
        if (isNumber) {
            p.setFont(valueFont());
            p.setPen(theme_.textPrimary);
            value_->paint(p, 0, QPointF(x, l.baseline));
        } else {
            p.setFont(messageFont());
            p.setPen(theme_.textSecondary);
            p.drawText(QPointF(x, l.baseline), message);
        }
    });
    // The advance follows the text being faded to, not the one fading out, so the age does not
    // slide during the swap.
    x += (std::isfinite(v) ? QFontMetricsF(valueFont()).horizontalAdvance(number)
                           : QFontMetricsF(messageFont()).horizontalAdvance(message)) +
         headerSpacing;

    // Recorded after the comparison above. The first paint after the pointer leaves the plot still
    // finds the old hover here and so sets the number without rolling it.
    paintedHover_ = hoveredFromEnd_;
    if (hoveredFromEnd_) {
        p.setFont(ageFont());
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(x, l.baseline),
                   toQString(ChartGeometry::hoverAge(*hoveredFromEnd_, spec_.strip.secondsPerPoint)));
    }

    const double unit = unitWidth();
    if (std::isfinite(v) &&
        meets(dirty, QRectF(l.content.right() - unit, l.content.top(), unit, rowHeight))) {
        p.setFont(unitFont());
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(l.content.right() - unit, l.baseline), toQString(spec_.unit));
    }

    if (l.subtitleLine && spec_.subtitle &&
        meets(dirty, QRectF(l.content.left(), l.content.top() + rowHeight, l.content.width(),
                            l.subtitleBaseline - l.content.top() - rowHeight + subtitleHeight()))) {
        p.setFont(subtitleFont());
        p.setPen(theme_.textSecondary);
        const QString sub = QFontMetricsF(subtitleFont())
                                .elidedText(toQString(*spec_.subtitle), Qt::ElideRight, l.content.width());
        p.drawText(QPointF(l.content.left(), l.subtitleBaseline), sub);
    }
}

// Runs only when tracePicture_ needs drawing. The area is filled before the line is stroked, so
// the line lies on top.
void HistoryChartCard::drawTraceShapes(QPainter& p, const TracePicture::Key& key) const {
    if (!key.morphing) {
        TracePicture::drawSeries(p, key);
        return;
    }
    QColor area = key.color;
    area.setAlphaF(float(area.alphaF() * TracePicture::fillOpacity));
    p.fillPath(MorphingSeriesShape{key.values, key.lo, key.hi, true}.path(key.size), area);
    QPen pen(key.color, TracePicture::lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt's default limit is 2, which would cut the tips off sharp peaks.
    pen.setMiterLimit(10);
    p.strokePath(MorphingSeriesShape{key.values, key.lo, key.hi, false}.path(key.size), pen);
}

// Fewer than two values make no line, and a fully faded trace is not worth drawing; both return
// before the picture is touched.
void HistoryChartCard::paintTrace(QPainter& p, const QRectF& plot, const std::vector<double>& values,
                                  ChartDomain domain, double opacity) const {
    if (values.size() < 2 || opacity <= 0) {
        return;
    }
    const auto trace = ChartGeometry::trace(plot.width(), window_.slotCount, values.size(), phase());
    const QSizeF size(trace.width, plot.height());
    // Between samples only the phase moves the trace, so it is drawn once into an image and slid across;
    // a new sample moves the picture on and draws only its ends.
    const double scale = p.device() != nullptr ? std::max(1.0, p.device()->devicePixelRatioF()) : 1.0;
    // Both traces of a crossfade use this one picture in turn, so each must be drawn to the
    // painter before the next update.
    tracePicture_.update({values, domain.lo, domain.hi, size, spec_.color, spec_.reading.has_value(), scale},
                         [this](QPainter& ip, const TracePicture::Key& key) { drawTraceShapes(ip, key); });
    p.save();
    p.setOpacity(p.opacity() * opacity);
    // Whole device pixels, so the image is copied rather than resampled.
    const double x = (std::round((plot.left() + trace.x0) * scale) - TracePicture::marginPixels) / scale;
    p.drawImage(QPointF(x, plot.top()), tracePicture_.image());
    p.restore();
}

void HistoryChartCard::paintPlot(QPainter& p, const Layout& l, const QRegion& dirty) const {
    const ChartDomain domain = drawnDomain();
    const std::vector<double>& points = spec_.strip.points;
    const double h = l.plot.height();

    // Value labels: top, middle and bottom of the plot.
    if (ChartGeometry::showsAxisValues(points) && spec_.format && meets(dirty, l.gutter)) {
        p.setFont(axisFont());
        p.setPen(theme_.textSecondary);
        const QFontMetricsF m(axisFont());
        const double lineHeight = m.ascent() + m.descent();
        const QString hi = toQString(spec_.format(domain.hi));
        const QString mid = toQString(spec_.format((domain.lo + domain.hi) * 0.5));
        const QString lo = toQString(spec_.format(domain.lo));
        const auto right = [&](const QString& s) { return l.gutter.right() - m.horizontalAdvance(s); };
        // The three labels are placed by different edges: the first hangs from the gutter's top,
        // the second is centred, and the third stands on its bottom, so none reaches outside the
        // plot's height.
        p.drawText(QPointF(right(hi), l.gutter.top() + m.ascent()), hi);
        p.drawText(QPointF(right(mid), l.gutter.center().y() - lineHeight / 2 + m.ascent()), mid);
        p.drawText(QPointF(right(lo), l.gutter.bottom() - m.descent()), lo);
    }
    if (!meets(dirty, l.plot)) {
        return;
    }

    p.save();
    p.setClipRect(l.plot);
    // Rules at the fractions 0, 0.5 and 1 of the domain, where the value labels stand.
    for (double f : {0.0, 0.5, 1.0}) {
        // The top 4 points are headroom. For a height of 100 the rules fall at 99.5, 51.5 and 3.5,
        // and the clamp pulls the first to 99 so that its 1-point line stays inside the clip.
        const double y = std::clamp(h - (h - 4) * f - 0.5, 0.0, h - 1);
        p.fillRect(QRectF(l.plot.left(), l.plot.top() + y, l.plot.width(), 1), theme_.gridline);
    }

    // A spring can run past its target, hence the test for less than 1 and the clamp on the new
    // trace's opacity. With no outgoing values the new trace is opaque from the start, as there is
    // nothing to fade from.
    const double fade = crossfade_->value();
    if (fade < 1 && !fadingValues_.empty()) {
        paintTrace(p, l.plot, fadingValues_, fadingDomain_, 1 - fade);
    }
    const std::vector<double> values = drawnValues();
    paintTrace(p, l.plot, values, domain, fadingValues_.empty() ? 1 : std::clamp(fade, 0.0, 1.0));

    // Hover marker.
    if (auto i = ChartGeometry::hoveredIndex(values.size(), hoveredFromEnd_)) {
        const auto trace = ChartGeometry::trace(l.plot.width(), window_.slotCount, values.size(), phase());
        const double x = l.plot.left() + trace.x(*i);
        QColor line = theme_.dropLine;
        line.setAlphaF(float(line.alphaF() * 0.5));
        p.fillRect(QRectF(x, l.plot.top(), 1, h), line);
        const double value = values[*i];
        // A gap in the data keeps the vertical line but gets no dot, since it has no height to
        // stand at.
        if (std::isfinite(value)) {
            const double y = l.plot.top() + ChartGeometry::valueY(value, domain.lo, domain.hi, h);
            const QRectF dot(x - 4, y - 4, 8, 8);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(spec_.color);
            p.drawEllipse(dot);
            // A ring in the card's colour sets the dot off from the trace beneath it.
            p.setPen(QPen(theme_.card, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(dot);
        }
    }

    // Judged from the points of the spec, not from the animated values, so the note does not
    // depend on a morph under way.
    const ChartGeometry::Message message = ChartGeometry::message(points);
    if (message != ChartGeometry::Message::none) {
        const std::string text = message == ChartGeometry::Message::noSensors
                                     ? L("None of these sensors are on this Mac")
                                     : ChartGeometry::collecting(spec_.samples, window_.seconds);
        p.setFont(plotMessageFont());
        p.setPen(theme_.textSecondary);
        p.drawText(l.plot, Qt::AlignCenter | Qt::TextWordWrap, toQString(text));
    }
    p.restore();
}

// Each label has a third of the row and its own alignment, so the first and last touch the plot's
// edges and the middle one stays centred whatever the lengths of the others.
void HistoryChartCard::paintAxisRow(QPainter& p, const Layout& l) const {
    const auto labels = ChartGeometry::axisLabels(window_.seconds);
    p.setFont(axisFont());
    p.setPen(theme_.textSecondary);
    const double third = l.axisRow.width() / 3;
    const QRectF row = l.axisRow;
    p.drawText(QRectF(row.left(), row.top(), third, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
               toQString(labels[0]));
    p.drawText(QRectF(row.left() + third, row.top(), third, row.height()),
               Qt::AlignHCenter | Qt::AlignVCenter, toQString(labels[1]));
    p.drawText(QRectF(row.left() + 2 * third, row.top(), third, row.height()),
               Qt::AlignRight | Qt::AlignVCenter, toQString(labels[2]));
}

void HistoryChartCard::mouseMoveEvent(QMouseEvent* event) {
    const QRectF plot = plotRect();
    const QPointF pos = event->position();
    // Stays empty outside the plot, so moving from the plot onto the header ends the readout
    // though the pointer is still on the card.
    std::optional<std::int64_t> hovered;
    if (plot.contains(pos)) {
        hovered = ChartGeometry::fromEnd(pos.x() - plot.left(), plot.width(), window_.slotCount,
                                         spec_.strip.points.size(), phase());
    }
    // Many moves fall on the same sample; only a change of sample costs a repaint.
    if (hovered != hoveredFromEnd_) {
        hoveredFromEnd_ = hovered;
        reported_->setTarget(std::isfinite(headerValue()) ? 1 : 0);
        placeEditButton();
        updateContent();
    }
    QWidget::mouseMoveEvent(event);
}

// Focus alone shows the button, but it accepts the mouse only with the pointer on the card. The
// opacity is set by hover_'s signal, so it follows the animation.
void HistoryChartCard::revealEditButton() {
    edit_->setAttribute(Qt::WA_TransparentForMouseEvents, !hoveringCard_);
    hover_->animateTo(hoveringCard_ || hasFocus() ? 1 : 0);
}

void HistoryChartCard::enterEvent(QEnterEvent* event) {
    hoveringCard_ = true;
    revealEditButton();
    QWidget::enterEvent(event);
}

void HistoryChartCard::leaveEvent(QEvent* event) {
    pointerLeft();
    QWidget::leaveEvent(event);
}

// Does nothing when there is no hover to end, so calling it twice is harmless. The sample is
// cleared before the value is read again, or the target and the button's place would still follow
// the old readout.
void HistoryChartCard::pointerLeft() {
    if (!hoveringCard_ && !hoveredFromEnd_) {
        return;
    }
    hoveringCard_ = false;
    revealEditButton();
    if (hoveredFromEnd_) {
        hoveredFromEnd_.reset();
        reported_->setTarget(std::isfinite(headerValue()) ? 1 : 0);
        placeEditButton();
    }
    updateContent();
}

void HistoryChartCard::focusInEvent(QFocusEvent* event) {
    revealEditButton();
    // A full update is needed because paintEvent draws the ring on the card itself, which
    // updateContent does not repaint.
    update(); // the ring
    QWidget::focusInEvent(event);
}

void HistoryChartCard::focusOutEvent(QFocusEvent* event) {
    revealEditButton();
    update();
    QWidget::focusOutEvent(event);
}

void HistoryChartCard::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so that the keypad's Enter counts as a plain key.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // With nothing to edit the key falls through to the base class, which leaves it for the
        // parent to handle.
        if (spec_.edit) {
            spec_.edit();
            return;
        }
    } else if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || key == Qt::Key_Menu) {
        requestMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryChartCard::requestMenu() {
    // Whoever shows the menu places a keyboard's menu at the card itself.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
    // Delivered before the call returns, so the event can live on the stack.
    QCoreApplication::sendEvent(this, &menu);
}

// Speaks the header's value, so with the pointer on the plot it is the hovered sample's. A value
// "42" with unit "%" gives "42 %", then a comma and the subtitle if it has text. The final trim
// drops the space left by an empty unit.
QString HistoryChartCard::spokenValue() const {
    const double v = headerValue();
    QString spoken = std::isfinite(v) ? toQString(spec_.format ? spec_.format(v) : std::string()) +
                                            QChar(' ') + toQString(spec_.unit)
                                      : toQString(L("Not reported"));
    if (spec_.subtitle && !spec_.subtitle->empty()) {
        spoken += QStringLiteral(", ") + toQString(*spec_.subtitle);
    }
    return spoken.trimmed();
}

} // namespace norlo
