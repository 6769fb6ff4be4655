#include "Norlo/GUI/Kit/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace norlo {
namespace {

TEST(BlurTest, KeepsTheSumAndStaysSymmetric) {
    const int w = 81;
    const int h = 61;
    for (const double sigma : {1.0, 3.5, 8.0}) {
        std::vector<float> px(static_cast<std::size_t>(w * h), 0);
        px[(std::size_t{30} * w) + 40] = 1000;
        Blur::blur(px, w, h, 1, sigma);
        const double sum = std::accumulate(px.begin(), px.end(), 0.0);
        EXPECT_NEAR(sum, 1000, 1e-2) << sigma;
        auto at = [&](int x, int y) {
            return px[(static_cast<std::size_t>(y) * w) + static_cast<std::size_t>(x)];
        };
        for (int d = 1; d < 20; ++d) {
            EXPECT_NEAR(at(40 - d, 30), at(40 + d, 30), 1e-3) << sigma << " " << d;
            EXPECT_NEAR(at(40, 30 - d), at(40, 30 + d), 1e-3) << sigma << " " << d;
            EXPECT_NEAR(at(40 + d, 30), at(40, 30 + d), 1e-3) << sigma << " " << d;
        }
        EXPECT_LT(at(40, 30), 1000); // it did spread
        EXPECT_GT(at(41, 30), 0);
    }
}

TEST(BlurTest, WidthsMatchTheSpread) {
    EXPECT_TRUE(Blur::boxWidths(0).empty());
    EXPECT_TRUE(Blur::boxWidths(-2).empty());
    for (const double sigma : {0.5, 2.0, 9.0, 30.0}) {
        const auto widths = Blur::boxWidths(sigma);
        ASSERT_EQ(widths.size(), 3U);
        double variance = 0;
        for (int w : widths) {
            EXPECT_EQ(w % 2, 1);
            variance += (w * w - 1) / 12.0;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.5 + 0.05 * sigma) << sigma;
    }
}

TEST(BlurTest, NothingToBlur) {
    std::vector<float> px{1, 2, 3};
    Blur::blur(px, 3, 1, 1, 0);
    EXPECT_EQ(px, (std::vector<float>{1, 2, 3}));
    Blur::blur(px, 5, 5, 1, 2); // a buffer too small for its size is left alone
    EXPECT_EQ(px, (std::vector<float>{1, 2, 3}));
}

// The coverage blur against the box passes summed exactly: coverage of every kind (dense, sparse, clear
// rows and columns, values at every edge), rows and heights not in fours, taken from inside a larger image
// (a stride of its own), at the glows' blurs and past them.
TEST(BlurTest, CoverageBlurIsTheExactBoxSum) {
    struct Case {
        int width;
        int height;
        double sigma;
        int pattern; // 0 dense, 1 sparse dashes, 2 one pixel at each corner, 3 clear, 4 full, 5 a blob off
                     // the middle (the columns swept start past the first)
    };
    const std::vector<Case> cases{{1, 1, 2, 0},
                                  {3, 2, 0.6, 0},
                                  {7, 5, 1.5, 2},
                                  {37, 23, 2.2, 0},
                                  {64, 48, 3, 1},
                                  {61, 70, 4.1, 1},
                                  {200, 9, 5.9, 2},
                                  {9, 200, 5.9, 2},
                                  {131, 97, 3.4, 3},
                                  {250, 180, 6, 1},
                                  {40, 30, 2.5, 4},
                                  // The box wider than the picture, one row or column, sweeps ending in
                                  // eight columns.
                                  {1, 40, 5, 0},
                                  {40, 1, 5, 0},
                                  {2, 3, 6, 4},
                                  {5, 300, 2, 1},
                                  {20, 7, 1.2, 0},
                                  {100, 50, 3, 5},
                                  {300, 40, 6, 5}};
    for (const Case& c : cases) {
        const int margin = 5; // the image around the blurred part
        const int stride = c.width + (2 * margin) + 3;
        std::vector<uchar> bytes(static_cast<std::size_t>(stride) * (c.height + (2 * margin)), 77);
        auto at = [&](int x, int y) -> uchar& {
            return bytes[(static_cast<std::size_t>(y + margin) * stride) +
                         static_cast<std::size_t>(x + margin)];
        };
        std::uint32_t seed = 12345;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                seed = (seed * 1103515245U) + 12345U;
                const auto random = static_cast<uchar>(seed >> 16);
                switch (c.pattern) {
                case 0:
                    at(x, y) = random;
                    break;
                case 1:
                    at(x, y) = ((x + (2 * y)) / 7) % 4 == 0 && y % 11 != 3 ? random : 0;
                    break;
                case 2:
                    at(x, y) = (x == 0 || x == c.width - 1) && (y == 0 || y == c.height - 1) ? 255 : 0;
                    break;
                case 4:
                    at(x, y) = 255;
                    break;
                case 5:
                    at(x, y) =
                        std::abs(x - (2 * c.width / 3)) < 3 && std::abs(y - (c.height / 3)) < 4 ? random : 0;
                    break;
                default:
                    at(x, y) = 0;
                }
            }
        }
        // The passes summed in 64 bits, zero outside, then scaled once.
        std::vector<std::int64_t> exact(static_cast<std::size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                exact[(static_cast<std::size_t>(y) * c.width) + x] = at(x, y);
            }
        }
        double divisor = 1;
        for (const int box : Blur::boxWidths(c.sigma)) {
            if (box <= 1) {
                continue;
            }
            divisor *= static_cast<double>(box) * box;
            for (const bool rows : {true, false}) {
                std::vector<std::int64_t> next(exact.size(), 0);
                for (int y = 0; y < c.height; ++y) {
                    for (int x = 0; x < c.width; ++x) {
                        std::int64_t sum = 0;
                        for (int d = -(box / 2); d <= box / 2; ++d) {
                            const int xx = rows ? x + d : x;
                            const int yy = rows ? y : y + d;
                            if (xx >= 0 && xx < c.width && yy >= 0 && yy < c.height) {
                                sum += exact[(static_cast<std::size_t>(yy) * c.width) + xx];
                            }
                        }
                        next[(static_cast<std::size_t>(y) * c.width) + x] = sum;
                    }
                }
                exact = std::move(next);
            }
        }
        std::vector<float> blurred{1, 2, 3};
        ASSERT_TRUE(Blur::blurCoverage(&at(0, 0), stride, c.width, c.height, c.sigma, blurred));
        ASSERT_EQ(blurred.size(), exact.size());
        double worst = 0;
        for (std::size_t i = 0; i < exact.size(); ++i) {
            worst = std::max(worst, std::abs(blurred[i] - (static_cast<double>(exact[i]) / divisor)));
            // The sums are whole and scaled once: exactly the float of the exact sum, scaled.
            ASSERT_EQ(blurred[i], static_cast<float>(exact[i]) * static_cast<float>(1 / divisor))
                << c.width << "x" << c.height << " sigma " << c.sigma << " at " << i;
        }
        EXPECT_LT(worst, 1e-4) << c.width << "x" << c.height << " sigma " << c.sigma;
        // Into bytes: each float rounded half up, held at 255.
        std::vector<uchar> rounded{9};
        ASSERT_TRUE(Blur::blurCoverage(&at(0, 0), stride, c.width, c.height, c.sigma, rounded));
        ASSERT_EQ(rounded.size(), exact.size());
        for (std::size_t i = 0; i < exact.size(); ++i) {
            ASSERT_EQ(rounded[i], static_cast<uchar>(std::floor(std::min(blurred[i], 255.0F) + 0.5F)))
                << c.width << "x" << c.height << " at " << i << " float " << blurred[i];
        }
        // The float blur of the same coverage rounds to the same bytes but where it lands next to a half.
        std::vector<float> floats(exact.size());
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                floats[(static_cast<std::size_t>(y) * c.width) + x] = at(x, y);
            }
        }
        Blur::blur(floats, c.width, c.height, 1, c.sigma);
        for (std::size_t i = 0; i < exact.size(); ++i) {
            EXPECT_NEAR(blurred[i], floats[i], 1e-3) << c.width << "x" << c.height << " at " << i;
        }
    }
}

