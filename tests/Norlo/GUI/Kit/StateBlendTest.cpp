/*
 * Checks how two states, off at 0 and on at 1, are mixed: blendColour for a colour and crossFade
 * for a drawing. Each test runs a table of positions, some beyond the range, because at the ends
 * one state must show alone and exact.
 */
#include <vector>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/StateBlend.h"

using namespace norlo;

namespace {

TEST(StateBlendTest, ColoursBlendAndComeBackExactAtTheEnds) {
    const QColor from = QColor::fromRgbF(0.2F, 0.4F, 0.6F, 0.5F);
    const QColor to(Qt::white);
    struct Case {
        double t;
        QColor expected;
    };
    // Halfway, red is (0.2 + 1) / 2 = 0.6 and alpha (0.5 + 1) / 2 = 0.75. NaN must count as the
    // first state.
    for (Case c : {Case{0, from}, Case{-1, from}, Case{std::nan(""), from}, Case{1, to}, Case{1.02, to},
                   Case{0.5, QColor::fromRgbF(0.6F, 0.7F, 0.8F, 0.75F)}}) {
        const QColor got = blendColour(from, to, c.t);
        EXPECT_NEAR(got.redF(), c.expected.redF(), 1e-3) << c.t;
        EXPECT_NEAR(got.alphaF(), c.expected.alphaF(), 1e-3) << c.t;
        if (c.t <= 0 || c.t >= 1 || std::isnan(c.t)) {
            EXPECT_EQ(got, c.expected) << c.t << ": the state's own colour";
        }
    }
}

TEST(StateBlendTest, CrossFadeDrawsOnlyTheStateAtRest) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setOpacity(0.8);
    struct Case {
        double t;
        std::vector<std::pair<bool, double>> drawn; // state, opacity
    };
    // At 0.25 the painter's 0.8 is shared out, the off state first: 0.8 × 0.75 = 0.6, then 0.8 ×
    // 0.25 = 0.2.
    for (const Case& c : {Case{0, {{false, 0.8}}}, Case{1, {{true, 0.8}}},
                          Case{0.25, {{false, 0.6}, {true, 0.2}}}, Case{1.1, {{true, 0.8}}}}) {
        std::vector<std::pair<bool, double>> drawn;
        crossFade(p, c.t, [&](bool on) { drawn.emplace_back(on, p.opacity()); });
        ASSERT_EQ(drawn.size(), c.drawn.size()) << c.t;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].first, c.drawn[i].first) << c.t;
            EXPECT_NEAR(drawn[i].second, c.drawn[i].second, 1e-9) << c.t;
        }
        EXPECT_DOUBLE_EQ(p.opacity(), 0.8) << "the painter's opacity comes back";
    }
}

} // namespace
