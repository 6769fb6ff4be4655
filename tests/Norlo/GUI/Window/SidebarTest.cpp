#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"
#include <QApplication>

using namespace norlo;
using WS = SheetModel::WindowScreen;

namespace {

struct SidebarFixture : test::WindowFixture {
    ScreenEnvironment environment;
    int toggles = 0;
    std::unique_ptr<Sidebar> sidebar;

    explicit SidebarFixture(
        std::shared_ptr<test::FakeFanService> service = std::make_shared<test::FakeFanService>())
        : WindowFixture(std::move(service)) {
        environment.setTheme(Theme::dark());
        sidebar = std::make_unique<Sidebar>(*model, *harness.settings, environment, [this] { ++toggles; });
        sidebar->resize(236, 800);
        sidebar->show();
        settle();
    }
};

} // namespace

TEST(SidebarTest, RowsClicksAndTheSelectionPill) {
    SidebarFixture f;
    EXPECT_EQ(f.sidebar->destinations().size(), 6u);
    EXPECT_EQ(f.sidebar->navRow(WS::settings)->accessibleName(), "Settings");
    EXPECT_EQ(f.sidebar->navRow(WS::fans)->toolTip(), "Fans");
    for (auto s : {WS::sensors, WS::presets, WS::overview}) {
        QTest::mouseClick(f.sidebar->navRow(s), Qt::LeftButton);
        SidebarFixture::settle();
        EXPECT_EQ(f.model->windowNav(), s);
        EXPECT_EQ(f.sidebar->pillRect(), f.sidebar->rowRect(s)); // reduce motion: the pill is there at once
    }
    // Pixel probes: the pill's fill at the selected row's trailing end, the plain sidebar on another row.
    QImage image = f.sidebar->grab().toImage();
    const Theme& t = Theme::dark();
    QRectF pill = f.sidebar->rowRect(WS::overview);
    EXPECT_TRUE(test::near(image.pixelColor(QPoint(int(pill.right()) - 6, int(pill.center().y()))),
                           test::over(t.accentSoft, t.sidebar)));
    QRectF other = f.sidebar->rowRect(WS::history);
    EXPECT_TRUE(
        test::near(image.pixelColor(QPoint(int(other.right()) - 6, int(other.center().y()))), t.sidebar));
}

TEST(SidebarTest, WithoutFansFourRowsAndASimulatedLabel) {
    auto service = std::make_shared<test::FakeFanService>(std::vector<FanInfo>{});
    service->simulated = true;
    SidebarFixture f(service);
    EXPECT_EQ(f.sidebar->destinations(),
              (std::vector<WS>{WS::overview, WS::sensors, WS::history, WS::settings}));
    EXPECT_EQ(f.sidebar->navRow(WS::fans), nullptr);
    EXPECT_EQ(f.sidebar->machineLabel(), "Simulated machine");
}

TEST(SidebarTest, HoverFollowsTheLastRowEntered) {
    SidebarFixture f;
    f.sidebar->rowEntered(WS::fans);
    f.sidebar->rowEntered(WS::presets);
    f.sidebar->rowLeft(WS::fans); // a late leave of the previous row
    EXPECT_EQ(f.sidebar->hovered(), WS::presets);
    f.sidebar->rowLeft(WS::presets);
    EXPECT_EQ(f.sidebar->hovered(), std::nullopt);
}

TEST(SidebarTest, AppearanceCycleCollapseControlAndQuit) {
    SidebarFixture f;
    AppSettings& settings = *f.harness.settings;
    Appearance start = settings.appearance();
    std::vector<QString> labels;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(f.sidebar->appearanceButton(), Qt::LeftButton);
        labels.push_back(f.sidebar->appearanceButton()->accessibleName());
        EXPECT_EQ(labels.back(),
                  QString::fromStdString(label(settings.appearance()))); // names the current one
    }
    EXPECT_EQ(settings.appearance(), start);
    EXPECT_EQ(labels, (std::vector<QString>{"Dark", "Light", "System"}));

    EXPECT_EQ(f.sidebar->collapseButton()->accessibleName(), "Collapse sidebar");
    QTest::mouseClick(f.sidebar->collapseButton(), Qt::LeftButton);
    EXPECT_EQ(f.toggles, 1);
    f.sidebar->setCompact(true, false); // forced: no control at all
    EXPECT_FALSE(f.sidebar->collapseButton()->isVisible());
    EXPECT_EQ(f.sidebar->iconRect().width(), 40);
    f.sidebar->setCompact(true, true);
    EXPECT_TRUE(f.sidebar->collapseButton()->isVisible());
    EXPECT_EQ(f.sidebar->collapseButton()->accessibleName(), "Expand sidebar");
    // Collapsed rows keep their names for tooltips and screen readers.
    EXPECT_EQ(f.sidebar->navRow(WS::sensors)->toolTip(), "Sensors");

    int quits = 0;
    QObject::connect(f.sidebar.get(), &Sidebar::quitRequested, [&] { ++quits; });
    QTest::mouseClick(f.sidebar->quitButton(), Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(f.sidebar->quitButton()->accessibleName(), "Quit Norlo");
}

// The collapse control shows the keyboard's ring when it has the focus, like every other control of
// the sidebar.
TEST(SidebarTest, TheCollapseControlShowsTheFocusRing) {
    SidebarFixture f;
    QApplication::setActiveWindow(f.sidebar.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.sidebar.get()));
    QWidget* collapse = f.sidebar->collapseButton();
    ASSERT_TRUE(collapse->isVisible());
    // Activating the window gives the first control the focus: the collapse control. Its plain look
    // is taken with the focus elsewhere.
    f.sidebar->quitButton()->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(collapse->hasFocus());
    const QImage plain = collapse->grab().toImage();
    collapse->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(collapse->hasFocus());
    const QImage focused = collapse->grab().toImage();
    const QColor accent = Theme::dark().accent;
    int ringPixels = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QColor c = focused.pixelColor(x, y);
            if (focused.pixel(x, y) != plain.pixel(x, y) && std::abs(c.red() - accent.red()) +
                                                                    std::abs(c.green() - accent.green()) +
                                                                    std::abs(c.blue() - accent.blue()) <
                                                                60) {
                ++ringPixels;
            }
        }
    }
    EXPECT_GT(ringPixels, 20);
}
