#pragma once
// Stored coverage blended into premultiplied ARGB images with the arithmetic of Qt's raster engine: a
// coverage mask drawn by Qt's rasterizer and blended here in a colour gives the pixels Qt paints when it
// fills the same shape in that colour.

#include <utility>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

namespace norlo {

struct XrayCoverage {
    // Coverage bytes (Alpha8's) held elsewhere: `height` rows of `width`, `stride` bytes apart.
    struct View {
        const uchar* bits = nullptr;
        int width = 0;
        int height = 0;
        qsizetype stride = 0;
        // When given, two bytes a row: its first covered column and one past its last (equal when the row
        // is clear), and the rows are packed: each row's covered bytes alone, right after the last row's
        // (`stride` unused). A blend then neither searches the rows nor reads their clear ends.
        const uchar* spans = nullptr;
        // The same in two 16-bit columns a row, for rows wider than a byte can tell (a lane's whole length).
        const quint16* wideSpans = nullptr;

        // Calls f(y, from, to, bytes) for each row, with `bytes` its coverage from column `from` to `to`.
        template <class F> void eachRow(F&& f) const {
            if (spans != nullptr || wideSpans != nullptr) {
                const uchar* p = bits;
                for (int y = 0; y < height; ++y) {
                    const int from = spans != nullptr ? spans[2 * y] : wideSpans[2 * y];
                    const int to = spans != nullptr ? spans[(2 * y) + 1] : wideSpans[(2 * y) + 1];
                    f(y, from, to, p);
                    p += to - from;
                }
                return;
            }
            for (int y = 0; y < height; ++y) {
                const uchar* row = bits + (y * stride);
                const auto [from, to] = coveredColumns(row, width);
                f(y, from, to, row + from);
            }
        }
    };
    // x · a / 255 per channel of a premultiplied pixel, rounded as Qt's raster engine rounds it.
    static QRgb byteMul(QRgb x, uint a) {
        quint64 t = ((quint64{x} | (quint64{x} << 24)) & 0x00ff00ff00ff00ffULL) * a;
        t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
        t &= 0x00ff00ff00ff00ffULL;
        return static_cast<QRgb>(t) | static_cast<QRgb>(t >> 24);
    }
    // Multiplies each of `count` pixels by its share (byteMul), as erasing under destination-out does.
    static void multiply(QRgb* pixels, const uchar* shares, int count);
    // Adds `shade` times each pixel's coverage `cover` (a float, rounded half up to a byte) to `out`, each
    // channel held at 255: a blurred coverage tinted, over what is there.
    static void addTinted(QRgb* out, const QRgb* shade, const float* cover, int count);
    // The same with each coverage a byte already (the float as rounded above).
    static void addTinted(QRgb* out, const QRgb* shade, const uchar* cover, int count);
    // A coverage row's first pixel that is not clear and one past its last (both `width` when all are).
    static std::pair<int, int> coveredColumns(const uchar* row, int width);
    // The rectangle of a coverage image's (Alpha8) pixels that are not clear; empty when all are.
    static QRect covered(const QImage& coverage);
    // The colour Qt's raster engine paints for a brush of `colour` (premultiplied, rounded its way).
    static QRgb paintedColour(const QColor& colour);
    // Blends `coverage` (Alpha8) with its top left at `at` over `target`, source over, in the colour of
    // `shade` at each pixel (an image as large as the target) or else `flat`. Into an Alpha8 target it
    // blends coverage alone: what the alpha of an opaque colour blended the same way would be.
    static void blend(QImage& target, const QImage& coverage, QPoint at, const QImage* shade, QRgb flat);
    static void blend(QImage& target, View coverage, QPoint at, const QImage* shade, QRgb flat);

    // A shading's colours kept row by row (not a whole image): row y's pixel x is pixels[rows[y - top] + x],
    // for the rows and columns kept.
    struct ShadeRows {
        const QRgb* pixels = nullptr;
        const qsizetype* rows = nullptr;
        int top = 0;
    };
    // Blends `coverage` over `target` (premultiplied ARGB) in the colours of `shade` at each pixel, as the
    // blend with a whole shading image does; every covered pixel must be among those `shade` keeps.
    static void blend(QImage& target, View coverage, QPoint at, const ShadeRows& shade);
};

} // namespace norlo
