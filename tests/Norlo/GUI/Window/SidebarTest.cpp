#include <QAccessible>
#include <QKeySequence>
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

namespace {

// What a screen reader names the control with the focus.
std::string focusedName() {
    QWidget* w = QApplication::focusWidget();
    QAccessibleInterface* face = w != nullptr ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

// Key presses on whatever has the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key(key), modifiers);
    SidebarFixture::settle();
}

void activate(Sidebar& sidebar) {
    QApplication::setActiveWindow(&sidebar);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
}

} // namespace

// The list of screens is one Tab stop between the collapse control and the appearance button; the
// arrow keys, Home and End walk it, selecting (and so showing) each screen they reach.
TEST(SidebarTest, TheRowsAreOneTabStopWalkedWithTheArrows) {
    SidebarFixture f;
    activate(*f.sidebar);
    f.sidebar->collapseButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Overview");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "System");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Quit Norlo");
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), "Overview");

    struct Step {
        int key;
        WS selected;
    };
    const Step steps[] = {
        {Qt::Key_Down, WS::fans},     {Qt::Key_Down, WS::presets},  {Qt::Key_Up, WS::fans},
        {Qt::Key_End, WS::settings},  {Qt::Key_Down, WS::settings}, // stops at the last row
        {Qt::Key_Home, WS::overview}, {Qt::Key_Up, WS::overview},   // and at the first
    };
    for (const auto& s : steps) {
        press(s.key);
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        EXPECT_EQ(f.model->windowNav(), s.selected);
        EXPECT_TRUE(f.sidebar->navRow(s.selected)->hasFocus());
        EXPECT_EQ(f.sidebar->pillRect(), f.sidebar->rowRect(s.selected));
    }
    // Sideways and modified arrows are not the list's: they neither select nor move the focus.
    for (auto [key, modifiers] :
         {std::pair{Qt::Key_Down, Qt::ControlModifier}, std::pair{Qt::Key_Right, Qt::NoModifier},
          std::pair{Qt::Key_Left, Qt::NoModifier}}) {
        press(key, modifiers);
        EXPECT_EQ(f.model->windowNav(), WS::overview);
        EXPECT_TRUE(f.sidebar->navRow(WS::overview)->hasFocus());
    }

    // Tab out and back in lands on the row now selected, wherever the walk left it.
    press(Qt::Key_End);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "System");
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), "Settings");

    // A click on another row while the list has the focus takes the focus with the selection.
    QTest::mouseClick(f.sidebar->navRow(WS::sensors), Qt::LeftButton);
    SidebarFixture::settle();
    EXPECT_TRUE(f.sidebar->navRow(WS::sensors)->hasFocus());
    // So does a screen chosen elsewhere (the command line).
    f.model->setWindowNav(WS::history);
    SidebarFixture::settle();
    EXPECT_TRUE(f.sidebar->navRow(WS::history)->hasFocus());
}

// Without fans a screen may show that has no row: Tab reaches the first row, and Enter or Space shows it.
TEST(SidebarTest, AScreenWithoutARowLeavesTheFirstRowAsTheTabStop) {
    auto service = std::make_shared<test::FakeFanService>(std::vector<FanInfo>{});
    SidebarFixture f(service);
    f.model->setWindowNav(WS::fans);
    SidebarFixture::settle();
    activate(*f.sidebar);
    f.sidebar->collapseButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Overview");
    EXPECT_EQ(f.model->windowNav(), WS::fans); // reaching it selects nothing
    press(Qt::Key_Return);
    EXPECT_EQ(f.model->windowNav(), WS::overview);
    f.model->setWindowNav(WS::presets);
    SidebarFixture::settle();
    press(Qt::Key_Down); // from the focused row, not from the screen shown
    EXPECT_EQ(f.model->windowNav(), WS::sensors);
}

// A screen reader hears each row as an item of the list of screens, with its name and whether it is
// the one selected.
TEST(SidebarTest, ScreenReadersHearTheRowsAsAListWithTheirSelection) {
    SidebarFixture f;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.sidebar->navList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Sidebar");
    ASSERT_EQ(list->childCount(), 6);
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), "Presets");

    auto face = [&](WS s) { return QAccessible::queryAccessibleInterface(f.sidebar->navRow(s)); };
    EXPECT_EQ(face(WS::fans)->role(), QAccessible::ListItem);
    EXPECT_TRUE(face(WS::overview)->state().selected);
    EXPECT_TRUE(face(WS::overview)->state().selectable);
    EXPECT_FALSE(face(WS::fans)->state().selected);

    activate(*f.sidebar);
    f.sidebar->navRow(WS::overview)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_TRUE(face(WS::fans)->state().selected);
    EXPECT_TRUE(face(WS::fans)->state().focused);
    EXPECT_FALSE(face(WS::overview)->state().selected);
    EXPECT_EQ(list->focusChild(), face(WS::fans));

    // The press action of assistive technology selects the row, as a click does.
    face(WS::history)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.model->windowNav(), WS::history);
}
