#include "Norlo/GUI/Xray/XraySaturation.h"

#include <algorithm>

#include <QImage>

#include "NorloCore/SaturatingInt.h"

namespace norlo {

void desaturate(QImage& image, double saturation) {
    if (saturation >= 1) {
        return;
    }
    const double s = std::max(0.0, saturation);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(
            image.scanLine(y)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): QImage rows are QRgb
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            const double luma = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
            auto mixed = [&](int v) {
                return std::clamp(saturatingInt(luma + (v - luma) * s, Rounding::toNearest), 0, qAlpha(c));
            };
            row[x] = qRgba(mixed(qRed(c)), mixed(qGreen(c)), mixed(qBlue(c)), qAlpha(c));
        }
    }
}

} // namespace norlo