TEST(BlurTest, CoverageBlurLeavesSumsPast32BitsToTheFloats) {
    const std::vector<uchar> bytes(64 * 64, 255);
    std::vector<float> out{4, 5};
    EXPECT_FALSE(Blur::blurCoverage(bytes.data(), 64, 64, 64, 40, out));
    EXPECT_EQ(out, (std::vector<float>{4, 5})); // left alone
    EXPECT_TRUE(Blur::blurCoverage(bytes.data(), 64, 64, 64, 6, out));
    EXPECT_NEAR(out[(32 * 64) + 32], 255, 1e-3); // deep inside, all of it still covered
}

} // namespace
} // namespace norlo

namespace norlo {
namespace {

// A layer composes where its content was drawn, on a plain and a high-density image, scaled or not.
TEST(XrayLayerTest, ComposesInPlace) {
    for (const double dpr : {1.0, 2.0}) {
        for (const double scale : {1.0, 0.5}) {
            QImage image(static_cast<int>(200 * dpr), static_cast<int>(100 * dpr),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.scale(scale, scale);
            const QRectF square(100, 40, 40, 40); // in the scaled units
            GlowLayer::paint(p, 0, 0.5, square, [&](QPainter& layer) { layer.fillRect(square, Qt::white); });
            p.end();
            auto alphaAt = [&](QPointF logical) { return qAlpha(image.pixel((logical * dpr).toPoint())); };
            const QPointF inside = (square.center()) * scale;
            const QPointF outside = (square.topLeft() - QPointF(10, 10)) * scale;
            EXPECT_NEAR(alphaAt(inside), 128, 2) << dpr << " " << scale;
            EXPECT_EQ(alphaAt(outside), 0) << dpr << " " << scale;
        }
    }
}

TEST(XrayLayerTest, BlurSpreadsBeyondTheShape) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRectF square(80, 80, 40, 40);
    GlowLayer::paint(p, 6, 1, square, [&](QPainter& layer) { layer.fillRect(square, Qt::white); });
    p.end();
    EXPECT_GT(qAlpha(image.pixel(75, 100)), 0);
    EXPECT_LT(qAlpha(image.pixel(81, 100)), 255);
    EXPECT_GT(qAlpha(image.pixel(100, 100)), 240);
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
}

// A buffer kept between layers is handed back when a layer ends, and what it held before does not show:
// a layer drawn in it is the layer drawn in a new image, also after a layer of another size.
TEST(XrayLayerTest, AKeptBufferDrawsAsANewOne) {
    auto draw = [](QImage* keep, QRectF square, double blur) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        GlowLayer layer(p, square, blur, GlowLayer::stillBlurPerSample, keep);
        layer.painter().fillRect(square.adjusted(5, 5, -5, -5), QColor(200, 40, 40));
        layer.finish(0.7);
        return image;
    };
    QImage keep;
    const QRectF small(80, 80, 40, 40);
    const QRectF large(30, 30, 120, 90);
    for (const auto& [square, blur] : {std::pair{small, 6.0}, std::pair{small, 6.0}, std::pair{large, 3.0},
                                       std::pair{small, 6.0}, std::pair{large, 0.0}}) {
        const QImage kept = draw(&keep, square, blur);
        EXPECT_EQ(kept, draw(nullptr, square, blur)) << square.width() << " " << blur;
        EXPECT_FALSE(keep.isNull());
    }
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int c = 0; c < 32; c += 8) {
                worst = std::max(worst, std::abs(static_cast<int>((pa[x] >> c) & 0xff) -
                                                 static_cast<int>((pb[x] >> c) & 0xff)));
            }
        }
    }
    return worst;
}

