/*
 * Checks how text is made to fit a width: by a smaller font, by cutting with an ellipsis, by both
 * in turn, and by wrapping onto a limited number of lines. Expected widths are measured with
 * textWidth in the font at hand instead of being written as numbers, so the tests hold whatever
 * font the machine supplies. Sizes are whole pixels, and a minimum scale sets the floor below
 * which no font shrinks.
 */
#include <algorithm>

#include <QFont>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/TextFit.h"

using namespace norlo;

namespace {

TEST(TextFitTest, FontShrinksToFitButNotBelowTheMinimumScale) {
    QFont base = Fonts::system(20, QFont::DemiBold);
    QString text = QStringLiteral("A rather long heading to fit");
    qreal natural = textWidth(text, base);
    // Makes sure the text has a real width, since the limits below are fractions of it.
    ASSERT_GT(natural, 100);

    EXPECT_EQ(fittedFont(base, text, natural + 1, 0.5).pixelSize(), 20) << "fits: unchanged";

    // Three quarters of the width can be met above the floor of 20 × 0.5 = 10 pixels, so here the
    // text must really fit, and the weight must survive the change of size.
    QFont shrunk = fittedFont(base, text, natural * 0.75, 0.5);
    EXPECT_LT(shrunk.pixelSize(), 20);
    EXPECT_GE(shrunk.pixelSize(), 10);
    EXPECT_LE(textWidth(text, shrunk), natural * 0.75);
    EXPECT_EQ(shrunk.weight(), QFont::DemiBold);

    EXPECT_EQ(fittedFont(base, text, natural * 0.1, 0.5).pixelSize(), 10) << "floored at half size";
    // Without any width the floor still holds; the size never drops to zero.
    EXPECT_EQ(fittedFont(base, text, 0, 0.5).pixelSize(), 10);
}

TEST(TextFitTest, ElisionKeepsTheEndsThatMatter) {
    QFont font = Fonts::system(13);
    QString name = QStringLiteral("Performance core cluster 2 temperature average");
    qreal room = textWidth(name, font) / 2;

    QString right = elidedRight(name, font, room);
    // Cutting at the right keeps the start of the text, cutting in the middle keeps both its start
    // and its end.
    EXPECT_TRUE(right.startsWith(QStringLiteral("Perf")));
    EXPECT_TRUE(right.endsWith(QChar(0x2026)));
    EXPECT_LE(textWidth(right, font), room);

    QString middle = elidedMiddle(name, font, room);
    EXPECT_TRUE(middle.startsWith(QStringLiteral("Perf")));
    EXPECT_TRUE(middle.endsWith(QStringLiteral("average")));
    EXPECT_TRUE(middle.contains(QChar(0x2026)));

    EXPECT_EQ(elidedMiddle(name, font, 10000), name);
    // A negative width, as a layout may work out when space runs short, gives empty text.
    EXPECT_TRUE(elidedRight(name, font, -5).isEmpty());
}

// Shrink first, cut only what the smallest size still cannot hold.
TEST(TextFitTest, ALineShrinksToItsMinimumScaleBeforeItIsCut) {
    const QFont base = Fonts::system(20);
    const QString text = QStringLiteral("Lüftergeschwindigkeit");
    const qreal natural = textWidth(text, base);
    // Asking for width 0 returns the font at its floor, 20 × 0.8 = 16 pixels, which gives the
    // narrowest width the whole text can take.
    const qreal atFloor = textWidth(text, fittedFont(base, text, 0, 0.8));
    // The cases need a gap between the two widths; the one halfway between them is where shrinking
    // alone is enough.
    ASSERT_LT(atFloor, natural);
    enum class Expect { unchanged, shrunk, cut };
    const struct Case {
        const char* what;
        qreal width;
        qreal minimumScale;
        Qt::TextElideMode mode;
        Expect expect;
    } cases[] = {
        {"room to spare", natural + 10, 0.8, Qt::ElideRight, Expect::unchanged},
        {"just fits", natural, 0.8, Qt::ElideRight, Expect::unchanged},
        {"a little short: smaller, whole", (natural + atFloor) / 2, 0.8, Qt::ElideRight, Expect::shrunk},
        {"fits only at the floor", atFloor, 0.8, Qt::ElideRight, Expect::shrunk},
        {"too short even at the floor: cut at the end", atFloor * 0.7, 0.8, Qt::ElideRight, Expect::cut},
        {"cut in the middle", atFloor * 0.7, 0.8, Qt::ElideMiddle, Expect::cut},
        {"no shrinking allowed: cut at once", natural - 1, 1.0, Qt::ElideRight, Expect::cut},
        {"no room at all", 0, 0.8, Qt::ElideRight, Expect::cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FittedLine line = fitLine(text, base, c.width, c.minimumScale, c.mode);
        // Holds for every case, whatever else is expected: the line returned, measured in the font
        // returned with it, fits.
        EXPECT_LE(textWidth(line.text, line.font), std::max<qreal>(c.width, 0));
        switch (c.expect) {
        case Expect::unchanged:
            EXPECT_EQ(line.font.pixelSize(), base.pixelSize());
            EXPECT_EQ(line.text, text);
            break;
        case Expect::shrunk:
            EXPECT_LT(line.font.pixelSize(), base.pixelSize());
            EXPECT_EQ(line.text, text);
            break;
        // The size is 20 × 0.8 = 16, or the full 20 where the scale of 1.0 forbids shrinking.
        case Expect::cut:
            // Cut text is drawn at the smallest size allowed, never smaller.
            EXPECT_EQ(line.font.pixelSize(), int(base.pixelSize() * c.minimumScale));
            EXPECT_NE(line.text, text);
            // With no room even the ellipsis is dropped, so there is nothing more to look at.
            if (!line.text.isEmpty()) {
                EXPECT_TRUE(line.text.contains(QChar(0x2026)));
                EXPECT_TRUE(line.text.startsWith(QStringLiteral("L")));
                // The text ends in "t". A cut in the middle keeps that letter, a cut at the end
                // puts the ellipsis in its place.
                EXPECT_EQ(line.text.endsWith(QStringLiteral("t")), c.mode == Qt::ElideMiddle);
            }
            break;
        }
    }
}

TEST(TextFitTest, WrappedLinesStopAtTheirLimitAndCutTheLast) {
    const QFont font = Fonts::system(12);
    const QString note = QStringLiteral("Das System entscheidet \u2013 nichts zu bearbeiten");
    const qreal wide = textWidth(note, font) + 4;
    // As wide as the longest word: lines break between words only, one or two words a line.
    const qreal narrow = std::max(textWidth(QStringLiteral("entscheidet"), font),
                                  textWidth(QStringLiteral("bearbeiten"), font)) +
                         4;
    const struct Case {
        const char* what;
        qreal width;
        int maxLines;
        // How many lines the narrow width takes depends on the font, so that case asks only for
        // more than two.
        int lines; // -1: more than two
        bool cut;
    } cases[] = {
        {"fits on one line", wide, 2, 1, false},
        {"needs more than two: two, the second cut", narrow, 2, 2, true},
        {"room for every line", narrow, 10, -1, false},
        {"one line allowed", narrow, 1, 1, true},
        {"no line allowed", wide, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = wrappedLines(note, font, c.width, c.maxLines);
        if (c.lines < 0) {
            EXPECT_GT(lines.size(), 2);
        } else {
            EXPECT_EQ(lines.size(), c.lines);
        }
        for (const QString& line : lines) {
            EXPECT_LE(textWidth(line, font), c.width) << line.toStdString();
            // The space at a line break belongs to neither line.
            EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ')) << line.toStdString();
        }
        // back() must not be called on an empty list, which is what a limit of 0 lines gives.
        if (lines.isEmpty()) {
            continue;
        }
        EXPECT_EQ(lines.back().endsWith(QChar(0x2026)), c.cut) << lines.back().toStdString();
        if (!c.cut) {
            // Putting one space back at each break must rebuild the note exactly.
            EXPECT_EQ(lines.join(' '), note) << "nothing lost";
        }
    }
    // Empty text gives no lines at all, not one empty line.
    EXPECT_TRUE(wrappedLines(QString(), font, wide, 2).isEmpty());
}

} // namespace
