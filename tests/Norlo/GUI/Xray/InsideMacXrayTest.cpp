#include "Norlo/GUI/Xray/InsideMacXray.h"

#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "tests/Norlo/GUI/Xray/XrayFixture.h"

namespace norlo {
namespace {

TEST(InsideMacXrayTest, ClickingASeatInspectsItAndABackdropClickEndsIt) {
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    QTest::mouseClick(view.target(0), Qt::LeftButton);
    ASSERT_EQ(view.focusedFan(), 0);
    EXPECT_EQ(view.zoomAnchor(), QPointF(0.252, 0.4));
    EXPECT_DOUBLE_EQ(view.flight().drawZoom, 2.2);
    EXPECT_FALSE(view.target(0)->isEnabled());
    ASSERT_NE(view.card(), nullptr);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_FALSE(view.focusedFan().has_value());
    EXPECT_DOUBLE_EQ(view.flight().drawZoom, 1);
    EXPECT_FALSE(view.flight().hiRes);
}

} // namespace
} // namespace norlo
