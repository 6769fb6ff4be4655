// A layer composed in bands of rows is the layer composed at once: no seam, nothing past the area.
#include "Norlo/GUI/Xray/XrayBands.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

#include "support/ImageDifference.h"

namespace norlo {
namespace {

// The image holds points × dpr pixels, but with its ratio set the painter works in points, so the
// same ellipse is drawn at either ratio. Its alpha runs between 90 and 230, so a row blended twice
// or skipped at a seam would change the result.
QImage translucentLayer(QSize points, double dpr) {
    QImage layer((QSizeF(points) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient ramp(0, 0, points.width(), points.height());
    ramp.setColorAt(0, QColor(40, 120, 200, 90));
    ramp.setColorAt(1, QColor(220, 140, 60, 230));
    p.setBrush(ramp);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10, 5, points.width() - 20, points.height() - 10));
    return layer;
}

TEST(XrayBandsTest, ALayerComposedInBandsIsTheLayerComposedAtOnce) {
    const QSize points(300, 230); // several bands, the last a short one
    for (const double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "ratio " << dpr);
        const QImage layer = translucentLayer(points, dpr);
        // The second area starts at (17, 33) and ends inside the layer, so bands must also begin
        // and stop away from the layer's edges.
        for (const QRect area : {QRect(QPoint(0, 0), points), QRect(17, 33, 150, 170)}) {
            SCOPED_TRACE(testing::Message() << area.x() << ", " << area.y());
            QImage once((QSizeF(points) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            once.setDevicePixelRatio(dpr);
            once.fill(QColor(230, 235, 239));
            QImage banded = once.copy();
            {
                QPainter p(&once);
                p.setClipRect(area);
                p.drawImage(QRectF(QPointF(0, 0), QSizeF(points)), layer);
            }
            {
                QPainter p(&banded);
                // No clip is set on this painter, unlike the one above, so drawInBands has to keep
                // within the area by itself.
                drawInBands(p, layer, area);
            }
            EXPECT_EQ(test::largestDifference(once, banded), 0);
        }
    }
}

TEST(XrayBandsTest, AShapeFilledInBandsIsTheShapeFilledAtOnce) {
    const QRectF shape(12.5, 20.25, 200, 180.5); // edges between pixels, antialiased alike
    // The area cuts the shape's top and bottom at rows 30 and 190, while its sides stay at 12.5
    // and 212.5, between pixels.
    const QRect area(0, 30, 250, 160);
    QImage once(260, 230, QImage::Format_ARGB32_Premultiplied);
    once.fill(Qt::white);
    QImage banded = once.copy();
    // Translucent, so rows filled by two bands would come out darker than those filled once.
    const QColor colour(30, 90, 160, 200);
    {
        QPainter p(&once);
        p.fillRect(shape & QRectF(area), colour);
    }
    {
        QPainter p(&banded);
        fillInBands(p, shape, area, colour);
    }
    EXPECT_EQ(test::largestDifference(once, banded), 0);
}

} // namespace
} // namespace norlo
