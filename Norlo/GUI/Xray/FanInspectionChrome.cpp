#include "Norlo/GUI/Xray/FanInspectionChrome.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "NorloCore/Localization.h"

namespace norlo {

QString FanInspectionChrome::title(const QString& name) {
    return QString::fromStdString(L("INSPECTING %@", {QLocale().toUpper(name).toStdString()}));
}

QRectF FanInspectionChrome::row(QSizeF view) {
    return {inset, inset, std::max(0.0, view.width() - 2 * inset), height};
}

void FanInspectionChrome::paint(QPainter& p, QSizeF view, const QString& title, const XrayInk& ink,
                                bool light) {
    const QRectF r = row(view);
    QFont pillFont = Fonts::mono(10, QFont::DemiBold);
    pillFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const double textWidth = QFontMetricsF(pillFont).horizontalAdvance(title);
    const QRectF pill(r.left(), r.top(), 12 + 6 + 8 + textWidth + 12, height);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(capsule(pill), XrayInk::at(ink.well, light ? 0.9 : 0.66));
    p.strokePath(capsule(pill.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(XrayInk::at(ink.coolLabel, 0.38), 1));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.coolLabel);
    p.drawEllipse(QRectF(pill.left() + 12, pill.center().y() - 3, 6, 6));
    p.setFont(pillFont);
    p.setPen(ink.air);
    p.drawText(QRectF(pill.left() + 26, pill.top(), textWidth + 4, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(Fonts::mono(10));
    p.setPen(ink.label);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(L("click anywhere to close")));
    p.restore();
}

} // namespace norlo
