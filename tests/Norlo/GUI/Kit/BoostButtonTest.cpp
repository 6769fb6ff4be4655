/*
 * Drives a BoostButton with synthesized clicks and hand-fed model state, then compares what the
 * button shows with what the model holds. Each test builds its own fixture before the button, so
 * the model the button refers to outlives it. Clicks are read back from the model's lease, while
 * leases armed directly on the model are read back from the caption.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

TEST(BoostButtonTest, ClickArmsABoostAndClickAgainEndsAnyLease) {
    test::WindowFixture f;
    SheetModelProbe::tick(*f.model, test::snapshot(60, {2000, 2000})); // turning fans: none to wake
    BoostButton button(*f.model, Theme::dark());
    button.resize(button.sizeHint());
    button.show();
    test::WindowFixture::settle();
    EXPECT_EQ(button.caption(), "Boost 60 s");
    // Pixel probe: the top of the capsule's outline, the hairline while idle.
    QColor idleEdge = test::pixel(button, QPointF(button.width() / 2.0, 0));

    QTest::mouseClick(&button, Qt::LeftButton);
    // Fatal on failure, because the next lines dereference lease().
    ASSERT_TRUE(f.model->leaseActive());
    EXPECT_EQ(f.model->lease()->kind, LeaseKind::boost);
    EXPECT_EQ(f.model->lease()->remaining, 60);
    EXPECT_EQ(button.caption(), "60 s");
    EXPECT_EQ(button.accessibleName(), "60 seconds remaining, click to take back");
    // The caption has changed since the last sizing, so the current hint is applied before width()
    // / 2 picks the probe point.
    button.resize(button.sizeHint());
    test::WindowFixture::settle();
    QColor activeEdge = test::pixel(button, QPointF(button.width() / 2.0, 0));
    EXPECT_TRUE(test::near(activeEdge, Theme::dark().wheat)) << activeEdge.name().toStdString();
    // Without this, the wheat check above would also pass for an outline that never changes color.
    EXPECT_FALSE(test::near(idleEdge, Theme::dark().wheat, 40));

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(f.model->leaseActive());
    EXPECT_EQ(button.caption(), "Boost 60 s");

    // A held speed from the command line ends the same way.
    f.model->holdSpeed(3000);
    // With no duration given, the caption carries no seconds count.
    f.model->armLease(LeaseKind::speed, std::nullopt);
    EXPECT_EQ(button.caption(), "Held speed");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(f.model->leaseActive());
}

TEST(BoostButtonTest, WithoutFansAClickChangesNothing) {
    // The empty FanInfo list gives the model no fan to boost.
    test::WindowFixture f(std::make_shared<test::FakeFanService>(std::vector<FanInfo>{}));
    BoostButton button(*f.model, Theme::light());
    button.resize(button.sizeHint());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(f.model->leaseActive());
    EXPECT_EQ(button.caption(), "Boost 60 s");
}

TEST(BoostButtonTest, SpinUpArcRunsOnlyWhileWakingAndVisible) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    QWidget window;
    // Declared after its parent, the button is destroyed first and detaches itself, so the window
    // never deletes a stack object.
    BoostButton button(*f.model, Theme::dark(), &window);
    window.show();
    test::WindowFixture::settle();
    f.model->armLease(LeaseKind::boost, 60);
    SpinUp waking;
    waking.expect(0, 0.0, 1000);
    SheetModelProbe::setSpinUp(*f.model, waking);
    emit f.model->spinUpChanged();
    test::WindowFixture::settle();
    EXPECT_EQ(button.caption(), "Waking fans…");
    EXPECT_TRUE(button.spinUpArc()->timeline().isActive());
    window.hide();
    test::WindowFixture::settle();
    EXPECT_FALSE(button.spinUpArc()->timeline().isActive());
    {
        ReduceMotionOverride reduce(true);
        emit f.model->spinUpChanged();
        EXPECT_FALSE(button.spinUpArc()->isRunning());
    }
}
