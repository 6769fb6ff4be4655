#include "Norlo/GUI/Kit/Blur.h"

#include <cmath>
#include <numeric>
#include <utility>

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

} // namespace
} // namespace norlo
