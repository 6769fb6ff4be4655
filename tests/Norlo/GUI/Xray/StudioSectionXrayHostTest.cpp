// The compact workstation in the chassis host, driven offscreen: the nearer rotor is inspected by a
// click and a tap on the backdrop flies back out.
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "tests/Norlo/GUI/Xray/XrayFixture.h"

using namespace norlo;

TEST(StudioSectionXrayHostTest, ClickingTheNearRotorZoomsInAndATapReturns) {
    test::XrayFixture fx(2);
    ChassisXrayView view(*fx.model, fx.settings(), StudioSectionXray::shared(), false);
    view.resize(1000, 480);
    view.show();
    ASSERT_NE(view.target(0), nullptr);
    ASSERT_NE(view.target(1), nullptr);
    QTest::mouseClick(view.target(0), Qt::LeftButton);
    ASSERT_EQ(view.focusedFan(), 0);
    // A rotor 350 wide would fill 97 % of the width at 2.77; the inspection stops at 2.2.
    EXPECT_DOUBLE_EQ(view.flight().drawZoom, 2.2);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_FALSE(view.focusedFan().has_value());
    EXPECT_DOUBLE_EQ(view.flight().drawZoom, 1);
}
