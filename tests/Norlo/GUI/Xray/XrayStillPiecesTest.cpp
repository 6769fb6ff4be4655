/*
 * Paints the same picture twice, once straight from the whole image and once from the pieces cut
 * out of it, and requires both canvases to match pixel for pixel. Rects and areas are in widget
 * points, while the images are sized in device pixels, so each ratio is run through the same
 * lists. A second test pins down equality and the null state.
 */
#include <cstdint>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {
namespace {

// A picture of a 120 × 80 point widget whose every device pixel differs from its neighbours, translucent.
QImage patterned(double dpr) {
    QImage picture(static_cast<int>(120 * dpr), static_cast<int>(80 * dpr),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = 64 + ((x * 7 + y * 13) % 192);
            // Premultiplied colour may not exceed its alpha, hence the modulo by alpha + 1: an
            // alpha of 64 limits the channels to 0–64.
            row[x] = qRgba((x * 5) % (alpha + 1), (y * 3) % (alpha + 1), ((x + y) * 11) % (alpha + 1), alpha);
        }
    }
    return picture;
}

QImage canvas(double dpr) {
    QImage image(static_cast<int>(120 * dpr), static_cast<int>(80 * dpr),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(30, 120, 200));
    return image;
}

// The kept pieces draw over any area what the whole picture drew there, at whole and fractional ratios;
// nothing of the picture beyond the pieces is kept.
TEST(XrayStillPiecesTest, PiecesDrawWhatThePictureDrewThere) {
    const std::vector<QRect> rects = {{0, 0, 13, 13},   {107, 0, 13, 13},  {13, 0, 94, 2},  {0, 13, 2, 54},
                                      {118, 13, 2, 54}, {107, 67, 13, 13}, {13, 78, 94, 2}, {40, 30, 0, 10}};
    const QRect areas[] = {{0, 0, 120, 80}, {5, 1, 30, 40}, {100, 60, 20, 20}, {50, 77, 9, 3}};
    for (const double dpr : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(dpr);
        const QImage picture = patterned(dpr);
        const XrayStillPieces kept = XrayStillPieces::of(picture, rects);
        ASSERT_EQ(kept.pieces.size(), rects.size() - 1); // the empty rect keeps nothing
        qsizetype bytes = 0;
        for (const auto& piece : kept.pieces) {
            bytes += piece.image.sizeInBytes();
        }
        // At ratio 1 the rects cover 1,099 of 9,600 pixels, well under the 2,400 allowed, so
        // keeping whole copies would fail.
        EXPECT_LT(bytes, picture.sizeInBytes() / 4);
        EXPECT_EQ(kept.devicePixelRatio(), dpr);
        for (const QRect& area : areas) {
            SCOPED_TRACE(area.x());
            QImage expected = canvas(dpr);
            {
                // The inner block ends the painter before the canvas is compared.
                QPainter p(&expected);
                for (const QRect& rect : rects) {
                    const QRect part = rect & area;
                    if (!part.isEmpty()) {
                        // The target is in points but the source in device pixels: at 1.5, the
                        // part 5,1 8×12 reads from 7.5,1.5 12×18.
                        p.drawImage(
                            part, picture,
                            QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr, part.height() * dpr));
                    }
                }
            }
            QImage drawn = canvas(dpr);
            {
                QPainter p(&drawn);
                drawStillPieces(p, kept, area);
            }
            EXPECT_EQ(drawn, expected);
        }
    }
}

TEST(XrayStillPiecesTest, EqualOnlyForTheSamePiecesFromTheSamePictures) {
    const QImage picture = patterned(1);
    const XrayStillPieces a = XrayStillPieces::of(picture, {{0, 0, 10, 10}});
    EXPECT_EQ(a, a);
    // Matching pixels and rects are not enough for equality.
    EXPECT_FALSE(a == XrayStillPieces::of(picture, {{0, 0, 10, 10}})); // copied anew: another picture
    EXPECT_TRUE(XrayStillPieces{}.isNull());
    EXPECT_FALSE(a.isNull());
}

} // namespace
} // namespace norlo
