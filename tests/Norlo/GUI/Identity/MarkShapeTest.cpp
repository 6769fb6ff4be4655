/*
 * Checks the geometry of the mark's shapes and the layout of the wordmark. Outlines are tested
 * through bounding rectangles and by asking whether chosen points lie inside the path, while the
 * coloured mark and the wordmark's dot are painted into an image and read back pixel by pixel. The
 * expected numbers follow from proportions of a 1024-unit canvas, of the shorter side of a frame
 * or of the type size.
 */
#include <cmath>
#include <numbers>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Identity/Wordmark.h"

using namespace norlo;

namespace {

// Qt's y axis points down, so positive degrees turn clockwise on screen: 45 is to the lower right
// and -45 to the upper right.
QPointF onCircle(QPointF centre, double radius, double degrees) {
    double a = degrees * std::numbers::pi / 180;
    return {centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a)};
}

TEST(MarkShapeTest, BladeMarkStretchesToItsRectangle) {
    QRectF canvas = MarkShape{}.path(QRectF(0, 0, 1024, 1024)).boundingRect();
    QRectF squeezed = MarkShape{}.path(QRectF(40, 10, 200, 100)).boundingRect();
    // Each axis scales on its own: x is multiplied by 200/1024 and y by 100/1024 before the
    // rectangle's corner is added, so the canvas centre (512, 512) lands on (140, 60).
    EXPECT_NEAR(squeezed.left(), 40 + canvas.left() * 200 / 1024, 0.01);
    EXPECT_NEAR(squeezed.top(), 10 + canvas.top() * 100 / 1024, 0.01);
    EXPECT_NEAR(squeezed.width(), canvas.width() * 200 / 1024, 0.01);
    EXPECT_NEAR(squeezed.height(), canvas.height() * 100 / 1024, 0.01);
    // Two-fold symmetric about the centre, which the blades touch.
    EXPECT_NEAR(canvas.center().x(), 512, 0.5);
    EXPECT_NEAR(canvas.center().y(), 512, 0.5);
    QPainterPath mark = MarkShape{}.path(QRectF(0, 0, 1024, 1024));
    EXPECT_TRUE(mark.contains(QPointF(512, 512)));
    // Turned by -45 degrees: the leading blade's far tip, (892, 512) before turning, now up and to the right.
    QPointF tip = onCircle({512, 512}, 370, -45);
    // The tip works out at about (773.6, 250.4), since 370 times the cosine of 45 degrees is about
    // 261.6.
    EXPECT_TRUE(mark.contains(tip));
    // The mirrored point at the lower right must be empty; a mark turned the other way would fill
    // it.
    EXPECT_FALSE(mark.contains(onCircle({512, 512}, 370, 45)));
}

TEST(MarkShapeTest, AHeavierWeightWidensTheBandsAroundTheSameBlades) {
    const QRectF canvas(0, 0, 1024, 1024);
    const QRectF standard = MarkShape{}.path(canvas).boundingRect();
    const QRectF heavy = MarkShape{70}.path(canvas).boundingRect();
    const QRectF light = MarkShape{10}.path(canvas).boundingRect();
    // The margins are in canvas units, and they place the default weight's width between those of
    // weights 10 and 70.
    EXPECT_GT(heavy.width(), standard.width() + 20);
    EXPECT_LT(light.width(), standard.width() - 10);
    EXPECT_EQ(MarkShape{}.path(canvas), MarkShape{}.path(canvas)) << "drawn again, the same outline";
}

TEST(MarkShapeTest, RingAndDotAreSizedByTheShorterSide) {
    QRectF wide(0, 0, 200, 100);
    QRectF dot = DotMarkShape{}.path(wide).boundingRect();
    // The dot is 0.56 of the shorter side, 100; sized by the longer side it would be 112 wide.
    EXPECT_NEAR(dot.width(), 56, 0.01);
    EXPECT_NEAR(dot.center().x(), 100, 0.01);
    EXPECT_NEAR(dot.center().y(), 50, 0.01);

    QPainterPath ring = RingMarkShape{}.path(wide);
    QRectF bounds = ring.boundingRect();
    // The limit is 99 in a frame 100 high, so the ring with its stroke stays inside the frame.
    EXPECT_LE(bounds.height(), 100 * (0.84 + 0.15) + 0.01);
    EXPECT_NEAR(bounds.center().x(), 100, 2);
    QPointF c(100, 50);
    EXPECT_TRUE(ring.contains(c)) << "the hub";
    // On the ring: inside both arcs (153 to 297 and 333 to 477 degrees), outside the two gaps.
    EXPECT_TRUE(ring.contains(onCircle(c, 42, 225)));
    // The second arc passes through 360 degrees, so 45 counts as 405 and lies between 333 and 477.
    EXPECT_TRUE(ring.contains(onCircle(c, 42, 45)));
    // The gaps run from 297 to 333 and from 117 to 153 degrees; 315 and 135 are their middles.
    EXPECT_FALSE(ring.contains(onCircle(c, 42, 315)));
    EXPECT_FALSE(ring.contains(onCircle(c, 42, 135)));
    // A spoke runs from the hub to the start of the second arc (333 degrees), none to the first (153).
    EXPECT_TRUE(ring.contains(onCircle(c, 25, 333)));
    EXPECT_FALSE(ring.contains(onCircle(c, 25, 153)));
}

