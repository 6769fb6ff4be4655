/*
 * Lays out, draws and animates a row of choices. The text widths are turned into rectangles once,
 * in relayout(), and the buttons' geometry, the well and the pill all use that result. A click
 * only calls the caller's callback; the selection changes when the caller passes an index to
 * setSelectedIndex(), which restyles the labels and starts the spring. Each spring step repaints
 * the row, and the pill's place is worked out from the start rectangle, the selected segment and
 * the spring's value at that moment.
 */
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/AccessibleButtons.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "Norlo/GUI/Kit/ChoiceKeys.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

namespace {

// Shared by measuring and painting, so the widths in relayout() belong to the font that is drawn.
QFont segmentFont(bool selected) {
    QFont font;
    font.setPixelSize(int(SegmentedLayout::fontSize));
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

// One segment: a real button (click, accessible name) that draws only its label; the row draws the well
// and the pill beneath it and decides which segment is its Tab stop.
class RowSegment : public QAbstractButton, public AccessibleChoice {
public:
    RowSegment(const QString& text, SegmentedRow& row) : QAbstractButton(&row) {
        setText(text);
        setAccessibleName(text);
        // Tab focus only: a mouse click on a segment does not move the keyboard focus to it.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setLook(bool selected, const QColor& ink, const QColor& ring) {
        selected_ = selected;
        ink_ = ink;
        ring_ = ring;
        update();
    }
    bool isChosenChoice() const override { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(segmentFont(selected_));
        p.setPen(ink_);
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasKeyboardFocus(this)) {
            // Round the pill's own outline, inside the 3-point gap the segments keep.
            drawFocusRing(p, QRectF(rect()), SegmentedLayout::pillRadius, ring_);
        }
    }
    // Clicks in the corners outside the pill's rounded outline do not count as hits on the
    // segment.
    bool hitButton(const QPoint& pos) const override {
        return continuousRoundedRect(QRectF(rect()), SegmentedLayout::pillRadius).contains(QPointF(pos));
    }

private:
    bool selected_ = false;
    QColor ink_;
    QColor ring_;
};

} // namespace

std::vector<QRectF> SegmentedLayout::segmentRects(const std::vector<double>& textWidths, double textHeight,
                                                  double minWidth) {
    std::vector<QRectF> rects;
    double x = inset;
    for (double w : textWidths) {
        // The minimum applies to the text, before the padding: a 30-wide label with minWidth 40
        // gives 40 + 24 = 64. The first segment then starts at 3 and the second at 3 + 64 + 3 =
        // 70.
        const double width = std::max(minWidth, w) + 2 * labelPadX;
        rects.emplace_back(x, inset, width, textHeight + 2 * labelPadY);
        x += width + spacing;
    }
    return rects;
}

QSizeF SegmentedLayout::size(const std::vector<double>& textWidths, double textHeight, double minWidth) {
    auto rects = segmentRects(textWidths, textHeight, minWidth);
    if (rects.empty()) {
        return {2 * inset, 2 * inset};
    }
    // The leading inset is already in the rectangles' positions, so only the trailing one is
    // added: two 64-wide segments end at 134 and the row is 137 wide.
    return {rects.back().right() + inset, rects.back().bottom() + inset};
}

std::optional<QRectF> SegmentedLayout::pillRect(const std::vector<QRectF>& segments, int selectedIndex) {
    // The negative test must come first, because the cast would turn −1 into a huge unsigned
    // number.
    if (selectedIndex < 0 || std::size_t(selectedIndex) >= segments.size()) {
        return std::nullopt;
    }
    return segments[std::size_t(selectedIndex)];
}

SegmentedRow::SegmentedRow(QStringList options, double minWidth, int selectedIndex,
                           std::function<void(int)> select, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), minWidth_(minWidth), selected_(selectedIndex),
      select_(std::move(select)), theme_(&Theme::dark()) {
    AccessibleButtons::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int i = 0; i < options_.size(); ++i) {
        // The row is the Qt parent and owns the button; buttons_ holds plain pointers in option
        // order, so a position there is also the option's index.
        auto* button = new RowSegment(options_[i], *this);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            // No check against the current choice: tapping the chosen segment reports it again.
            if (select_) {
                select_(i);
            }
        });
        buttons_.push_back(button);
    }
    pillSpring_ = new SpringAnimation(this, springResponse, springDamping);
    // A value of 1 means the pill rests on its segment; 0 is the start of a journey.
    pillSpring_->jumpTo(1);
    connect(pillSpring_, &SpringAnimation::valueChanged, this, [this] { update(); });
    // Needs the buttons to exist, since it places and styles them. ChoiceKeys is likewise made
    // after the loop, when the list is full.
    relayout();
    keys_ = new ChoiceKeys(this, buttons_);
}

