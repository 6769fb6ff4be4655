#include "Norlo/GUI/Xray/InsideMacXray.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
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
    EXPECT_TRUE(view.flight().hiRes);
    EXPECT_FALSE(view.target(0)->isEnabled());
    ASSERT_NE(view.card(), nullptr);
    // The card sits at the bottom, leading for fan 0.
    EXPECT_EQ(view.card()->geometry().left(), 18);
    EXPECT_EQ(view.card()->geometry().bottom(), 630 - 18 - 1);
    // A click on the card keeps the inspection; one on the backdrop ends it.
    QTest::mouseClick(view.card(), Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(view.focusedFan(), 0);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_FALSE(view.focusedFan().has_value());
    EXPECT_DOUBLE_EQ(view.flight().drawZoom, 1);
    EXPECT_FALSE(view.flight().hiRes);
    EXPECT_TRUE(view.target(0)->isEnabled());
}

TEST(InsideMacXrayTest, DraggingTheTrackHoldsTheFanAndAutoHandsItBack) {
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    QTest::mouseClick(view.target(1), Qt::LeftButton);
    ASSERT_NE(view.card(), nullptr);
    EXPECT_EQ(view.card()->geometry().right(), 1000 - 18 - 1); // trailing for fan 1
    auto* track = view.card()->track();
    const QRectF inner = track->trackRect();
    const QPoint far(static_cast<int>(inner.right()) + 4, static_cast<int>(inner.center().y()));
    QTest::mousePress(track, Qt::LeftButton, {}, far);
    QTest::mouseRelease(track, Qt::LeftButton, {}, far);
    ASSERT_GE(fx.model->fanModes().size(), 2U);
    EXPECT_EQ(fx.model->fanModes()[1], SheetModel::Mode::constant);
    EXPECT_EQ(fx.model->fanTargets()[1], 6200);
    EXPECT_EQ(fx.model->fanModes()[0], SheetModel::Mode::automatic);
    ASSERT_TRUE(view.card()->autoButton()->isVisible());
    QTest::mouseClick(view.card()->autoButton(), Qt::LeftButton);
    EXPECT_EQ(fx.model->fanModes()[1], SheetModel::Mode::automatic);
    EXPECT_FALSE(view.card()->autoButton()->isVisible());
}

TEST(InsideMacXrayTest, ATrackWithoutWidthIgnoresDrags) {
    test::XrayFixture fx(2);
    FanInspectionCard card(*fx.model, 0, false);
    auto* track = card.track();
    track->setGeometry(0, 0, 2 * FanDragTrack::grow, 30); // no inner width yet
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(8, 15));
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(8, 15));
    EXPECT_EQ(fx.model->fanModes()[0], SheetModel::Mode::automatic);
}

QColor pixelAt(int fans, SheetModel::AirflowMode mode, QPoint canvasPoint) {
    test::XrayFixture fx(fans);
    fx.model->setAirflowMode(mode);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    QImage image(1000, 630, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.render(&image);
    return image.pixelColor(canvasPoint);
}

TEST(InsideMacXrayTest, FanlessCaseHasNoGrilleOrHubs) {
    const QColor body = XrayInk::dark().body;
    const QPoint grille(65, 400); // inside the left intake grille (48…82 × 272…422)
    EXPECT_EQ(pixelAt(0, SheetModel::AirflowMode::off, grille), body);
    EXPECT_NE(pixelAt(2, SheetModel::AirflowMode::off, grille), body);
    const QPoint hub(252, 252);
    EXPECT_EQ(pixelAt(0, SheetModel::AirflowMode::off, hub), body);
    EXPECT_NE(pixelAt(1, SheetModel::AirflowMode::off, hub), body);
}

TEST(InsideMacXrayTest, AirRunsOnlyWhileShownInSimpleMode) {
    const ReduceMotionOverride motion(false);
    test::XrayFixture fx(2);
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    EXPECT_FALSE(view.isAirRunning());
    view.show();
    EXPECT_TRUE(view.isAirRunning());
    fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    EXPECT_FALSE(view.isAirRunning());
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    EXPECT_TRUE(view.isAirRunning());
    view.hide();
    EXPECT_FALSE(view.isAirRunning());
    view.show();
    view.showMinimized();
    QTest::qWait(20);
    EXPECT_FALSE(view.isAirRunning());
}

} // namespace
} // namespace norlo
