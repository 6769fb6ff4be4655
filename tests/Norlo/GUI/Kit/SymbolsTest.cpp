/*
 * Checks that each symbol name the screens use finds its own readable drawing, that unknown names
 * fall back to the placeholder, and that drawing keeps to its box and colour. Most checks render a
 * symbol onto a transparent image through drawn() and then read the pixels back, so alpha alone
 * tells where the ink is. The last test saves a sheet of the whole table as an artefact to be
 * judged by eye.
 */
#include <algorithm>
#include <set>
#include <string>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/Artefacts.h"

using namespace norlo;

namespace {

// Every symbol name the screens draw.
const char* const usedNames[] = {
    "arrow.clockwise",
    "battery.75percent",
    "bolt",
    "bolt.fill",
    "chart.xyaxis.line",
    "checkmark",
    "chevron.down",
    "chevron.left",
    "chevron.right",
    "circle.lefthalf.filled",
    "cpu",
    "cpu.fill",
    "fan",
    "gearshape",
    "hand.raised",
    "hourglass",
    "internaldrive",
    "link",
    "link.badge.plus",
    "lock.open",
    "macbook",
    "magnifyingglass",
    "memorychip",
    "minus",
    "pencil",
    "plus",
    "power",
    "sidebar.left",
    "slider.horizontal.3",
    "thermometer.medium",
    "trash",
    "wind",
    "xmark",
};

// Counts each pixel with any alpha at all, so the faint ones on smoothed edges count as ink too.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

// The image starts transparent because inkedPixels takes anything else for ink.
QImage drawn(std::string_view name, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::draw(painter, name, QRectF(0, 0, side, side), Qt::black);
    return image;
}

TEST(SymbolsTest, EveryUsedNameHasItsOwnDrawingInsideTheUnitBox) {
    std::set<std::string> seen;
    for (const char* name : usedNames) {
        ASSERT_TRUE(Symbols::has(name)) << name;
        QPainterPath path = Symbols::path(name);
        QRectF bounds = path.boundingRect();
        // The path is in unit coordinates, 0 to 1 on both axes, with 0.01 of slack on each side.
        EXPECT_GE(bounds.left(), -0.01) << name;
        EXPECT_GE(bounds.top(), -0.01) << name;
        EXPECT_LE(bounds.right(), 1.01) << name;
        EXPECT_LE(bounds.bottom(), 1.01) << name;
        // Only the longer side has to pass 0.6, so a long flat shape is allowed.
        EXPECT_GT(std::max(bounds.width(), bounds.height()), 0.6) << name << " is too small to read";
        EXPECT_NE(path, Symbols::placeholder()) << name;

        // Drawn, it covers a fair share of its box and differs from every other symbol.
        QImage image = drawn(name, 48);
        int ink = inkedPixels(image);
        // Of the 2304 pixels more than 115 and fewer than 1728 must be inked, which catches both a
        // nearly empty drawing and a filled block.
        EXPECT_GT(ink, 48 * 48 / 20) << name;
        EXPECT_LT(ink, 48 * 48 * 3 / 4) << name;
        // The raw pixels serve as the key. At 4 bytes a pixel the rows need no padding, so the
        // bytes hold nothing but the drawing, and insert reports false when an equal one is
        // already in the set.
        std::string bytes(reinterpret_cast<const char*>(image.constBits()), std::size_t(image.sizeInBytes()));
        EXPECT_TRUE(seen.insert(bytes).second) << name << " looks like another symbol";
    }
    // A symbol added to the table has to be added to usedNames as well, or this count fails.
    EXPECT_EQ(Symbols::names().size(), std::size(usedNames) + 1)
        << "the table holds the used names and chevron.up";
}

TEST(SymbolsTest, UnknownNamesDrawThePlaceholder) {
    // Lookup takes the exact name only: no empty name, no longer variant, no other case.
    for (const char* name : {"", "gearshape.2", "FAN", "no.such.symbol"}) {
        EXPECT_FALSE(Symbols::has(name)) << name;
        EXPECT_EQ(Symbols::path(name), Symbols::placeholder()) << name;
        EXPECT_GT(inkedPixels(drawn(name, 32)), 0) << name;
    }
}

TEST(SymbolsTest, DrawingFitsTheBoxAndTakesTheInk) {
    // A wide box: the symbol stays square and centred, nothing outside the middle square.
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished before the pixels are read.
        QPainter painter(&image);
        Symbols::draw(painter, "xmark", QRectF(0, 0, 120, 40), QColor(200, 10, 20));
    }
    for (int y = 0; y < 40; ++y) {
        // In a box of 120 × 40 the centred square covers x from 40 to 80, so columns 10 and 110
        // must stay empty.
        EXPECT_EQ(qAlpha(image.pixel(10, y)), 0);
        EXPECT_EQ(qAlpha(image.pixel(110, y)), 0);
    }
    // The middle of the cross. At full alpha the premultiplied colour equals the ink, and red and
    // blue differ, so swapped channels would show.
    QRgb centre = image.pixel(60, 20);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_EQ(qRed(centre), 200);
    EXPECT_EQ(qBlue(centre), 20);

    // Large sizes stay solid: the cross's middle is filled at 512 pixels as at 16.
    EXPECT_EQ(qAlpha(drawn("xmark", 512).pixel(256, 256)), 255);
    EXPECT_EQ(qAlpha(drawn("xmark", 16).pixel(8, 8)), 255);
}

// A sheet of every symbol at three sizes in both schemes' text colour, for people to look at.
TEST(SymbolsTest, WritesTheSymbolSheet) {
    std::vector<std::string_view> names = Symbols::names();
    // A name outside the table puts the placeholder on the sheet too.
    names.push_back("unknown.name");
    const int rowHeight = 44;
    const qreal scale = 2;
    // The image has twice the pixels in each direction. With the device pixel ratio set to match,
    // all painting below is in logical units, 760 wide.
    QImage sheet(QSize(760, int(names.size()) * rowHeight + 20) * scale, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(scale);
    sheet.fill(Theme::dark().canvas);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(380, 0, 380, sheet.height()), Theme::light().canvas);
    int y = 10;
    for (std::string_view name : names) {
        for (int half = 0; half < 2; ++half) {
            const Theme& theme = half == 0 ? Theme::dark() : Theme::light();
            qreal x = 10 + half * 380;
            // The three sizes share one centre line at y + 18: 12 + 6, 6 + 12 and 0 + 18.
            Symbols::draw(painter, name, QRectF(x, y + 12, 12, 12), theme.textPrimary);
            Symbols::draw(painter, name, QRectF(x + 24, y + 6, 24, 24), theme.textPrimary);
            Symbols::draw(painter, name, QRectF(x + 60, y, 36, 36), theme.accent);
            painter.setPen(theme.textSecondary);
            painter.setFont(Fonts::mono(12));
            // A string_view need not end in a null character, so the length is passed along.
            painter.drawText(QPointF(x + 110, y + 23),
                             QString::fromUtf8(name.data(), qsizetype(name.size())));
        }
        y += rowHeight;
    }
    // Painting has to end before the sheet is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString(test::artefactPath("symbols.png").string())));
}

} // namespace
