// A lane's shading kept along its stroke: the kept pixels are the shading's own at the same places, a
// coverage is held only when every covered pixel is kept, and dashes blended from the strip come out as
// from the whole shading image.
#include "Norlo/GUI/Xray/XrayShadeStrip.h"

#include <functional>
#include <string>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace norlo {
namespace {

// A shading whose every pixel differs from its neighbours, so that a pixel read from the wrong place shows.
QImage busyShade(QSize size) {
    QImage shade(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            shade.setPixel(x, y,
                           qPremultiply(qRgba((37 * x) + (11 * y), (5 * x) + (91 * y), x ^ y,
                                              255 - ((x + (3 * y)) % 64))));
        }
    }
    return shade;
}

QImage drawn(QSize size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, QImage::Format_Alpha8);
    image.fill(0);
    QPainter q(&image);
    q.setRenderHint(QPainter::Antialiasing, true);
    draw(q);
    return image;
}

QPainterPath curve() {
    QPainterPath path(QPointF(4, 30));
    path.cubicTo(QPointF(30, -10), QPointF(50, 70), QPointF(76, 12));
    return path;
}

struct Reach {
    std::string name;
    QImage image;
    QPoint at;
};

std::vector<Reach> reaches() {
    const QSize size(80, 48);
    auto stroke = [](double width) {
        return [width](QPainter& q) {
            q.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            q.drawPath(curve());
        };
    };
    return {
        {"a curve", drawn(size, stroke(6)), QPoint(10, 6)},
        {"past the top left", drawn(size, stroke(6)), QPoint(-20, -9)},
        {"past the bottom right", drawn(size, stroke(9)), QPoint(70, 40)},
        // Two pieces in a row: the row keeps what lies between them too.
        {"a ring",
         drawn(size,
               [](QPainter& q) {
                   q.setPen(QPen(Qt::white, 3));
                   q.drawEllipse(QRectF(20, 8, 36, 30));
               }),
         QPoint(5, 5)},
        // A clear row between covered ones keeps nothing.
        {"two bars",
         drawn(size,
               [](QPainter& q) {
                   q.fillRect(QRect(10, 4, 30, 5), Qt::white);
                   q.fillRect(QRect(30, 12, 30, 5), Qt::white);
               }),
         QPoint(0, 0)},
    };
}

TEST(XrayShadeStripTest, KeepsTheShadingsOwnPixelsAlongTheReach) {
    const QImage shade = busyShade(QSize(120, 80));
    const int margin = 2;
    for (const Reach& r : reaches()) {
        SCOPED_TRACE(r.name);
        const XrayShadeStrip strip(shade, r.image, r.at, margin);
        ASSERT_FALSE(strip.isEmpty());
        const XrayCoverage::ShadeRows rows = strip.rows();
        int kept = 0;
        for (int y = 0; y < shade.height(); ++y) {
            const int ry = y - r.at.y();
            if (ry < 0 || ry >= r.image.height()) {
                continue;
            }
            const auto [first, last] =
                XrayCoverage::coveredColumns(r.image.constScanLine(ry), r.image.width());
            if (first >= last) {
                continue;
            }
            for (int x = std::max(0, r.at.x() + first - margin);
                 x < std::min(shade.width(), r.at.x() + last + margin); ++x) {
                ASSERT_EQ(rows.pixels[rows.rows[y - rows.top] + x], shade.pixel(x, y)) << x << ", " << y;
                ++kept;
            }
        }
        EXPECT_GT(kept, 0);
        // Far fewer bytes than the shading's.
        EXPECT_LT(strip.bytes(), static_cast<std::size_t>(shade.sizeInBytes()));
    }
}

