/*
 * Draws a card with a heading, a subtitle and four columns of figures, and repaints as little of
 * it as each change allows. New content is compared with the old, and the figures, notes or
 * subtitle that differ go to the opaque child surface as a region in card coordinates; a new
 * label, theme or height repaints the whole card. The card and that surface share one painting
 * routine. Column geometry follows from the notes now shown, so moving the pointer can change the
 * card's height as well as its text.
 */
#include "Norlo/GUI/History/TotalsCard.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/GUI/History/CardChrome.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

QFont totalsTitleFont() {
    return Fonts::system(14, QFont::DemiBold);
}
QFont totalsSubtitleFont() {
    return Fonts::system(12);
}
QFont totalsLabelFont() {
    return Fonts::system(12);
}
QFont totalsValueFont() {
    return Fonts::mono(26, QFont::Medium);
}
QFont totalsUnitFont() {
    return Fonts::mono(12);
}
QFont totalsNoteFont() {
    return Fonts::system(11);
}
constexpr double lineSpacing = 5;
constexpr double titleSpacing = 14;
constexpr double titleGap = 10; // between the heading and the subtitle
// The content's surface keeps clear of the edge: the first column's rule lies on it, and the hairline
// bends inwards towards the corners.
constexpr int surfaceInset = 2;

// Leaves out the font's leading: a line here holds a single row of text whose baseline lies one
// ascent below the top, so ascent plus descent covers it.
double totalsLineHeight(const QFont& font) {
    const QFontMetricsF m(font);
    return m.ascent() + m.descent();
}

// The box is a million units tall so that the wrapped text alone decides the height. A width below
// 1 is raised to 1, which keeps a very narrow card from wrapping in an empty or negative box.
double wrappedHeight(const QString& text, const QFont& font, double width) {
    const QFontMetricsF m(font);
    return m.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::TextWordWrap | Qt::AlignLeft, text)
        .height();
}

} // namespace

// The cache compares the text but not the font, so a given line must be passed the same font each
// time. The `shaped` flag makes the first call prepare the line even when the source is empty and
// so equals the initial one. Colour comes from the painter's pen, so a theme change needs no new
// layout.
const QStaticText& TotalsCard::shaped(ShapedLine& line, const std::string& source, const QFont& font) const {
    if (!line.shaped || line.source != source) {
        line.source = source;
        line.text = QStaticText(toQString(source));
        line.text.setTextFormat(Qt::PlainText);
        line.text.prepare(QTransform(), font);
        line.shaped = true;
    }
    return line.text;
}

TotalsCard::TotalsCard(QWidget* parent)
    : QWidget(parent), theme_(Theme::dark()),
      noteFade_(new EasedAnimation(this, noteFadeSeconds, EasedAnimation::Curve::easeOut)),
      content_(
          new OpaqueSurface(this, [this](QPainter& p, const QRegion& dirty) { paintContent(p, dirty); })) {
    // Each frame of the fade repaints the notes that change, on the surface that paints them.
    connect(noteFade_, &EasedAnimation::valueChanged, this, [this] { repaintNotes(fadingFrom_, hovered_); });
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes last because it uses the surface, the fade and the figures. The entries are still
    // blank here, so their labels differ from the new ones and the first fill takes the whole-card
    // path.
    setContent(SessionTotals{}, TemperatureUnit::celsius, theme_);
}

void TotalsCard::setContent(const SessionTotals& totals, TemperatureUnit unit, const Theme& theme) {
    setContent(TotalsRules::entries(totals, unit, NumberLocale::current()), TotalsRules::subtitle(totals),
               theme);
}

