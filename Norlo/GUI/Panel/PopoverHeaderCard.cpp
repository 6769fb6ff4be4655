/*
 * Paints a rounded card with a shadow and stacks the pill row above a bar for the average fan
 * speed. The bar listens to the model itself: a change updates its text at once and gives the
 * spring a new target, and each spring step repaints the fill. The card's fixed size includes a
 * margin for the shadow, so the layout, the card's rectangle and the widget's size all have to use
 * the same shadowRoom values.
 */
#include "Norlo/GUI/Panel/PopoverHeaderCard.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/ShowsDisplayValues.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/HeaderCardRules.h"
#include "Norlo/GUI/Panel/PillRow.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

QFont captionFont() {
    return Fonts::system(11);
}

QFont speedFont() {
    return Fonts::number(13);
}

} // namespace

// --- average bar ---

AverageBar::AverageBar(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(&model), theme_(theme), fill_(new SpringAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(fill_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &SheetModel::averageRpmChanged, this, &AverageBar::refresh);
    // The fill also depends on the grid's speed limits, so it's worked out again on general
    // changes and not just when the average moves.
    connect(&model, &SheetModel::changed, this, &AverageBar::refresh);
    refresh();
    // Starts the fill at its proper length; without the jump it would grow into place when the
    // card first shows.
    fill_->jumpTo(fill_->target());
}

void AverageBar::refresh() {
    if (!model_) {
        return;
    }
    const double average = model_->averageRpm();
    speed_ = toQString(AverageBarRules::speedText(average));
    setAccessibleName(toQString(L("Average fan speed")) + ' ' + speed_);
    // The text changes at once; the fill follows with the spring.
    fill_->setTarget(AverageBarRules::fraction(average, model_->grid().hardwareMin, model_->grid().rpmMax));
    update();
}

double AverageBar::captionHeight() const {
    // Caption and speed share one line in different fonts, so the taller font sets its height.
    return std::ceil(std::max(QFontMetricsF(captionFont()).height(), QFontMetricsF(speedFont()).height()));
}

QSize AverageBar::sizeHint() const {
    return {320, int(captionHeight() + spacing + AverageBarRules::height)};
}

// The width may shrink down to the stub, but the height is kept, since the caption and bar need it
// at any width.
QSize AverageBar::minimumSizeHint() const {
    return {int(AverageBarRules::stub), sizeHint().height()};
}

QRectF AverageBar::barRect() const {
    return {0, captionHeight() + spacing, double(width()), AverageBarRules::height};
}

// Uses the spring's current value, not its target, so the drawn width can lag behind the speed
// text.
double AverageBar::fillWidth() const {
    return AverageBarRules::fillWidth(fill_->value(), barRect().width());
}

void AverageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caption(0, 0, width(), captionHeight());
    p.setFont(captionFont());
    p.setPen(theme_.textSecondary);
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, toQString(L("Average fan speed")));
    p.setFont(speedFont());
    p.setPen(theme_.textPrimary);
    p.drawText(caption, Qt::AlignRight | Qt::AlignVCenter, speed_);

    const QRectF bar = barRect();
    p.fillPath(continuousRoundedRect(bar, AverageBarRules::radius), theme_.well);
    const QRectF fill(bar.left(), bar.top(), fillWidth(), bar.height());
    // The gradient spans the filled part, not the whole bar. With 160 of 320 filled, the middle
    // colour sits at 80 and the last one at the fill's tip.
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, QColor(0x2E, 0x9B, 0xD6));
    g.setColorAt(0.5, QColor(0x7F, 0xB8, 0xCE));
    g.setColorAt(1, QColor(0xE4, 0xB3, 0x63));
    p.fillPath(continuousRoundedRect(fill, AverageBarRules::radius), g);
}

// --- header card ---

QMargins PopoverHeaderCard::shadowRoom() {
    // The drop moves the shadow down, so room shifts from the top to the bottom. A blur of 20 with
    // a drop of 6 would give 14 above, 20 at the sides and 26 below; a drop larger than the blur
    // leaves 0 above.
    const int blur = int(shadowBlur);
    const int drop = int(shadowDrop);
    return {blur, std::max(0, blur - drop), blur, blur + drop};
}

PopoverHeaderCard::PopoverHeaderCard(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), theme_(theme), pills_(new PillRow(model, theme, this)),
      bar_(new AverageBar(model, theme, this)),
      shadow_(theme.cardShadow, shadowBlur, QPointF(0, shadowDrop), radius) {
    // Lets whatever is behind the widget show through around the card, where only the shadow is
    // painted.
    setAttribute(Qt::WA_TranslucentBackground);
    new ShowsDisplayValues(this, model);
    const QMargins room = shadowRoom();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(room.left() + padding, room.top() + padding, room.right() + padding,
                               room.bottom() + padding);
    column->setSpacing(spacing);
    column->addWidget(pills_);
    column->addWidget(bar_);
    setFixedWidth(room.left() + cardWidth + room.right());
    // Has to follow the addWidget calls, because the height comes from the layout's contents.
    setFixedHeight(sizeHint().height());
}

// Takes off the same margins the constructor added, which leaves a card exactly cardWidth wide.
QRectF PopoverHeaderCard::cardRect() const {
    return QRectF(rect()).marginsRemoved(QMarginsF(shadowRoom()));
}

void PopoverHeaderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // The shadow goes first so that the card's fill covers its inner part; the pills and the bar
    // are child widgets and paint on top afterwards.
    shadow_.paint(p, card, devicePixelRatioF());
    p.fillPath(continuousRoundedRect(card, radius), theme_.card);
}

} // namespace norlo
