#include "Norlo/GUI/Settings/SettingsSection.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/SettingsRow.h"

namespace norlo {

SettingsCard::SettingsCard(QWidget* parent) : QWidget(parent), theme_(&Theme::dark()) {
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(shadowBlur);
    shadow->setOffset(0, shadowOffsetY);
    setGraphicsEffect(shadow);
    setTheme(*theme_);
}

void SettingsCard::setTheme(const Theme& theme) {
    theme_ = &theme;
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        shadow->setColor(theme.cardShadow);
    }
    update();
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
