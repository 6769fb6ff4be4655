#include "Norlo/GUI/Panel/PanelCard.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Identity/Wordmark.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/PanelStatusSlot.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

Wordmark headerWordmark(double size, const QColor& ink, const QColor& dot) {
    Wordmark w;
    w.size = size;
    w.ink = ink;
    w.dot = dot;
    return w;
}

} // namespace

double wordmarkWidth(double size) {
    return headerWordmark(size, {}, {}).extent().width();
}

void drawWordmark(QPainter& p, QPointF baselineLeft, double size, const QColor& ink, const QColor& dot) {
    const Wordmark w = headerWordmark(size, ink, dot);
    const QFontMetricsF fm(w.font());
    w.paint(p, QPointF(baselineLeft.x(), baselineLeft.y() - fm.ascent()));
}

// --- header ---

DropdownHeader::DropdownHeader(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(&model), settings_(settings), theme_(theme) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(padTop + iconSize + padBottom);
    // Icon and wordmark are painted: a screen reader hears the name once, then the headline.
    setAccessibleName(headerWordmark(14, {}, {}).spokenName());
    setAccessibleDescription(headline());
    connect(&model, &SheetModel::changed, this, [this] {
        // The model publishes ten times a second while figures ease; the header shows only its headline.
        if (!isVisible()) {
            shown_.clear(); // painted whole when the panel shows again
        } else if (const QString now = headline(); now != shown_) {
            shown_ = now;
            setAccessibleDescription(now);
            update();
        }
    });
}

QSize DropdownHeader::sizeHint() const {
    return {int(NotchPanelView::dropdownWidth), padTop + iconSize + padBottom};
}

QString DropdownHeader::headline() const {
    return model_ ? QString::fromStdString(NotchPanelView::panelHeadline(*model_)) : QString();
}

void DropdownHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF icon(padSide, padTop, iconSize, iconSize);
    p.save();
    p.setClipPath(continuousRoundedRect(icon, 5));
    p.drawImage(icon, IconRenderer::render(iconSize, 2, settings_.appIcon()));
    p.restore();
    const double wordX = icon.right() + spacing;
    const QFontMetricsF fm(headerWordmark(14, {}, {}).font());
    const double baseline = icon.center().y() + (fm.ascent() - fm.descent()) / 2;
    drawWordmark(p, QPointF(wordX, baseline), 14, theme_.textPrimary, Theme::rgb(228, 179, 99));
    const double textLeft = wordX + wordmarkWidth(14) + spacing;
    const QFont f = Fonts::mono(10);
    p.setFont(f);
    p.setPen(theme_.textSecondary);
    const QRectF area(textLeft, padTop, width() - padSide - textLeft, iconSize);
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, elidedRight(headline(), f, area.width()));
}

// --- card ---

PanelCard::PanelCard(SheetModel& model, AppSettings& settings, const Theme& theme, bool wrapMode,
                     PanelTab tab, std::function<void()> onOpenNorlo, std::function<void()> onDismiss,
                     std::function<void()> postShowSettings, QWidget* parent)
    : QWidget(parent), theme_(theme) {
    const int width = PanelBody::widthFor(wrapMode);
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    header_ = new DropdownHeader(model, settings, theme, this);
    body_ = new PanelBody(model, settings, theme, wrapMode, tab, std::move(onOpenNorlo), std::move(onDismiss),
                          std::move(postShowSettings), this);
    status_ = new PanelStatusSlot(model, theme, width, this);
    column->addWidget(header_);
    column->addWidget(body_);
    column->addWidget(status_);
    // The card takes its new height at once, so the closed card's offset and shadow follow without a
    // frame at the old size.
    connect(status_, &PanelStatusSlot::heightChanged, this, [column] { column->activate(); });
    banner_ = installRevertBanner(this, model, width - 32, bannerTop, true, &theme);
    // Sliding in and out, the banner is cut to the card's rounded outline, as the card's own content is.
    banner_->setClipShape([this] { return continuousRoundedRect(QRectF(rect()), radius); });
}

bool PanelCard::event(QEvent* event) {
    // The band under the body is cut a little inside the card's outline: its stepped edge then falls on
    // the card's own fill, and the card's smooth corners and border stay what shows.
    constexpr double inset = 2;
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize) {
        status_->setClipShape(
            continuousRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius - inset));
        emit heightChanged();
    }
    return handled;
}

void PanelCard::mousePressEvent(QMouseEvent* event) {
    event->accept(); // a press on the card never reaches the dismissing layer behind it
}

void PanelCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    p.fillPath(shape, theme_.card);
    p.setPen(QPen(theme_.hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace norlo