// A layer written scaled onto clear pixels is Qt's smooth drawImage at the opacity, to within a level:
// every whole scale, layers of every alpha with clear bands, lone pixels at the edges (which repeat
// beyond them), placed over every side of the target, widths not in fours.
TEST(XrayLayerTest, ScaledOntoClearIsQtsSmoothComposite) {
    enum class Content { noise, banded, corners };
    for (const Content content : {Content::noise, Content::banded, Content::corners}) {
        for (int scale = 1; scale <= 6; ++scale) {
            for (const auto& [at, opacity] : {std::pair{QPoint(0, 0), 0.34}, std::pair{QPoint(-5, 3), 0.1},
                                              std::pair{QPoint(7, -4), 1.0}, std::pair{QPoint(9, 6), 0.5}}) {
                const int w = 13 + (3 * scale);
                const int h = 9 + scale;
                QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
                layer.fill(Qt::transparent);
                unsigned seed = 12345U * static_cast<unsigned>(scale);
                auto next = [&seed] { return (seed = (seed * 1103515245U) + 12345U) >> 16; };
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                        if ((content == Content::banded && (x % 7 < 3 || y == h / 2)) ||
                            (content == Content::corners && !corner)) {
                            continue;
                        }
                        const int a = static_cast<int>(next() % 256);
                        const int r = static_cast<int>(next() % (a + 1));
                        const int g = static_cast<int>(next() % (a + 1));
                        layer.setPixel(x, y, qRgba(r, g, a, a));
                    }
                }
                // A target a little smaller than the scaled layer, so it is clipped on some sides.
                QImage byQt((w * scale) - 4, (h * scale) - 2, QImage::Format_ARGB32_Premultiplied);
                byQt.fill(Qt::transparent);
                QImage ours = byQt.copy();
                {
                    QPainter p(&byQt);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    p.setOpacity(opacity);
                    p.drawImage(QRectF(at, QSizeF(w * scale, h * scale)), layer);
                }
                GlowLayer::scaleOntoClear(layer, ours, at, scale, opacity, layer.rect());
                EXPECT_LE(largestDifference(byQt, ours), 1)
                    << static_cast<int>(content) << " scale " << scale << " at " << at.x() << "," << at.y();
            }
        }
    }
}