TEST(MarkShapeTest, ColorMarkKeepsARoundHubInAStretchedFrame) {
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        ColorMark{}.paint(painter, QRectF(0, 0, 400, 200));
    }
    // Hub side 150/1024 of the shorter side (about 29 pixels): wheat 12 pixels from the centre both ways.
    double r = 150.0 / 1024 * 200 / 2;
    for (QPointF p : {QPointF(200 + r - 2, 100), QPointF(200, 100 + r - 2), QPointF(200, 100)}) {
        EXPECT_EQ(QColor(image.pixel(p.toPoint())), MarkColors::wheat()) << p.x() << "," << p.y();
    }
    // At x = 217 the probe is just past a round hub, but a hub stretched with the frame would have
    // a radius of about 29 pixels and still cover it.
    EXPECT_NE(QColor(image.pixel(int(200 + r + 3), 100)), MarkColors::wheat());
}

TEST(MarkShapeTest, WordmarkSplitsOnlyADottedSecondLetter) {
    struct Case {
        const char* name;
        std::optional<QString> head, tail;
        QString shown;
        std::optional<std::pair<QString, QString>> split;
    };
    // The split drops the dotted letter and keeps what stands on either side, so text must follow
    // it: "Ni" stays whole. Letters are counted with their combining marks, which makes the i
    // second in the accented name although it is the third code unit.
    const Case cases[] = {
        {"Latin name without a dotted i", {}, {}, "Norlo", std::nullopt},
        {"Latin i second", {}, {}, "Nirlo", std::pair<QString, QString>{"N", "rlo"}},
        {"Cyrillic i second",
         {},
         {},
         QString::fromUtf8("Н\u0456рло"),
         std::pair<QString, QString>{QString::fromUtf8("Н"), QString::fromUtf8("рло")}},
        {"two characters", {}, {}, "Ni", std::nullopt},
        {"one character", {}, {}, "i", std::nullopt},
        {"capital I is no dotted stem", {}, {}, "NIrlo", std::nullopt},
        {"a combining accent stays with its letter",
         {},
         {},
         QString::fromUtf8("E\u0301ix"),
         std::pair<QString, QString>{QString::fromUtf8("E\u0301"), "x"}},
        {"only head given is ignored", QString("X"), {}, "Norlo", std::nullopt},
        {"only tail given is ignored", {}, QString("Y"), "Nirlo", std::pair<QString, QString>{"N", "rlo"}},
        {"both given win", QString("N"), QString("rlo"), "Norlo", std::pair<QString, QString>{"N", "rlo"}},
    };
    for (const Case& c : cases) {
        // A given head and tail count only as a pair; otherwise the shown name alone decides.
        EXPECT_EQ(Wordmark::lockup(c.head, c.tail, c.shown), c.split) << c.name;
    }

    Wordmark cyrillic;
    cyrillic.name = QString::fromUtf8("Н\u0456рло");
    EXPECT_EQ(cyrillic.accessibleLabel(), QString::fromUtf8("Нiрло")) << "the spoken label uses the Latin i";
    Wordmark latin;
    latin.name = QStringLiteral("Norlo");
    // The label is empty when the name needs no replacement, and the spoken name then falls back
    // to the name itself.
    EXPECT_TRUE(latin.accessibleLabel().isEmpty());
    // Painted, neither has text of its own: each is spoken once, by its name.
    EXPECT_EQ(cyrillic.spokenName(), QString::fromUtf8("Нiрло"));
    EXPECT_EQ(latin.spokenName(), QStringLiteral("Norlo"));
}

TEST(MarkShapeTest, WordmarkDrawsTheDotAboveTheStem) {
    Wordmark mark;
    mark.name = QStringLiteral("Nirlo");
    mark.size = 40;
    mark.ink = Qt::white;
    mark.dot = MarkColors::wheat();
    QSizeF extent = mark.extent();
    // The 4 extra pixels and the (2, 2) origin leave a margin around the text, so edge pixels are
    // not cut off.
    QImage image(extent.toSize() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        mark.paint(painter, QPointF(2, 2));
    }
    int wheat = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor c(image.pixel(x, y));
            // White ink fails the blue limit and the black ground fails the red one, so what is
            // counted is the dot.
            wheat += (c.red() > 200 && c.blue() < 130 && c.green() > 150 && c.green() < 200) ? 1 : 0;
        }
    }
    // The dot is 0.2 × size across: about 50 pixels of wheat.
    EXPECT_GT(wheat, 25);
    EXPECT_LT(wheat, 80);
    // Its top sits 1.053 cap heights above the baseline.
    QRectF dot = mark.dotRect(10);
    // 0.2 times the size of 40 gives 8.
    EXPECT_NEAR(dot.height(), 8, 1e-9);
    EXPECT_LT(dot.top(), 0);
}

} // namespace
