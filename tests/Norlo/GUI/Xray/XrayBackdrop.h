#pragma once
// A plain ground in each printing's shade, for the X-ray tests that lay the air over one.

#include <QColor>
#include <QImage>
#include <QSize>

namespace norlo::test {

inline QImage xrayBackdrop(QSize size, bool light) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(light ? QColor(230, 235, 239) : QColor(17, 26, 33));
    return image;
}

} // namespace norlo::test
