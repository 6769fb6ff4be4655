#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/SpringChange.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/PanelBody.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;

TEST(PanelBodyTest, ATabChangesTheBodyHeightInTheSpring) {
    ReduceMotionOverride motion(false);
    test::LanguageGuard english{"en"};
    test::ModelHarness h;
    auto model = h.make();
    QWidget window;
    auto* body = new PanelBody(*model, *h.settings, Theme::dark(), false, PanelTab::fans, {}, {}, {}, &window);
    window.resize(400, 900);
    window.show();
    body->adjustSize();
    QApplication::processEvents();
    const int fans = body->height();

    body->setTab(PanelTab::overview);
    HeightSpring* spring = HeightSpring::of(body);
    ASSERT_TRUE(spring->isMoving());
    EXPECT_EQ(body->maximumHeight(), fans) << "held at the old tab's height";
    QApplication::processEvents(); // the new content measured
    const double overview = spring->spring().target();
    EXPECT_NE(overview, fans);
    spring->spring().advance(0.15);
    const int mid = body->maximumHeight();
    EXPECT_GT(std::abs(mid - fans), 0);
    EXPECT_LT(std::abs(mid - fans), std::abs(overview - fans) + 1);
    for (int i = 0; i < 200 && spring->isMoving(); ++i) {
        spring->spring().advance(1.0 / 60);
    }
    EXPECT_FALSE(spring->isMoving());
    EXPECT_EQ(body->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(body->tab(), PanelTab::overview);
}
