#include "Norlo/GUI/Settings/SettingsSection.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/SettingsRow.h"

namespace norlo {

SettingsCard::SettingsCard(QWidget* parent) : QWidget(parent), theme_(&Theme::dark()) {
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    setTheme(*theme_);
}

void SettingsCard::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

void SettingsCard::paintShadow(QPainter& painter, const QRectF& cardRect, double devicePixelRatio) const {
    // A blur of radius 12 spreads about two standard deviations of 6.
    const double sigma = shadowBlur / 2;
    const double pad = 3 * sigma;
    const QColor colour = theme_->cardShadow;
    if (shadow_.isNull() || shadowSize_ != cardRect.size() || shadowColour_ != colour ||
        shadowRatio_ != devicePixelRatio) {
        const QSizeF padded = cardRect.size() + QSizeF(2 * pad, 2 * pad);
        QImage image((padded * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(devicePixelRatio, devicePixelRatio);
            p.fillPath(continuousRoundedRect(QRectF(QPointF(pad, pad), cardRect.size()), radius), colour);
        }
        Blur::blur(image, sigma * devicePixelRatio);
        image.setDevicePixelRatio(devicePixelRatio);
        shadow_ = image;
        shadowSize_ = cardRect.size();
        shadowColour_ = colour;
        shadowRatio_ = devicePixelRatio;
    }
    painter.drawImage(cardRect.topLeft() + QPointF(-pad, -pad + shadowOffsetY), shadow_);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    p.fillPath(shape, theme_->card);
    // Rows paint their tint and dividers inside the card's rounded outline.
    p.setPen(QPen(theme_->hairline, 1));
    p.drawPath(shape);
}

SettingsSection::SettingsSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(titleGap);
    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    QFont font = Fonts::mono(titleSize, QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, titleTracking);
    title_->setFont(font);
    title_->setContentsMargins(titleInset, 0, 0, 0);
    column->addWidget(title_);
    card_ = new SettingsCard(this);
    column->addWidget(card_);
    setTheme(Theme::dark());
}

void SettingsSection::setTitle(const QString& title) {
    title_->setText(title);
}

void SettingsSection::addRow(QWidget* row) {
    card_->rows()->addWidget(row);
}

void SettingsSection::setTheme(const Theme& theme) {
    setLabelColor(title_, theme.textSecondary);
    card_->setTheme(theme);
}

} // namespace norlo
