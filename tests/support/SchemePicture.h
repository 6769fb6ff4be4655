#pragma once
// What a picture of a view shows of its colour scheme: how much of it the view painted, and its ground (the
// commonest painted colour). A view that paints nothing leaves the picture transparent; one drawn in the
// other scheme's colours has a ground of the wrong lightness.

#include <map>

#include <QColor>
#include <QImage>

namespace norlo::test {

struct SchemePicture {
    double painted = 0; // the share of pixels not left transparent, 0 to 1
    QColor ground;      // the commonest colour of the painted pixels
    bool darkGround() const { return ground.lightnessF() < 0.5; }
};

inline SchemePicture schemeOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    std::map<QRgb, long> counts;
    long painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                ++painted;
                ++counts[line[x] | 0xff000000U];
            }
        }
    }
    SchemePicture reading;
    const long all = long(image.width()) * image.height();
    reading.painted = all > 0 ? double(painted) / double(all) : 0;
    long most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            reading.ground = QColor::fromRgb(colour);
        }
    }
    return reading;
}

} // namespace norlo::test