// Only where the layer may not be clear is worked out: given that, the pixels are those of the whole
// layer. And a blurred layer over a clear target comes out the same through the painter either way.
TEST(XrayLayerTest, ALayerOntoClearPixelsAsBlended) {
    QImage layer(40, 30, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const QRect painted(11, 7, 9, 12);
    for (int y = painted.top(); y <= painted.bottom(); ++y) {
        for (int x = painted.left(); x <= painted.right(); ++x) {
            layer.setPixel(x, y, qRgba(x * 5, y * 3, 200, 220));
        }
    }
    QImage whole(100, 80, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QImage part = whole.copy();
    GlowLayer::scaleOntoClear(layer, whole, QPoint(3, 2), 2, 0.34, layer.rect());
    GlowLayer::scaleOntoClear(layer, part, QPoint(3, 2), 2, 0.34, painted);
    EXPECT_EQ(whole, part);

    // Blurred and written, or unblurred and drawn in the target's pixels (at full opacity, as finish()
    // says), at one and two device pixels a point, under a painter that moves and scales.
    auto draw = [](bool ontoClear, double dpr, double blur) {
        QImage image(static_cast<int>(160 * dpr), static_cast<int>(120 * dpr),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.translate(3.5, 1.25);
        p.scale(0.9, 0.9);
        const QRectF square(40, 30, 60, 40);
        GlowLayer layer(p, square, blur, GlowLayer::stillBlurPerSample, nullptr, ontoClear);
        layer.painter().setRenderHint(QPainter::Antialiasing, true);
        layer.painter().drawEllipse(square);
        layer.painter().fillRect(square.adjusted(10, 10, -10, -10), QColor(90, 200, 255));
        EXPECT_EQ(layer.inTarget(), ontoClear && blur == 0) << dpr;
        layer.finish(blur > 0 ? 0.34 : 1);
        return image;
    };
    for (const double dpr : {1.0, 2.0}) {
        for (const double blur : {9.0, 0.0}) {
            const QImage blended = draw(false, dpr, blur);
            EXPECT_GT(qAlpha(blended.pixel((QPointF(70, 50) * dpr).toPoint())), 50);
            EXPECT_LE(largestDifference(blended, draw(true, dpr, blur)), 1) << dpr << ", blur " << blur;
        }
    }
}

// Written whole, the layer needs no clear target: every pixel the scaled layer covers comes out as on a
// clear target (zeros where nothing painted is sampled, also with nothing painted or no opacity), and the
// pixels beyond it are left as they were. Every scale, the layer over each side of the target.
TEST(XrayLayerTest, ALayerWrittenWholeOverStalePixelsIsAsOntoClear) {
    QImage layer(21, 15, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const QRect ink(6, 4, 7, 6);
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x) {
            layer.setPixel(x, y, qRgba(x * 9, y * 11, 180, 200));
        }
    }
    struct Case {
        int scale;
        QPoint at;
        QRect painted;
        double opacity;
    };
    const std::vector<Case> cases{
        {1, QPoint(5, 4), ink, 0.34},           {2, QPoint(5, 4), ink, 0.34},
        {2, QPoint(-9, -3), layer.rect(), 0.1}, {2, QPoint(30, 20), ink, 1.0},
        {3, QPoint(7, -6), ink, 0.34},          {4, QPoint(-20, 10), ink, 0.5},
        {5, QPoint(0, 0), ink, 0.34},           {6, QPoint(-40, -30), layer.rect(), 0.34},
        {2, QPoint(5, 4), QRect(), 0.34},       {3, QPoint(5, 4), ink, 0.0},
    };
    for (const Case& c : cases) {
        QImage clear(70, 50, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        GlowLayer::scaleOntoClear(layer, clear, c.at, c.scale, c.opacity, c.painted);
        QImage stale(clear.size(), QImage::Format_ARGB32_Premultiplied);
        stale.fill(0x80402010);
        GlowLayer::scaleOntoClear(layer, stale, c.at, c.scale, c.opacity, c.painted, true);
        const QRect covered =
            QRect(c.at, QSize(layer.width() * c.scale, layer.height() * c.scale)) & stale.rect();
        for (int y = 0; y < stale.height(); ++y) {
            for (int x = 0; x < stale.width(); ++x) {
                const QRgb want = covered.contains(x, y) ? clear.pixel(x, y) : 0x80402010;
                ASSERT_EQ(stale.pixel(x, y), want) << "scale " << c.scale << " at " << c.at.x() << ","
                                                   << c.at.y() << " pixel " << x << "," << y;
            }
        }
    }
}

// One output pixel of a layer scaled up `scale` times and smoothed as Qt's raster engine smooths it
// (16.16 fixed point, moved back by a 65536th; rows weighed, then columns, each truncated to 8 bits; edge
// pixels repeated), times the opacity in 255ths: worked pixel by pixel, with nothing skipped.
QRgb smoothedPixel(const QImage& layer, int x, int y, int scale, uint alpha) {
    auto tap = [scale](int outputPixel) {
        if (scale == 1) {
            return std::pair{outputPixel, 0};
        }
        const int place = ((2 * (outputPixel % scale) + 1) * 65536 / (2 * scale)) - 32768 - 1;
        const int source = (outputPixel / scale) - (place < 0 ? 1 : 0);
        return std::pair{source, ((place + 65536) & 0xffff) >> 8};
    };
    // Plain names: a lambda below uses them, and older compilers cannot capture structured bindings.
    const std::pair<int, int> down = tap(y);
    const std::pair<int, int> across = tap(x);
    const int row = down.first;
    const int wy = down.second;
    const int column = across.first;
    const int wx = across.second;
    auto channel = [&](int c, int col) {
        const int cx = std::clamp(col, 0, layer.width() - 1);
        const uint a = (layer.pixel(cx, std::clamp(row, 0, layer.height() - 1)) >> (8 * c)) & 0xff;
        const uint b = (layer.pixel(cx, std::clamp(row + 1, 0, layer.height() - 1)) >> (8 * c)) & 0xff;
        return ((a * (256 - wy)) + (b * wy)) >> 8;
    };
    QRgb out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint t = (((channel(c, column) * (256 - wx)) + (channel(c, column + 1) * wx)) >> 8) * alpha;
        out |= ((t + (t >> 8) + 0x80) >> 8) << (8 * c);
    }
    return out;
}

// A glow's layer is mostly clear between its dashes, and only the pixels near what is not clear are
// worked: every output pixel is still the smoothing of the whole layer, next to lone pixels on either side
// of a block's edge, on the layer's edges, between inked stretches with clear gaps of one pixel to many,
// in the first and last rows; at every scale, over a clear target and written whole over a stale one.
TEST(XrayLayerTest, ASparseLayerScaledIsEveryPixelSmoothed) {
    const int w = 61; // not in fours
    const int h = 13;
    struct Layout {
        const char* name;
        std::vector<QRect> ink;
    };
    const std::vector<Layout> layouts{
        {"lone pixels by block edges", {QRect(3, 2, 1, 1), QRect(8, 5, 1, 1), QRect(23, 8, 1, 1)}},
        {"the layer's edges", {QRect(0, 0, 1, 1), QRect(w - 1, h - 1, 1, 1), QRect(0, h - 1, 2, 1)}},
        {"gaps of 1 to 30 pixels",
         {QRect(1, 4, 5, 3), QRect(7, 4, 3, 3), QRect(14, 4, 2, 3), QRect(25, 4, 4, 3), QRect(59, 4, 2, 3)}},
        {"rows apart", {QRect(10, 0, 30, 1), QRect(30, 6, 1, 1), QRect(5, 12, 50, 1)}},
        {"clear", {}},
    };
    for (const Layout& layout : layouts) {
        QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QRect painted;
        for (const QRect& r : layout.ink) {
            painted |= r;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    const int a = 120 + ((x * 7 + y * 13) % 136);
                    layer.setPixel(x, y, qRgba(a * x / w, a * y / h, a / 2, a));
                }
            }
        }
        for (int scale = 1; scale <= 6; ++scale) {
            for (const QPoint at : {QPoint(0, 0), QPoint(-7, 3), QPoint(5, -2)}) {
                const double opacity = 0.34;
                const uint alpha = (255U * 87U) >> 8; // 0.34 in 256ths, as the engine keeps it
                QImage clear((w * scale) - 3, (h * scale) + 4, QImage::Format_ARGB32_Premultiplied);
                clear.fill(Qt::transparent);
                QImage stale(clear.size(), QImage::Format_ARGB32_Premultiplied);
                stale.fill(0x80402010);
                GlowLayer::scaleOntoClear(layer, clear, at, scale, opacity, painted);
                GlowLayer::scaleOntoClear(layer, stale, at, scale, opacity, painted, true);
                const QRect covered = QRect(at, QSize(w * scale, h * scale)) & stale.rect();
                for (int y = 0; y < clear.height(); ++y) {
                    for (int x = 0; x < clear.width(); ++x) {
                        const QRgb want = covered.contains(x, y)
                                              ? smoothedPixel(layer, x - at.x(), y - at.y(), scale, alpha)
                                              : 0;
                        ASSERT_EQ(clear.pixel(x, y), want)
                            << layout.name << " scale " << scale << " at " << at.x() << "," << at.y()
                            << " pixel " << x << "," << y;
                        ASSERT_EQ(stale.pixel(x, y), covered.contains(x, y) ? want : 0x80402010)
                            << layout.name << " written whole, scale " << scale << " pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Stale pixels are cleared but for what the caller keeps, however that lies over them, and only once.
TEST(XrayLayerTest, StalePixelsClearButWhatIsKept) {
    const QRect staleRect(4, 3, 20, 14);
    const std::vector<QRect> keeps{QRect(),
                                   QRect(8, 6, 5, 4),
                                   QRect(0, 0, 10, 8),
                                   QRect(20, 12, 9, 9),
                                   QRect(4, 3, 20, 14),
                                   QRect(30, 22, 2, 2),
                                   QRect(10, 0, 3, 30)};
    for (const QRect& keep : keeps) {
        QImage image(32, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xff336699);
        StalePixels stale{&image, staleRect};
        stale.clearBut(keep);
        EXPECT_FALSE(stale.pending());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool cleared = staleRect.contains(x, y) && !keep.contains(x, y);
                ASSERT_EQ(image.pixel(x, y), cleared ? 0U : 0xff336699U) << keep.x() << " " << x << "," << y;
            }
        }
        image.fill(0xff336699);
        stale.clearBut(); // nothing stale any more
        EXPECT_EQ(image.pixel(10, 10), 0xff336699U);
    }
}

// Each pass is a plain average over its box, zero outside: worked out here the slow way, pixel by pixel,
// on several channels, on images narrower and shorter than the box, and on a square one; one channel also
// on rows that are not a multiple of four (worked four rows at a time, the rest one by one).
TEST(BlurTest, MatchesBoxAveragesWorkedOutOneByOne) {
    struct Case {
        int width, height, channels;
        double sigma;
    };
    for (const Case c : {Case{13, 9, 4, 2.0}, Case{5, 17, 3, 4.0}, Case{21, 3, 1, 6.0}, Case{8, 8, 2, 1.2},
                         Case{19, 11, 1, 3.0}}) {
        std::vector<float> px(static_cast<std::size_t>(c.width * c.height * c.channels));
        for (std::size_t i = 0; i < px.size(); ++i) {
            px[i] = static_cast<float>((i * 37) % 101);
        }
        std::vector<double> expected(px.begin(), px.end());
        auto index = [&](int x, int y, int ch) {
            return (((std::size_t(y) * std::size_t(c.width)) + std::size_t(x)) * std::size_t(c.channels)) +
                   std::size_t(ch);
        };
        auto pass = [&](int box, bool alongRows) {
            std::vector<double> out(expected.size(), 0);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    for (int ch = 0; ch < c.channels; ++ch) {
                        double sum = 0;
                        for (int d = -box / 2; d <= box / 2; ++d) {
                            const int sx = alongRows ? x + d : x;
                            const int sy = alongRows ? y : y + d;
                            if (sx >= 0 && sx < c.width && sy >= 0 && sy < c.height) {
                                sum += expected[index(sx, sy, ch)];
                            }
                        }
                        out[index(x, y, ch)] = sum / box;
                    }
                }
            }
            expected = out;
        };
        for (int box : Blur::boxWidths(c.sigma)) {
            pass(box, true);
            pass(box, false);
        }
        Blur::blur(px, c.width, c.height, c.channels, c.sigma);
        for (std::size_t i = 0; i < px.size(); ++i) {
            ASSERT_NEAR(px[i], expected[i], 1e-3) << c.width << "x" << c.height << " at " << i;
        }
    }
}

// A glow's buffer is mostly clear: its margins, and rows and columns between the dashes. Those are left
// alone, which must give the very floats of summing the whole buffer: worked out here with the same running
// sums in the same order, over every row and column, and compared bit for bit.
TEST(BlurTest, ClearRowsAndColumnsLeftAloneGiveTheSameFloats) {
    struct Case {
        int width, height, channels;
        double sigma;
    };
    for (const Case c :
         {Case{61, 47, 1, 2.6}, Case{40, 33, 4, 1.7}, Case{23, 29, 1, 5.0}, Case{30, 18, 3, 2.2}}) {
        const auto w = static_cast<std::size_t>(c.width);
        const auto h = static_cast<std::size_t>(c.height);
        const auto ch = static_cast<std::size_t>(c.channels);
        std::vector<float> px(w * h * ch, 0.0F);
        // Two blocks of content with clear rows and columns between and around them, one touching the
        // right edge, values with fractions (as a pass leaves them).
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const bool first = y >= 9 && y < 15 && x >= 7 && x < 12;
                const bool second = y >= h - 8 && y < h - 3 && x >= w - 6;
                for (std::size_t k = 0; k < ch; ++k) {
                    if (first || second) {
                        px[((y * w + x) * ch) + k] =
                            static_cast<float>(((x * 31) + (y * 17) + k) % 255) / 3.0F;
                    }
                }
            }
        }
        std::vector<float> expected = px;
        std::vector<float> line;
        for (const int box : Blur::boxWidths(c.sigma)) {
            const auto half = static_cast<std::size_t>(box / 2);
            const float scale = 1.0F / static_cast<float>(box);
            // One running sum along `n` values `stride` apart from `at`.
            auto pass = [&](std::size_t at, std::size_t n, std::size_t stride) {
                line.assign(n, 0.0F);
                float sum = 0;
                for (std::size_t i = 0; i <= std::min(half, n - 1); ++i) {
                    sum += expected[at + (i * stride)];
                }
                for (std::size_t i = 0; i < n; ++i) {
                    line[i] = sum * scale;
                    if (i + half + 1 < n) {
                        sum += expected[at + ((i + half + 1) * stride)];
                    }
                    if (i >= half) {
                        sum -= expected[at + ((i - half) * stride)];
                    }
                }
                for (std::size_t i = 0; i < n; ++i) {
                    expected[at + (i * stride)] = line[i];
                }
            };
            for (std::size_t y = 0; y < h; ++y) {
                for (std::size_t k = 0; k < ch; ++k) {
                    pass((y * w * ch) + k, w, ch);
                }
            }
            for (std::size_t x = 0; x < w * ch; ++x) {
                pass(x, h, w * ch);
            }
        }
        Blur::blur(px, c.width, c.height, c.channels, c.sigma);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.channels << " channels");
        EXPECT_GT(*std::max_element(px.begin(), px.end()), 1.0F);
        for (std::size_t i = 0; i < px.size(); ++i) {
            ASSERT_EQ(px[i], expected[i]) << "at " << i;
        }
    }
}

