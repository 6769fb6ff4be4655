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
    ASSERT_GT(natural, 100);

    EXPECT_EQ(fittedFont(base, text, natural + 1, 0.5).pixelSize(), 20) << "fits: unchanged";

    QFont shrunk = fittedFont(base, text, natural * 0.75, 0.5);
    EXPECT_LT(shrunk.pixelSize(), 20);
    EXPECT_GE(shrunk.pixelSize(), 10);
    EXPECT_LE(textWidth(text, shrunk), natural * 0.75);
    EXPECT_EQ(shrunk.weight(), QFont::DemiBold);

    EXPECT_EQ(fittedFont(base, text, natural * 0.1, 0.5).pixelSize(), 10) << "floored at half size";
    EXPECT_EQ(fittedFont(base, text, 0, 0.5).pixelSize(), 10);
}

TEST(TextFitTest, ElisionKeepsTheEndsThatMatter) {
    QFont font = Fonts::system(13);
    QString name = QStringLiteral("Performance core cluster 2 temperature average");
    qreal room = textWidth(name, font) / 2;

    QString right = elidedRight(name, font, room);
    EXPECT_TRUE(right.startsWith(QStringLiteral("Perf")));
    EXPECT_TRUE(right.endsWith(QChar(0x2026)));
    EXPECT_LE(textWidth(right, font), room);

    QString middle = elidedMiddle(name, font, room);
    EXPECT_TRUE(middle.startsWith(QStringLiteral("Perf")));
    EXPECT_TRUE(middle.endsWith(QStringLiteral("average")));
    EXPECT_TRUE(middle.contains(QChar(0x2026)));

    EXPECT_EQ(elidedMiddle(name, font, 10000), name);
    EXPECT_TRUE(elidedRight(name, font, -5).isEmpty());
}

} // namespace
