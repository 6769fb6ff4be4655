/*
 * Lays out and paints the pill and the closing hint of an inspected fan. Hit tests use parts() and
 * drawing uses paint(); both start from row() and the same fonts, so the clickable rectangles
 * match the picture. No state is kept, so a caller must give both the same title, or the pill's
 * width differs.
 */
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

// The width stops at 0 for views narrower than 28 points, twice the inset.
QRectF FanInspectionChrome::row(QSizeF view) {
    return {inset, inset, std::max(0.0, view.width() - 2 * inset), height};
}

namespace {

// The letter spacing counts in the title's measured width, so measuring and drawing must share
// this font.
QFont chromePillFont() {
    QFont f = Fonts::mono(10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

QString hintText() {
    return QString::fromStdString(L("click anywhere to close"));
}

} // namespace

std::pair<QRectF, QRectF> FanInspectionChrome::parts(QSizeF view, const QString& title) {
    const QRectF r = row(view);
    const double textWidth = QFontMetricsF(chromePillFont()).horizontalAdvance(title);
    // Margin 12, dot 6, gap 8, text, margin 12: a title 100 points wide gives a pill of 138.
    const QRectF pill(r.left(), r.top(), 12 + 6 + 8 + textWidth + 12, height);
    const double hintWidth = QFontMetricsF(Fonts::mono(10)).horizontalAdvance(hintText());
    return {pill, QRectF(r.right() - hintWidth, r.top(), hintWidth, r.height())};
}

void FanInspectionChrome::paint(QPainter& p, QSizeF view, const QString& title, const XrayInk& ink,
                                bool light) {
    const QRectF r = row(view);
    const QFont titleFont = chromePillFont();
    const double textWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    const QRectF pill = parts(view, title).first;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(capsule(pill), XrayInk::at(ink.well, light ? 0.9 : 0.66));
    // Half a point inwards keeps the 1 point line wholly inside the pill.
    p.strokePath(capsule(pill.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(XrayInk::at(ink.coolLabel, 0.38), 1));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.coolLabel);
    p.drawEllipse(QRectF(pill.left() + 12, pill.center().y() - 3, 6, 6));
    p.setFont(titleFont);
    p.setPen(ink.air);
    // The text starts at 26, which is 12 + 6 + 8 from parts(); change them together.
    p.drawText(QRectF(pill.left() + 26, pill.top(), textWidth + 4, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(Fonts::mono(10));
    p.setPen(ink.label);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, hintText());
    p.restore();
}

} // namespace norlo