void TotalsCard::setContent(std::array<TotalsRules::Entry, 4> entries, std::string subtitle,
                            const Theme& theme) {
    // Done ahead of the early return, so the name follows the current translation even when no
    // printed content changed.
    if (const QString name = toQString(L("Totals")); name != accessibleName()) {
        setAccessibleName(name);
    }
    if (entries == entries_ && subtitle == subtitle_ && theme == theme_) {
        return; // nothing it prints changed
    }
    // Each second a figure changes (and the comparisons, shown only under the pointer): only the lines that
    // changed are drawn again, and the screen is laid out again only when the card's height changes (a note
    // that wraps onto another line).
    const int heightBefore = heightForWidth(width());
    const auto columns = columnRects();
    bool whole = !(theme == theme_);
    QRegion places;
    for (std::size_t i = 0; i < entries.size() && !whole; ++i) {
        const TotalsRules::Entry& before = entries_[i];
        const TotalsRules::Entry& after = entries[i];
        // A comparison is on screen in the hovered column, and also in the column being faded from
        // until the fade ends. Elsewhere a changed comparison is stored without a repaint.
        const bool senseShown = hovered_ == int(i) || (noteFade_->isRunning() && fadingFrom_ == int(i));
        if (before.label != after.label) {
            whole = true;
            continue;
        }
        // The call to rollsAlone has an effect: it may set the new figure rolling. It is reached
        // only when the value or unit differs, and a true result leaves the line out of the
        // region.
        if ((before.value != after.value || before.unit != after.unit) &&
            !rollsAlone(int(i), before, after)) {
            places += figureLine(columns[i]).toAlignedRect();
        }
        if (before.note != after.note || (senseShown && before.sense != after.sense)) {
            places += noteBox(columns[i]).toAlignedRect();
        }
    }
    if (subtitle != subtitle_) {
        places += subtitleRect().toAlignedRect();
    }
    // The old height and columns were taken above with the old notes. The second height below must
    // be measured after this assignment, or the two would always agree and a newly wrapped note
    // would not resize the card.
    entries_ = std::move(entries);
    subtitle_ = std::move(subtitle);
    theme_ = theme;
    content_->setFill(theme_.card);
    if (heightForWidth(width()) != heightBefore) {
        updateGeometry();
        whole = true;
    }
    if (whole) {
        repaintWhole();
        return;
    }
    content_->updateParentRegion(places);
}

void TotalsCard::repaintWhole() {
    update();
    // Qt does not pass the card's own repaint on to the opaque child over its content.
    content_->update();
}

void TotalsCard::repaintNotes(std::optional<int> first, std::optional<int> second) {
    const auto columns = columnRects();
    QRegion places;
    for (const std::optional<int>& column : {first, second}) {
        // An empty or out-of-range column adds nothing, so callers can pass their hover states
        // unchecked.
        if (column && *column >= 0 && *column < int(columns.size())) {
            places += noteBox(columns[std::size_t(*column)]).toAlignedRect();
        }
    }
    content_->updateParentRegion(places);
}

bool TotalsCard::rollsAlone(int column, const TotalsRules::Entry& before, const TotalsRules::Entry& after) {
    // A new figure as wide as the last beside the same unit repaints itself at the frames of its roll: drawn
    // now, it would show its old text again. A wider or narrower one moves its unit, drawn at once.
    const double widthBefore = values_->measuredWidth(column);
    // With a different unit, a figure not yet placed or no earlier width, there is nothing to roll
    // against, and the caller repaints the line.
    if (before.unit != after.unit || !values_->isPlaced(column) || widthBefore <= 0) {
        return false;
    }
    const QString text = toQString(after.value);
    // The small tolerance absorbs rounding in fractional widths. Where all digits are equally
    // wide, 12.4 to 12.5 passes, while 9.9 to 10.0 gains a character and fails.
    if (std::abs(QFontMetricsF(totalsValueFont()).horizontalAdvance(text) - widthBefore) > 0.01) {
        return false;
    }
    // If the figure is not rolling after this, the false result makes setContent repaint its line,
    // so the new value still appears.
    values_->setText(column, text);
    return values_->isRolling(column);
}

QRectF TotalsCard::valueRect(const QRectF& column) const {
    const double top = column.top() + lines().label + lineSpacing;
    return {column.left(), top, column.width(), lines().value};
}

QRectF TotalsCard::figureLine(const QRectF& column) const {
    // The unit after a long figure may run a little into the next column's padding.
    return valueRect(column).adjusted(0, 0, columnPadding, 0);
}