SegmentedRow::~SegmentedRow() = default;

void SegmentedRow::setSelectedIndex(int index) {
    if (index == selected_) {
        return;
    }
    // Read before selected_ changes, because shownPillRect() aims at the current selection. If the
    // pill is still moving, this is its mid-flight place, so a second change continues from there
    // without a jump.
    auto shown = shownPillRect();
    const int before = selected_;
    selected_ = index;
    restyleButtons();
    keys_->follow();
    AccessibleChoice::announceChoice(segmentButton(before));
    AccessibleChoice::announceChoice(segmentButton(selected_));
    if (shown && SegmentedLayout::pillRect(rects_, selected_)) {
        // Travel from where the pill is now; a pill that appears or leaves does so at once.
        pillFrom_ = shown;
        pillSpring_->jumpTo(0);
        pillSpring_->setTarget(1);
    } else {
        pillFrom_.reset();
        pillSpring_->jumpTo(1);
    }
    update();
}

void SegmentedRow::setTheme(const Theme& theme) {
    // Only the address is kept, so the theme must outlive its use by the row.
    theme_ = &theme;
    restyleButtons();
    update();
}

std::optional<QRectF> SegmentedRow::shownPillRect() const {
    auto target = SegmentedLayout::pillRect(rects_, selected_);
    if (!target || !pillFrom_) {
        return target;
    }
    // Halfway from a segment at x = 3 to one at x = 70 the pill is drawn at 36.5; its width is
    // mixed in the same way. mixedRect() does not clamp, so a spring value above 1 draws the pill
    // past its target.
    return mixedRect(*pillFrom_, *target, pillSpring_->value());
}

QAbstractButton* SegmentedRow::segmentButton(int index) const {
    // An index outside the options, such as −1 for no choice, gives null.
    return index >= 0 && std::size_t(index) < buttons_.size() ? buttons_[std::size_t(index)] : nullptr;
}

QSize SegmentedRow::sizeHint() const {
    return size_.toSize();
}

void SegmentedRow::relayout() {
    // Measured in the heavier weight so that a change of selection never shifts the segments.
    QFontMetricsF metrics(segmentFont(true));
    std::vector<double> widths;
    for (const auto& option : options_) {
        widths.push_back(metrics.horizontalAdvance(option));
    }
    const double height = metrics.height();
    rects_ = SegmentedLayout::segmentRects(widths, height, minWidth_);
    size_ = SegmentedLayout::size(widths, height, minWidth_);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // The rectangles may have fractional sides; toAlignedRect() rounds outwards, so the button
        // covers its whole segment. Both lists have one entry per option, so the index fits both.
        buttons_[i]->setGeometry(rects_[i].toAlignedRect());
    }
    setFixedSize(size_.toSize());
    restyleButtons();
    updateGeometry();
}

void SegmentedRow::restyleButtons() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool selected = int(i) == selected_;
        // The cast relies on the constructor putting only RowSegment objects into buttons_.
        static_cast<RowSegment*>(buttons_[i])
            ->setLook(selected, selected ? theme_->textPrimary : theme_->textSecondary, theme_->accent);
    }
}

// Qt paints a parent before its child widgets, so the labels appear on top of the well and the
// pill.
void SegmentedRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme_->well);
    p.drawPath(continuousRoundedRect(QRectF(QPointF(0, 0), size_), SegmentedLayout::wellRadius));
    if (auto pill = shownPillRect()) {
        p.setBrush(theme_->accentSoft);
        p.drawPath(continuousRoundedRect(*pill, SegmentedLayout::pillRadius));
    }
}

void SegmentedRow::changeEvent(QEvent* event) {
    // The size and weight are fixed in segmentFont(), but the family comes from the application's
    // default font, so the labels must be measured again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
    }
    QWidget::changeEvent(event);
}

} // namespace norlo
