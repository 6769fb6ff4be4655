/*
 * Draws its label as the whole button face and copies the stored text on each click. The
 * constructor fixes both size policies, so a layout takes the button's size from sizeHint, which
 * follows the label and font. Painting reads its colours through a theme pointer that starts at
 * Theme::dark() and is switched by setTheme.
 */
#include "Norlo/GUI/Settings/CopyButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/SettingsRow.h"

namespace norlo {

namespace {
// The keyboard's ring hugs the label's small box.
constexpr double ringRadius = 4;

QFont copyLabelFont() {
    QFont font;
    font.setPixelSize(int(CopyButton::fontSize));
    font.setWeight(QFont::Medium);
    return font;
}
} // namespace

CopyButton::CopyButton(const QString& textToCopy, const QString& label, QWidget* parent)
    : QAbstractButton(parent), copied_(textToCopy), theme_(&Theme::dark()) {
    setText(label);
    setAccessibleName(label);
    setFont(copyLabelFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // setText replaces every format on the clipboard with the plain text.
        QGuiApplication::clipboard()->setText(copied_);
    });
}

void CopyButton::setTheme(const Theme& theme) {
    // Only the address is kept, so the theme must outlive the button or be replaced by another
    // call first.
    theme_ = &theme;
    update();
}

QSize CopyButton::sizeHint() const {
    QFontMetrics metrics(font());
    // Two spare pixels on each side: a label 40 wide and 13 high asks for 44 by 17.
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
}

void CopyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor ink = theme_->accent;
    if (isDown()) {
        ink.setAlphaF(0.6F);
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    if (showsFocusRing(this)) {
        p.setRenderHint(QPainter::Antialiasing);
        drawFocusRing(p, QRectF(rect()), ringRadius, theme_->accent);
    }
}

} // namespace norlo
