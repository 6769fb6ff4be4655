/*
 * Builds a row of text chips from a list of labels and reports clicks by index. A click handler
 * here only emits picked; the mark changes when setMarked is called on the row, which passes it to
 * the chips and then lets the key handling catch up. Themes go down the same way and are held by
 * pointer, so a Theme must outlive the widgets using it.
 */
#include "Norlo/GUI/Xray/XrayChipRow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include "Norlo/GUI/Kit/ChoiceKeys.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {
// Shared by sizeHint and paintEvent, so the text is measured in the font it is drawn in.
QFont chipFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(saturatingInt(XrayChip::fontSize, Rounding::toNearest));
    f.setWeight(QFont::Medium);
    return f;
}
} // namespace

XrayChip::XrayChip(const QString& text, double horizontalPadding, QWidget* parent)
    : QAbstractButton(parent), padding_(horizontalPadding) {
    // Before anything asks for the chip's accessible face, which Qt then keeps.
    AccessibleButtons::install();
    setText(text);
    setAccessibleName(text);
    // The mark lives in marked_ and not in Qt's checked state, so a click can't toggle it.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void XrayChip::setMarked(bool marked) {
    // A repeated mark stops here, so it isn't announced again.
    if (marked_ == marked) {
        return;
    }
    // Set before the announcement, since isChosenChoice answers from it.
    marked_ = marked;
    // Screen readers hear the marked chip as the selected one.
    setAccessibleDescription(marked ? QString::fromStdString(L("selected")) : QString());
    AccessibleChoice::announceChoice(this);
    update();
}

void XrayChip::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

QSize XrayChip::sizeHint() const {
    const QFontMetricsF m(chipFont(font()));
    // Rounded up so the text isn't clipped: an advance of 30.2 with a padding of 8 gives 47. The
    // mark plays no part, so marking a chip doesn't shift its neighbours.
    return {saturatingInt(std::ceil(m.horizontalAdvance(text()) + 2 * padding_), Rounding::up, 0), height};
}

bool XrayChip::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void XrayChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (marked_) {
        p.fillPath(continuousRoundedRect(QRectF(rect()), corner), theme_->accentSoft);
    }
    p.setFont(chipFont(font()));
    p.setPen(marked_ ? theme_->textPrimary : theme_->textSecondary);
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), corner, theme_->accent);
    }
}

XrayChipRow::XrayChipRow(const std::vector<QString>& labels, double chipPadding,
                         const QString& accessibleName, QWidget* parent)
    : QWidget(parent) {
    AccessibleButtons::install(); // before the name asks for the row's accessible face
    setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* chip = new XrayChip(labels[i], chipPadding, this);
        layout->addWidget(chip, 0, Qt::AlignVCenter);
        chips_.push_back(chip);
        const int index = static_cast<int>(i);
        connect(chip, &QAbstractButton::clicked, this, [this, index] { emit picked(index); });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Made after the loop, as it is handed a copy of the finished chip list.
    keys_ = new ChoiceKeys(this, std::vector<QAbstractButton*>(chips_.begin(), chips_.end()));
}

// An index outside the row, such as -1, leaves every chip unmarked, yet marked() still returns it.
void XrayChipRow::setMarked(int index) {
    marked_ = index;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setMarked(static_cast<int>(i) == index);
    }
    keys_->follow();
}

void XrayChipRow::setTheme(const Theme& theme) {
    theme_ = &theme;
    for (auto* chip : chips_) {
        chip->setTheme(theme);
    }
    update();
}

XrayChip* XrayChipRow::chip(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < chips_.size()
               ? chips_[static_cast<std::size_t>(index)]
               : nullptr;
}

void XrayChipRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Moved in by half a unit so the 1-unit hairline stays inside the widget: at 28 high the
    // line's centre runs from 0.5 to 27.5 and its ink from 0 to 28.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), corner);
    p.fillPath(shape, theme_->well);
    p.strokePath(shape, QPen(theme_->hairline, 1));
}

} // namespace norlo