// The width must match the one columnHeight wraps at, column width less both paddings and at least
// 1. Otherwise the text would break into other lines than the height was measured for.
QRectF TotalsCard::noteBox(const QRectF& column) const {
    const double top = valueRect(column).bottom() + lineSpacing;
    return {column.left() + columnPadding, top, std::max(1.0, column.width() - 2 * columnPadding),
            column.bottom() - top + 1};
}

QRectF TotalsCard::titleRect() const {
    return {columnPadding, verticalPadding, headingWidth(), titleHeight()};
}

// Runs from the end of the heading to the card's right edge, so a shorter subtitle also clears
// what a longer one left behind. On a card narrower than the heading the width is 0, not negative.
QRectF TotalsCard::subtitleRect() const {
    const double left = columnPadding + headingWidth() + titleGap;
    return {left, verticalPadding, std::max(0.0, width() - left), titleHeight()};
}

double TotalsCard::headingWidth() const {
    const QString heading = toQString(L("Totals"));
    // Compared by text, so a heading in another language is measured again.
    if (heading != heading_.text) {
        heading_ = {heading, QFontMetricsF(totalsTitleFont()).horizontalAdvance(heading)};
    }
    return heading_.width;
}

// Measured on first use and kept for the life of the card; nothing here measures again after a
// font change. The title line takes the taller of the heading and subtitle fonts because both sit
// on it.
const TotalsCard::LineHeights& TotalsCard::lines() const {
    if (!lines_) {
        lines_ =
            LineHeights{std::max(totalsLineHeight(totalsTitleFont()), totalsLineHeight(totalsSubtitleFont())),
                        totalsLineHeight(totalsLabelFont()), totalsLineHeight(totalsValueFont())};
    }
    return *lines_;
}

void TotalsCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An 800 by 200 card gives the surface 796 by 168 at (2, 16). What lies outside it is painted
    // by the card itself.
    content_->setGeometry(rect().adjusted(surfaceInset, saturatingInt(verticalPadding, Rounding::down),
                                          -surfaceInset, -saturatingInt(verticalPadding, Rounding::down)));
}

// The cached columns need no clearing, since the mode is part of their key, but the height differs
// between the modes and the layout has to ask for it again.
void TotalsCard::setCompact(bool compact) {
    if (compact_ != compact) {
        compact_ = compact;
        updateGeometry();
        repaintWhole();
    }
}

QString TotalsCard::shownNote(int column) const {
    return noteFor(column, hovered_);
}

// An empty hover equals no column, so it yields the plain note. Passing `fadingFrom_` instead of
// `hovered_` gives the text the column showed before the last hover change.
QString TotalsCard::noteFor(int column, std::optional<int> hovered) const {
    const auto& e = entries_[std::size_t(column)];
    return toQString(hovered == column ? e.sense : e.note);
}

double TotalsCard::titleHeight() const {
    return lines().title;
}

double TotalsCard::columnHeight(int column, double width) const {
    const double text = std::max(1.0, width - 2 * columnPadding);
    return lines().label + lineSpacing + lines().value + lineSpacing +
           wrappedHeight(shownNote(column), totalsNoteFont(), text);
}

// The key holds the shown texts, not the entries, so a hover that swaps a note for a comparison
// measures again, while a new figure alone reuses the stored columns.
std::array<QRectF, 4> TotalsCard::columnsFor(double width) const {
    // Measuring the wrapped notes is the dear part: the last answer is kept for what it depends on.
    ColumnsKey key{width, compact_, {shownNote(0), shownNote(1), shownNote(2), shownNote(3)}};
    if (columnsKey_ && *columnsKey_ == key) {
        return columns_;
    }
    columns_ = measureColumns(width);
    columnsKey_ = std::move(key);
    return columns_;
}