TEST(XrayShadeStripTest, HoldsACoverageOnlyWhenEveryCoveredPixelIsKept) {
    const QImage shade = busyShade(QSize(60, 40));
    // Rows 10–14 covered at columns 20–29; kept with a margin of one: columns 19–30.
    QImage reach(40, 30, QImage::Format_Alpha8);
    reach.fill(0);
    for (int y = 10; y < 15; ++y) {
        std::fill_n(reach.scanLine(y) + 20, 10, uchar{200});
    }
    const XrayShadeStrip strip(shade, reach, QPoint(0, 0), 1);
    // A coverage of one row, `width` pixels, its first covered pixel at `at`.
    struct Case {
        const char* name;
        QPoint at;
        int width;
        bool held;
    };
    const std::vector<Case> cases{
        {"inside", {22, 11}, 5, true},
        {"the whole kept row", {19, 12}, 12, true},
        {"one past the right", {20, 12}, 12, false},
        {"one before the left", {18, 12}, 4, false},
        {"the first row", {20, 10}, 3, true},
        {"the last row", {20, 14}, 3, true},
        {"the row above", {20, 9}, 3, false},
        {"the row below", {20, 15}, 3, false},
        {"far away", {50, 35}, 2, false},
    };
    for (const Case& c : cases) {
        std::vector<uchar> cover(static_cast<std::size_t>(c.width), 90);
        const XrayCoverage::View one{cover.data(), c.width, 1, c.width};
        EXPECT_EQ(strip.holds(one, c.at), c.held) << c.name;
    }
    // Clear pixels anywhere do not count: a coverage whose covered pixel is inside, its clear rows and
    // columns outside.
    std::vector<uchar> sparse(static_cast<std::size_t>(8 * 8), 0);
    sparse[(4 * 8) + 3] = 255;
    EXPECT_TRUE(strip.holds(XrayCoverage::View{sparse.data(), 8, 8, 8}, QPoint(20, 8)));
    EXPECT_FALSE(strip.holds(XrayCoverage::View{sparse.data(), 8, 8, 8}, QPoint(14, 8)));
}

// Dashes of a stroke, packed as the stored pictures keep them, blend from the stroke's strip as they blend
// from the whole shading, over a target with something under them.
TEST(XrayShadeStripTest, DashesBlendFromTheStripAsFromTheWholeShading) {
    const QSize size(120, 80);
    const QImage shade = busyShade(size);
    const QPoint origin(13, 9);
    for (const double width : {1.5, 4.0, 7.3}) {
        SCOPED_TRACE(width);
        // The stroke solid and a pixel wider each side, as the lanes' strips are made.
        const QImage reach = drawn(QSize(90, 60), [&](QPainter& q) {
            q.setPen(QPen(Qt::white, width + 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            q.drawPath(curve());
        });
        const XrayShadeStrip strip(shade, reach, origin, 1);
        for (double offset = 0; offset < 12; offset += 1.75) {
            const QImage dashes = drawn(QSize(90, 60), [&](QPainter& q) {
                QPen pen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
                pen.setDashPattern({5 / width, 7 / width});
                pen.setDashOffset(offset / width);
                q.setPen(pen);
                q.drawPath(curve());
            });
            std::vector<uchar> spans;
            std::vector<quint16> wideSpans;
            std::vector<uchar> packed;
            for (int y = 0; y < dashes.height(); ++y) {
                const auto [from, to] = XrayCoverage::coveredColumns(dashes.constScanLine(y), dashes.width());
                wideSpans.push_back(static_cast<quint16>(from));
                wideSpans.push_back(static_cast<quint16>(to));
                packed.insert(packed.end(), dashes.constScanLine(y) + from, dashes.constScanLine(y) + to);
            }
            const XrayCoverage::View view{packed.data(), dashes.width(),  dashes.height(), 0,
                                          nullptr,       wideSpans.data()};
            ASSERT_TRUE(strip.holds(view, origin)) << offset;
            QImage under(size, QImage::Format_ARGB32_Premultiplied);
            under.fill(qPremultiply(qRgba(30, 60, 90, 140)));
            QImage fromStrip = under.copy();
            QImage fromWhole = under.copy();
            XrayCoverage::blend(fromStrip, view, origin, strip.rows());
            XrayCoverage::blend(fromWhole, view, origin, &shade, 0);
            EXPECT_EQ(fromStrip, fromWhole) << offset;
            EXPECT_NE(fromStrip, under);
        }
    }
}

} // namespace
} // namespace norlo
