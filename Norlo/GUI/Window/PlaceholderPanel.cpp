/*
 * Paints a rounded card in the current theme with a name centred on it, and repaints when the
 * theme changes.
 */
#include "Norlo/GUI/Window/PlaceholderPanel.h"

#include <QPainter>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"

namespace norlo {

PlaceholderPanel::PlaceholderPanel(const QString& name, const ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent), name_(name), environment_(environment) {
    setMinimumHeight(panelHeight);
    setAccessibleName(name);
    // The environment is kept by reference and read at each paint, so it must outlive the panel.
    connect(&environment, &ScreenEnvironment::themeChanged, this, qOverload<>(&QWidget::update));
}

void PlaceholderPanel::paintEvent(QPaintEvent*) {
    const Theme& t = environment_.theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path: inset by half a pixel, the left edge at 0.5 fills
    // the column from 0 to 1 instead of blurring over two.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.hairline, 1));
    p.setBrush(t.card);
    p.drawRoundedRect(r, radius, radius);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(t.textSecondary);
    p.drawText(rect(), Qt::AlignCenter, name_);
}

} // namespace norlo