// Columns sharing a row take the height of the tallest, so their rules end level. At width 800 the
// wide layout puts columns at 0, 200, 400 and 600; the compact one uses two of 400, with entries 0
// and 1 above 2 and 3.
std::array<QRectF, 4> TotalsCard::measureColumns(double width) const {
    std::array<QRectF, 4> out;
    const double top = verticalPadding + titleHeight() + titleSpacing;
    if (compact_) {
        const double w = width / 2;
        const double first = std::max(columnHeight(0, w), columnHeight(1, w));
        const double second = std::max(columnHeight(2, w), columnHeight(3, w));
        for (int i = 0; i < 4; ++i) {
            const double y = i < 2 ? top : top + first + rowSpacing;
            out[std::size_t(i)] = QRectF((i % 2) * w, y, w, i < 2 ? first : second);
        }
        return out;
    }
    const double w = width / 4;
    double h = 0;
    for (int i = 0; i < 4; ++i) {
        h = std::max(h, columnHeight(i, w));
    }
    for (int i = 0; i < 4; ++i) {
        out[std::size_t(i)] = QRectF(i * w, top, w, h);
    }
    return out;
}

std::array<QRectF, 4> TotalsCard::columnRects() const {
    return columnsFor(width());
}

int TotalsCard::heightForWidth(int width) const {
    const auto columns = columnsFor(width);
    double bottom = 0;
    for (const QRectF& r : columns) {
        bottom = std::max(bottom, r.bottom());
    }
    // Rounded up so that a fractional height does not cut into the bottom padding.
    return saturatingInt(bottom + verticalPadding, Rounding::up);
}

QSize TotalsCard::sizeHint() const {
    const int w = std::max(width(), 700);
    return {w, heightForWidth(w)};
}

void TotalsCard::setHovered(std::optional<int> column) {
    if (hovered_ == column) {
        return;
    }
    const std::optional<int> before = hovered_;
    // Both the height and the first repaint use the layout of the old hover, so they must come
    // before `hovered_` changes; the second repaint covers the places in the new layout.
    const int heightBefore = heightForWidth(width());
    // The places the old texts took: a comparison may wrap onto more lines than the note it replaces.
    repaintNotes(before, column);
    hovered_ = column;
    fadingFrom_ = before;
    if (heightForWidth(width()) != heightBefore) {
        updateGeometry();
    }
    repaintNotes(before, column);
    // The note and the comparison cross-fade; under reduce motion the swap is immediate.
    noteFade_->start(0, 1);
}

void TotalsCard::mouseMoveEvent(QMouseEvent* event) {
    const auto columns = columnRects();
    std::optional<int> next;
    // QRectF counts its edges as inside, so a point on a shared edge lies in two columns and the
    // later one wins: with columns 200 wide, x = 200 selects column 1. Between the compact rows no
    // column matches.
    for (int i = 0; i < 4; ++i) {
        if (columns[std::size_t(i)].contains(event->position())) {
            next = i;
        }
    }
    std::optional<int> h = hovered_;
    // Leaving is applied before entering. From column 0 to 1 the hover is cleared and then set to
    // 1; over a gap it stays cleared. setHovered sees just the final result, so one fade starts.
    if (h && h != next) {
        h = TotalsRules::left(h, *h);
    }
    if (next) {
        h = TotalsRules::entered(h, *next);
    }
    setHovered(h);
    QWidget::mouseMoveEvent(event);
}

void TotalsCard::leaveEvent(QEvent* event) {
    if (hovered_) {
        setHovered(TotalsRules::left(hovered_, *hovered_));
    }
    QWidget::leaveEvent(event);
}

// The content is painted here too, because the surface stops short of the card's edges: the first
// column's rule, at x = 0, lies outside it.
void TotalsCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CardChrome::paintCard(p, QRectF(rect()), theme_, chrome_);
    paintContent(p, QRegion(rect()));
}