// A still picture's blur does not leave its thread holding a large picture's scratch for its life; a layer
// drawn many times a second (its buffer kept) keeps it, and so does a small still. Each case runs on a
// thread of its own, whose scratch starts empty; the pixels come out the same either way.
TEST(BlurTest, AStillBlurLetsGoOfLargeScratch) {
    struct Case {
        int side;
        Blur::Scratch scratch;
        bool kept;
    };
    const Case cases[] = {
        {400, Blur::Scratch::letGo, false},
        {400, Blur::Scratch::keep, true},
        {20, Blur::Scratch::letGo, true},
    };
    auto blurred = [](int side, Blur::Scratch scratch, std::size_t* held) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(side / 4, side / 4, side / 2, side / 2, QColor(200, 40, 40));
        std::thread([&] {
            Blur::blur(image, 4, scratch);
            *held = Blur::scratchBytesOfThisThread();
        }).join();
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " pixels");
        std::size_t held = 0;
        std::size_t heldKept = 0;
        const QImage image = blurred(c.side, c.scratch, &held);
        EXPECT_EQ(held > 0, c.kept);
        EXPECT_EQ(image, blurred(c.side, Blur::Scratch::keep, &heldKept));
    }
    // A glow layer with a kept buffer keeps the scratch of its blur; one without lets it go.
    for (const bool keepBuffer : {true, false}) {
        std::size_t held = 0;
        std::thread([&] {
            QImage target(500, 500, QImage::Format_ARGB32_Premultiplied);
            target.fill(Qt::transparent);
            QImage buffer;
            QPainter p(&target);
            GlowLayer layer(p, QRectF(50, 50, 400, 400), 2, GlowLayer::stillBlurPerSample,
                            keepBuffer ? &buffer : nullptr);
            layer.painter().fillRect(QRectF(100, 100, 300, 300), Qt::white);
            layer.finish(1);
            held = Blur::scratchBytesOfThisThread();
        }).join();
        EXPECT_EQ(held > Blur::keptScratchBytes, keepBuffer) << keepBuffer;
    }
}
} // namespace
} // namespace norlo
