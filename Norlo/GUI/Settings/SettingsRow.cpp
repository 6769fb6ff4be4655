#include "Norlo/GUI/Settings/SettingsRow.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/SettingsSection.h"

namespace norlo {

namespace {

QFont badgeFont() {
    QFont font = Fonts::mono(SettingsBadge::fontSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SettingsBadge::tracking);
    return font;
}

} // namespace

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

SettingsBadge::SettingsBadge(QWidget* parent) : QWidget(parent), theme_(&Theme::dark()) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsBadge::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SettingsBadge::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

QSize SettingsBadge::sizeHint() const {
    QFontMetricsF metrics(badgeFont());
    return QSizeF(metrics.horizontalAdvance(text_) + 2 * boxPadX, boxHeight).toSize();
}

void SettingsBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor outline = theme_->accent;
    outline.setAlphaF(0.5F);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius));
    p.setFont(badgeFont());
    p.setPen(theme_->accent);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& note, bool divided,
                         QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control), divided_(divided), theme_(&Theme::dark()) {
    labels_ = new QWidget(this);
    auto* column = new QVBoxLayout(labels_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(lineSpacing);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(titleSpacing);
    title_ = new QLabel(title, labels_);
    title_->setFont(Fonts::plain(titleSize, QFont::Medium));
    title_->setTextFormat(Qt::PlainText);
    badge_ = new SettingsBadge(labels_);
    badge_->hide();
    titleLine->addWidget(title_, 0, Qt::AlignVCenter);
    titleLine->addWidget(badge_, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    column->addLayout(titleLine);

    note_ = new QLabel(labels_);
    note_->setFont(Fonts::plain(noteSize, QFont::Normal));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    column->addWidget(note_);
    setNote(note);

    line_ = new QHBoxLayout(this);
    line_->setSpacing(controlSpacing);
    line_->addWidget(labels_, 1);
    if (control_) {
        control_->setParent(this);
        line_->addWidget(control_, 0, Qt::AlignRight | Qt::AlignVCenter);
        if (control_->accessibleName().isEmpty()) {
            control_->setAccessibleName(title);
        }
    }
    setDivided(divided);

    attentionSpring_ = new SpringAnimation(this, springResponse, springDamping);
    attentionSpring_->jumpTo(0);
    connect(attentionSpring_, &SpringAnimation::valueChanged, this, [this] { update(); });
    restyle();
}

SettingsRow::~SettingsRow() = default;

void SettingsRow::setTitle(const QString& title) {
    title_->setText(title);
}

void SettingsRow::setNote(const std::optional<QString>& note) {
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

std::optional<QString> SettingsRow::note() const {
    return note_->isVisibleTo(const_cast<SettingsRow*>(this)) ? std::optional<QString>(note_->text())
                                                              : std::nullopt;
}

void SettingsRow::setDivided(bool divided) {
    divided_ = divided;
    // The hairline sits under the padded line, so a divided row is one point taller.
    line_->setContentsMargins(padX, padY, padX, padY + (divided ? 1 : 0));
    update();
}

void SettingsRow::setBadge(const std::optional<QString>& badge) {
    if (badge) {
        badge_->setText(*badge);
    }
    badge_->setVisible(badge.has_value());
}

std::optional<QString> SettingsRow::badge() const {
    return badge_->isVisibleTo(const_cast<SettingsRow*>(this)) ? std::optional<QString>(badge_->text())
                                                               : std::nullopt;
}

void SettingsRow::setAttention(bool attention) {
    if (attention == attention_) {
        return;
    }
    attention_ = attention;
    attentionSpring_->setTarget(attention ? 1 : 0);
}

double SettingsRow::attentionLevel() const {
    return attentionSpring_->value();
}

void SettingsRow::setTheme(const Theme& theme) {
    theme_ = &theme;
    badge_->setTheme(theme);
    restyle();
    update();
}

void SettingsRow::restyle() {
    setLabelColor(title_, theme_->textPrimary);
    setLabelColor(note_, theme_->textSecondary);
}

void SettingsRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Tint and divider stay inside the card's rounded outline.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* card = qobject_cast<SettingsCard*>(up)) {
            const QRectF cardRect(mapFrom(card, QPoint(0, 0)), card->size());
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(continuousRoundedRect(cardRect, SettingsCard::radius));
            break;
        }
    }
    const double level = std::max(0.0, attentionLevel());
    const QRectF padded(0, 0, width(), height() - (divided_ ? 1 : 0));
    if (level > 0) {
        QColor tint = theme_->accent;
        tint.setAlphaF(float(tintOpacity * std::min(level, 1.5)));
        p.fillRect(padded, tint);
        p.fillRect(QRectF(0, 0, barWidth * level, padded.height()), theme_->accent);
    }
    if (divided_) {
        p.fillRect(QRectF(0, height() - 1, width(), 1), theme_->hairline);
    }
}

} // namespace norlo