// Works in card coordinates whichever widget paints, so both the painter and `dirty` must use
// them.
void TotalsCard::paintContent(QPainter& p, const QRegion& dirty) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Only what meets the repainted region is drawn: laying a text out costs more than the rest, and each
    // second one or two lines change. A text's ink may reach a little past its line.
    const auto meets = [&](const QRectF& r) {
        return dirty.intersects(r.adjusted(-2, -2, 2, 2).toAlignedRect());
    };

    const QFontMetricsF title(totalsTitleFont());
    // Heading and subtitle share this baseline. Static text is placed by its top left corner, so
    // each font's ascent is subtracted: with ascents of 14 and 11, the tops are at 16 and 19.
    const double baseline = verticalPadding + title.ascent();
    if (meets(titleRect())) {
        p.setFont(totalsTitleFont());
        p.setPen(theme_.textPrimary);
        p.drawStaticText(QPointF(columnPadding, baseline - title.ascent()),
                         shaped(headingLine_, L("Totals"), totalsTitleFont()));
    }
    if (meets(subtitleRect())) {
        p.setFont(totalsSubtitleFont());
        p.setPen(theme_.textSecondary);
        p.drawStaticText(
            QPointF(subtitleRect().left(), baseline - QFontMetricsF(totalsSubtitleFont()).ascent()),
            shaped(subtitleLine_, subtitle_, totalsSubtitleFont()));
    }

    const auto columns = columnRects();
    for (int i = 0; i < 4; ++i) {
        const QRectF c = columns[std::size_t(i)];
        // A column's text stays inside it (its figure's unit may run a little past: the next column's
        // rule is drawn then too).
        if (!dirty.intersects(c.adjusted(0, 0, columnPadding, 0).toAlignedRect())) {
            continue;
        }
        const auto& e = entries_[std::size_t(i)];
        p.fillRect(QRectF(c.left(), c.top(), 1, c.height()), theme_.hairline);
        const double x = c.left() + columnPadding;
        const double textWidth = std::max(1.0, c.width() - 2 * columnPadding);
        const double y = c.top();
        if (meets(QRectF(c.left(), y, c.width(), lines().label))) {
            p.setFont(totalsLabelFont());
            p.setPen(theme_.textSecondary);
            const QFontMetricsF label(totalsLabelFont());
            p.drawText(QPointF(x, y + label.ascent()),
                       label.elidedText(toQString(e.label), Qt::ElideRight, textWidth));
        }
        const QRectF figure = valueRect(c);
        if (meets(figure.adjusted(0, 0, columnPadding, 0))) {
            const QFontMetricsF value(totalsValueFont());
            const QString text = toQString(e.value);
            p.setFont(totalsValueFont());
            p.setPen(theme_.textPrimary);
            values_->paint(p, i, QPointF(x, figure.top() + value.ascent()), text);
            p.setFont(totalsUnitFont());
            p.setPen(theme_.textSecondary);
            // Puts the smaller unit on the figure's baseline, again by converting to a top edge.
            // Its left edge follows the figure's measured width, which is why rollsAlone insists
            // on an unchanged width.
            const double unitTop = figure.top() + value.ascent() - QFontMetricsF(totalsUnitFont()).ascent();
            p.drawStaticText(QPointF(x + values_->measuredWidth(i) + 6, unitTop),
                             shaped(unitLines_[std::size_t(i)], e.unit, totalsUnitFont()));
        }
        const QRectF noteBox = this->noteBox(c);
        if (!meets(noteBox)) {
            continue;
        }
        p.setFont(totalsNoteFont());
        const double fade = noteFade_->isRunning() ? noteFade_->value() : 1;
        const QString before = noteFor(i, fadingFrom_);
        // Only a column whose text differs between the two hovers cross-fades: at 0.25 the old
        // text has opacity 0.75 and the new one 0.25. Other columns skip this and draw their note
        // at full opacity. The reset below keeps the fade from reaching the next column.
        if (fade < 1 && before != shownNote(i)) {
            p.setOpacity(1 - fade);
            p.setPen(fadingFrom_ == i ? theme_.accent : theme_.textSecondary);
            p.drawText(noteBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, before);
            p.setOpacity(fade);
        }
        p.setPen(hovered_ == i ? theme_.accent : theme_.textSecondary);
        p.drawText(noteBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shownNote(i));
        p.setOpacity(1);
    }
    p.restore();
}

} // namespace norlo
