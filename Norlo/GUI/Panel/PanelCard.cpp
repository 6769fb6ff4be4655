#include "Norlo/GUI/Panel/PanelCard.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/AppIcon.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

QFont wordmarkFont(double size) {
    QFont f;
    if (const auto& family = Fonts::displayFamily()) {
        f.setFamily(*family);
    }
    f.setPixelSize(int(size));
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

double wordmarkWidth(double size) {
    return textWidth(QString::fromStdString(L("Norlo")), wordmarkFont(size)) + size * 0.42;
}

void drawWordmark(QPainter& p, QPointF baselineLeft, double size, const QColor& ink, const QColor& dot) {
    const QFont f = wordmarkFont(size);
    const QString name = QString::fromStdString(L("Norlo"));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(baselineLeft, name);
    const double r = size * 0.13;
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QPointF(baselineLeft.x() + textWidth(name, f) + size * 0.08 + r, baselineLeft.y() - r), r,
                  r);
    p.restore();
}

// --- header ---

DropdownHeader::DropdownHeader(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(&model), settings_(settings), theme_(theme) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(padTop + iconSize + padBottom);
    connect(&model, &SheetModel::changed, this, [this] { update(); });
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
    p.drawImage(icon, AppIcon::render(iconSize * 2, settings_.appIcon()));
    p.restore();
    const double wordX = icon.right() + spacing;
    const QFontMetricsF fm(wordmarkFont(14));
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
    column->addWidget(header_);
    column->addWidget(body_);
    banner_ = installRevertBanner(this, model, width - 32, bannerTop, true, &theme);
}

bool PanelCard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize) {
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
