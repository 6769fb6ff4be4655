// The inspection card's morph and the chrome's fade as pure rules (the views' own tests drive them).
#include "Norlo/GUI/Xray/XrayCardMorph.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace norlo {
namespace {

void expectRect(const QRectF& actual, const QRectF& expected, const char* what, double p) {
    EXPECT_NEAR(actual.left(), expected.left(), 1e-9) << what << " at " << p;
    EXPECT_NEAR(actual.top(), expected.top(), 1e-9) << what << " at " << p;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what << " at " << p;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what << " at " << p;
}

TEST(XrayCardMorphTest, FrameChromeAndPlateByPresence) {
    const QRectF plate(100, 200, 60, 30);
    const QRectF card(18, 400, 400, 98);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double presence;
        QRectF frame;
        double opacity;
        double scale;
        double plateScale; // of a plate drawn at 0.5
    };
    const Case cases[] = {
        {0, plate, 0, 0.96, 0.5},                              // the start: the plate itself, no chrome
        {0.25, QRectF(79.5, 250, 145, 47), 0.25, 0.97, 0.625}, // on the way
        {0.5, QRectF(59, 300, 230, 64), 0.5, 0.98, 0.75},      // half way
        {1, card, 1, 1, 1},                                    // the end: the card's own frame
        {-0.2, plate, 0, 0.96, 0.5},                           // below the start: held there
        {1.3, card, 1, 1, 1},                                  // past the end: held there
        {nan, plate, 0, 0.96, 0.5},                            // not a number: gone
    };
    for (const Case& c : cases) {
        expectRect(CardMorphRules::frame(plate, card, c.presence), c.frame, "frame", c.presence);
        EXPECT_NEAR(CardMorphRules::chromeOpacity(c.presence), c.opacity, 1e-12) << c.presence;
        EXPECT_NEAR(CardMorphRules::chromeScale(c.presence), c.scale, 1e-12) << c.presence;
        EXPECT_NEAR(CardMorphRules::plateScale(0.5, c.presence), c.plateScale, 1e-12) << c.presence;
    }
    // Shrinking back runs the same frames in reverse: the way out at 0.25 is the way in at 0.25.
    expectRect(CardMorphRules::frame(plate, card, 1 - 0.75), QRectF(79.5, 250, 145, 47), "reversed", 0.25);

    // The chrome scales about its top-leading corner, which stays put; a flight scales about its anchor.
    expectRect(CardMorphRules::scaledAbout(QRectF(14, 14, 100, 30), QPointF(14, 14), 0.96),
               QRectF(14, 14, 96, 28.8), "chrome", 0.96);
    expectRect(CardMorphRules::scaledAbout(QRectF(20, 20, 100, 30), QPointF(14, 14), 0.5),
               QRectF(17, 17, 50, 15), "scaled", 0.5);
    expectRect(CardMorphRules::scaledAbout(QRectF(600, 300, 40, 20), QPointF(500, 250), 2),
               QRectF(700, 350, 80, 40), "flight", 2);
}

} // namespace
} // namespace norlo
