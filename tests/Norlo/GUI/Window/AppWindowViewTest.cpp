#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Sensors/SensorsWindowScreen.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "Norlo/GUI/Window/StatsRail.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;
using WS = SheetModel::WindowScreen;

TEST(AppWindowViewTest, WidthDecidesSidebarCollapseAndCompactLayout) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    test::WindowFixture::settle();
    struct Case {
        int width;
        double sidebar;
        bool collapseControl;
        bool compact;
        double railHeight;
    };
    const Case cases[] = {
        {1200, 236, true, false, 52}, {1066, 236, true, false, 52}, {1065, 236, true, true, 88},
        {980, 236, true, true, 88},   {979, 76, false, false, 52},  {906, 76, false, false, 52},
        {905, 76, false, true, 88},   {720, 76, false, true, 88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 820);
        test::WindowFixture::settle();
        EXPECT_EQ(view.sidebar()->width(), c.sidebar);
        EXPECT_EQ(view.sidebar()->collapseButton()->isVisible(), c.collapseControl);
        EXPECT_EQ(view.environment().compactWindowLayout(), c.compact);
        EXPECT_EQ(view.contentPane()->statsRail()->height(), c.railHeight);
        EXPECT_EQ(view.contentPane()->x(), int(c.sidebar) + 1); // after the 1-point divider
    }

    // Collapsed by the user at 980 or wider: never compact, and the control offers to expand.
    view.resize(1000, 820);
    test::WindowFixture::settle();
    QTest::mouseClick(view.sidebar()->collapseButton(), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(view.sidebar()->width(), 76);
    EXPECT_FALSE(view.environment().compactWindowLayout());
    EXPECT_EQ(view.sidebar()->collapseButton()->accessibleName(), "Expand sidebar");
    // Forced narrower and back: the user's choice holds again.
    view.resize(900, 820);
    test::WindowFixture::settle();
    view.resize(1100, 820);
    test::WindowFixture::settle();
    EXPECT_EQ(view.sidebar()->width(), 76);
    QTest::mouseClick(view.sidebar()->collapseButton(), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(view.sidebar()->width(), 236);
    EXPECT_EQ(view.sidebar()->collapseButton()->accessibleName(), "Collapse sidebar");
}

TEST(AppWindowViewTest, BandForEveryAvailabilityButAvailableAndBannerOffset) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    test::WindowFixture::settle();
    for (auto a :
         {ControlAvailability::available, ControlAvailability::needsHelper, ControlAvailability::helperSilent,
          ControlAvailability::helperStale, ControlAvailability::refused, ControlAvailability::available}) {
        // Pinned, so the started model's own availability checks cannot put "available" back meanwhile.
        f.model->setPinnedAvailability(a);
        f.model->setControlAvailability(a);
        test::WindowFixture::settle();
        QWidget* band = view.contentPane()->controlStatusBand();
        EXPECT_EQ(band != nullptr, a != ControlAvailability::available) << int(a);
        if (band) {
            EXPECT_EQ(band->geometry().bottom(), view.contentPane()->height() - 1);
        }
    }
    f.model->setRevertBannerVisible(true);
    test::WindowFixture::settle();
    ASSERT_NE(view.contentPane()->revertBanner(), nullptr);
    EXPECT_EQ(view.contentPane()->revertBanner()->y(), 76);
    QRect screenBefore = view.contentPane()->screen()->geometry();
    view.resize(1000, 820); // compact
    test::WindowFixture::settle();
    EXPECT_EQ(view.contentPane()->revertBanner()->y(), 112);
    f.model->setRevertBannerVisible(false);
    test::WindowFixture::settle();
    EXPECT_EQ(view.contentPane()->revertBanner(), nullptr);
    EXPECT_EQ(view.contentPane()->screen()->geometry().top(), screenBefore.top()); // the banner moved nothing
}

TEST(AppWindowViewTest, SidebarClicksBuildAFreshScreen) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    test::WindowFixture::settle();
    QPointer<QWidget> first = view.contentPane()->screen();
    QTest::mouseClick(view.sidebar()->navRow(WS::sensors), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(f.model->windowNav(), WS::sensors);
    EXPECT_TRUE(first.isNull()); // the old screen is gone
    QWidget* sensors = view.contentPane()->screen();
    ASSERT_NE(qobject_cast<SensorsWindowScreen*>(sensors), nullptr);
    // Laid out in its column: padded 16 from the top and given the pane's width less the padding.
    EXPECT_EQ(sensors->y(), 16);
    EXPECT_EQ(sensors->width(), view.contentPane()->width() - 2 * 22);
    // Clicking the selected row again changes nothing visible: the same value is set.
    QTest::mouseClick(view.sidebar()->navRow(WS::sensors), Qt::LeftButton);
    EXPECT_EQ(view.contentPane()->screen(), sensors);
}

TEST(AppWindowViewTest, WelcomeReplacesTheLayoutUntilDone) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    f.model->setShowingWelcome(true);
    test::WindowFixture::settle();
    ASSERT_NE(view.welcome(), nullptr);
    EXPECT_FALSE(view.sidebar()->isVisible());
    EXPECT_FALSE(view.contentPane()->isVisible());
    QSignalSpy posted(&AppEvents::shared(), &AppEvents::norloWelcomeVisibilityChanged);
    view.welcomeDone();
    test::WindowFixture::settle();
    EXPECT_FALSE(f.model->showingWelcome());
    EXPECT_EQ(posted.count(), 1);
    EXPECT_EQ(view.welcome(), nullptr);
    EXPECT_TRUE(view.sidebar()->isVisible());
}
