#pragma once
// The strip along the top of an X-ray while a fan is inspected: a pill with "INSPECTING" and the fan's
// name at the left, the hint that a click closes it at the right. It takes no clicks of its own.

#include <utility>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "Norlo/GUI/Xray/XrayInk.h"

class QPainter;

namespace norlo {

struct FanInspectionChrome {
    static constexpr double inset = 14;
    static constexpr double height = 30;

    // "INSPECTING " and the name upper-cased in the user's locale.
    static QString title(const QString& name);
    // The row the pill and the hint share, in view points.
    static QRectF row(QSizeF view);
    // The pill and the closing hint, where they are drawn unscaled.
    static std::pair<QRectF, QRectF> parts(QSizeF view, const QString& title);
    static void paint(QPainter& painter, QSizeF view, const QString& title, const XrayInk& ink, bool light);
};

} // namespace norlo
