// The settings screen driven like a person would: taps on its controls, checked through the store.
#include <filesystem>
#include <fstream>
#include <future>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/CopyButton.h"
#include "Norlo/GUI/Settings/HelperActions.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/SettingsSection.h"
#include "Norlo/GUI/Settings/SettingsView.h"
#include "Norlo/GUI/Settings/ThemedSwitch.h"
#include "support/LanguageGuard.h"
#include "support/SettingsFixture.h"
#include "support/TempDir.h"
#include <QAccessible>
#include <functional>

using namespace norlo;

namespace {

using Failure = HelperInstaller::Failure;

// A helper whose answers the test scripts; actions can be held until the test lets them finish.
struct FakeHelper {
    // Atomic because the test writes it on the main thread while an action, which may be blocked
    // at the gate on another thread, writes it too.
    std::atomic<HelperStatus> status{HelperStatus::notInstalled};
    // Result of the coming actions; nullopt means success. It is a plain field, so set it only
    // while no action is running.
    std::optional<Failure> nextFailure;
    // Status that a successful action leaves behind. Install and remove share it, so a test that
    // removes the helper must first set it to notInstalled.
    HelperStatus afterAction = HelperStatus::current;
    // Actions wait here before doing anything. It starts out ready, so they run straight through
    // unless a test puts an unfulfilled future in its place.
    std::shared_future<void> gate = readyGate();
    // These count attempts, failed and cancelled ones included, because the counter goes up before
    // the failure is looked at.
    std::atomic<int> installs{0}, removals{0};
    int announced = 0;

    // The value is set before the promise goes out of scope, so the shared future stays ready
    // after the promise is gone.
    static std::shared_future<void> readyGate() {
        std::promise<void> p;
        p.set_value();
        return p.get_future().share();
    }

    // The callbacks capture this object's address, so it must stay where it is and outlive the
    // HelperActions that receives them.
    HelperActions::Backend backend() {
        HelperActions::Backend b;
        b.status = [this] { return status.load(); };
        // Common body of both actions: wait at the gate, count the attempt, then either report the
        // scripted failure or move the status on. The caller's counter is passed by reference so
        // that one body serves installs and removals.
        auto act = [this](std::atomic<int>& count) {
            gate.wait();
            ++count;
            // Taken as a copy, so a scripted failure repeats on every later action until the test
            // resets it.
            auto failure = nextFailure;
            // A failure leaves the status untouched. On success the status changes before the
            // action returns, so a reading made after it has finished finds the new one.
            if (!failure) {
                status = afterAction;
            }
            return failure;
        };
        b.install = [this, act](const std::optional<std::string>&) { return act(installs); };
        b.remove = [this, act](const std::optional<std::string>&) { return act(removals); };
        b.describe = [](const Failure& f) { return f.description(); };
        b.needsPassword = [] { return false; };
        b.installed = [this] { ++announced; };
        return b;
    }
};

// One settings screen with everything it depends on. Member order matters: the language is set
// before any text is made, and since members are destroyed in reverse, the view goes first, then
// the helper, then the fake whose address the helper's callbacks hold.
struct Screen {
    test::LanguageGuard english{"en"};
    test::SettingsFixture fixture;
    std::unique_ptr<AppSettings> settings = fixture.make();
    FakeHelper fake;
    std::unique_ptr<HelperActions> helper = std::make_unique<HelperActions>(fake.backend());
    test::TempDir folders;
    std::unique_ptr<SettingsView> view;

    // The two folders are only paths inside the temporary directory; neither exists until a test
    // creates it. Their order counts, since the first folder that holds the command is the one
    // displayed.
    SettingsView::Environment environment(bool snapshot = false) {
        SettingsView::Environment env;
        env.helper = helper.get();
        env.commandFolders = {folders.file("home-bin"), folders.file("usr-local-bin")};
        env.executablePath = "/opt/norlo/bin/norlo";
        env.snapshotMode = snapshot;
        return env;
    }

    // Builds a new view over the same store and helper. The previous view is destroyed by the
    // assignment, so references and widget pointers taken from an earlier call must not be used
    // afterwards.
    SettingsView& make(int fans = 2, bool standalone = true,
                       const std::optional<QString>& failure = std::nullopt, bool snapshot = false) {
        view =
            std::make_unique<SettingsView>(standalone, settings.get(), failure, fans, environment(snapshot));
        // Notes wrap, so the height depends on the width: the width is fixed at 900 and the view
        // is asked how tall that makes it.
        view->resize(900, view->heightForWidth(900));
        view->show();
        QApplication::processEvents();
        return *view;
    }

    SettingsRow* row(const QString& title) const { return view->row(title); }
    // Gives null both when there is no such row and when its control is of another type, so the
    // tap helpers below check it before clicking.
    template <typename T> T* control(const QString& title) const {
        auto* r = row(title);
        return r ? qobject_cast<T*>(r->control()) : nullptr;
    }
    // A fatal assertion here leaves this helper only; the calling test carries on and fails at its
    // own checks.
    void tapSegment(const QString& title, int index) const {
        auto* segments = control<SegmentedRow>(title);
        ASSERT_NE(segments, nullptr) << title.toStdString();
        QTest::mouseClick(segments->segmentButton(index), Qt::LeftButton);
    }
    void tapSwitch(const QString& title) const {
        auto* toggle = control<ThemedSwitch>(title);
        ASSERT_NE(toggle, nullptr) << title.toStdString();
        QTest::mouseClick(toggle, Qt::LeftButton);
    }
    // Titles of the rows a person would see. Hidden rows remain children of the section, so they
    // are filtered out by whether they would show when the view does, which holds even if the
    // window is not on screen.
    std::vector<QString> titles(SettingsSection* section) const {
        std::vector<QString> out;
        for (auto* r : section->findChildren<SettingsRow*>()) {
            if (r->isVisibleTo(view.get())) {
                out.push_back(r->title());
            }
        }
        return out;
    }
};

} // namespace

TEST(SettingsViewTest, SectionsInOrderAndTheFrame) {
    Screen screen;
    auto& view = screen.make(2, true);
    std::vector<QString> titles;
    for (auto* s : view.sections()) {
        titles.push_back(s->title());
    }
    EXPECT_EQ(titles, (std::vector<QString>{"GENERAL", "THE CONTROL", "IN THE TRAY", "STYLE", "FAN CONTROL",
                                            "FROM OTHER APPS"}));
    // Standalone: at most 760 wide, 20 from every edge, on the canvas colour.
    view.resize(1200, view.heightForWidth(1200));
    QApplication::processEvents();
    auto* column = view.sections().front()->parentWidget();
    // At 1200 the limit applies, since 760 plus two margins of 20 is only 800. The column stays at
    // the left: centred, it would start at 220.
    EXPECT_EQ(column->geometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(column->width(), 760);
    const QImage picture = view.grab().toImage();
    const QRgb canvas = Theme::current(*screen.settings).canvas.rgb();
    // The point (5, 5) lies inside the 20-wide margin, so nothing but the background can be there.
    EXPECT_EQ(picture.pixelColor(5, 5).rgb(), canvas);
    // Each card casts its shadow below itself, onto the canvas.
    auto* card = view.sections().front()->card();
    const QRect cardRect(card->mapTo(&view, QPoint(0, 0)), card->size());
    // QRect::bottom() is the last row inside the card, so adding 5 samples the fifth row below it.
    EXPECT_NE(picture.pixelColor(cardRect.center().x(), cardRect.bottom() + 5).rgb(), canvas);

    // In the window: the full width, no padding, no background of its own.
    auto& embedded = screen.make(2, false);
    // From here on the first view no longer exists; only the references taken from the second call
    // are valid.
    embedded.resize(1000, embedded.heightForWidth(1000));
    QApplication::processEvents();
    auto* inner = embedded.sections().front()->parentWidget();
    // The height is compared with itself on purpose: only the position and the width are being
    // checked.
    EXPECT_EQ(inner->geometry(), QRect(0, 0, 1000, inner->height()));
    EXPECT_FALSE(embedded.autoFillBackground());
}

TEST(SettingsViewTest, GeneralRowsWriteTheStore) {
    Screen screen;
    screen.make();
    auto& s = *screen.settings;
    const QString usual = "Where the icon lives when the notch band is off.";
    // The warning needs the band, the taskbar entry and the tray icon all off, so the band is
    // switched off here and the two taps below clear the others.
    s.setNotchWidget(false);
    EXPECT_EQ(screen.row("Show in the tray")->note(), usual);
    screen.tapSwitch("Show in taskbar");
    EXPECT_FALSE(s.showDock());
    screen.tapSwitch("Show in the tray");
    EXPECT_FALSE(s.showMenuBar());
    EXPECT_TRUE(
        screen.row("Show in the tray")->note()->startsWith("Norlo is running with nothing on screen."));
    screen.tapSwitch("Show in the tray");
    EXPECT_EQ(screen.row("Show in the tray")->note(), usual);

    screen.tapSegment("Temperature unit", 1);
    EXPECT_EQ(s.temperatureUnit(), TemperatureUnit::fahrenheit);
    // A segmented row does not move its own pill, so an index of 1 shows that the stored choice
    // came back from the store to the control.
    EXPECT_EQ(screen.control<SegmentedRow>("Temperature unit")->selectedIndex(), 1);
    screen.tapSegment("Temperature unit", 0);
    EXPECT_EQ(s.temperatureUnit(), TemperatureUnit::celsius);

    screen.tapSegment("Appearance", 2);
    EXPECT_EQ(s.appearance(), Appearance::light);
    screen.tapSegment("Check for updates", 0);
    EXPECT_EQ(s.updateCheck(), UpdateCheck::daily);
    screen.tapSwitch("Launch at login");
    EXPECT_TRUE(s.launchAtLogin());
    // A refused login item: the switch follows what the system reports.
    screen.fixture.fakeLoginItems.succeed = false;
    screen.tapSwitch("Launch at login");
    // A click flips the button's own checked state first, so after a refusal the two agree only if
    // the view sets the switch back to the stored value.
    EXPECT_EQ(screen.control<ThemedSwitch>("Launch at login")->isChecked(), s.launchAtLogin());
}

TEST(SettingsViewTest, UnitLabelsInEveryLanguage) {
    for (std::string language : {"en", "de"}) {
        test::LanguageGuard chosen(language);
        test::SettingsFixture fixture;
        auto settings = fixture.make();
        FakeHelper fake;
        HelperActions helper(fake.backend());
        SettingsView::Environment env;
        env.helper = &helper;
        SettingsView view(true, settings.get(), std::nullopt, 2, env);
        bool found = false;
        // Looks for the row by its options instead of its title, so the search works whatever
        // language the titles are in.
        for (auto* segments : view.findChildren<SegmentedRow*>()) {
            found = found || segments->options() == QStringList{"°C", "°F"};
        }
        EXPECT_TRUE(found) << language;
    }
}

TEST(SettingsViewTest, LanguageMenu) {
    Screen screen;
    auto& s = *screen.settings;
    s.setLanguage(std::string("xx")); // not shipped
    screen.make();
    auto* button = screen.row("Language")->control()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    // A stored code that matches no menu entry is displayed as the system choice.
    EXPECT_EQ(button->text(), "System");
    // A screen reader hears the row's name and then the language chosen, as the button shows it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Language");
    EXPECT_EQ(face->text(QAccessible::Description), "System");
    auto actions = button->menu()->actions();
    ASSERT_GE(actions.size(), 2);
    // The mark is part of the entry's text, and the entries without it start with three spaces
    // instead, so texts must be compared with their prefix.
    EXPECT_EQ(actions[0]->text(), "\u2713 System");
    EXPECT_TRUE(actions[1]->text().startsWith("   "));

    // Choosing the checked entry changes nothing and posts nothing.
    s.setLanguage(std::nullopt);
    // The spies are attached after the reset to nullopt above, so that change is not counted and
    // zero really means that the trigger did nothing.
    QSignalSpy changes(&s, &AppSettings::languageChanged);
    QSignalSpy posted(&screen.fixture.events, &AppEvents::norloLanguageChanged);
    button->menu()->actions()[0]->trigger();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(posted.count(), 0);
    // Another entry is stored.
    auto last = button->menu()->actions().back();
    // The menu has at least two entries, as asserted above, so the last one cannot be the system
    // entry at the front.
    last->trigger();
    EXPECT_TRUE(s.language().has_value());
    EXPECT_EQ(changes.count(), 1);

    // A still picture shows the name as text, no menu.
    Screen still;
    // A second Screen has its own store, so the language chosen above does not carry over and the
    // label reads System again.
    still.make(2, true, std::nullopt, true);
    EXPECT_EQ(still.row("Language")->control()->findChild<QToolButton*>(), nullptr);
    auto* name = still.row("Language")->control()->findChild<QLabel*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "System");
}

TEST(SettingsViewTest, TheControlHasTwoOrThreeRows) {
    Screen screen;
    auto& s = *screen.settings;
    s.setNotchWidget(false);
    auto& view = screen.make();
    auto* control = view.sections()[1];
    EXPECT_EQ(screen.titles(control), (std::vector<QString>{"Where it lives", "Panel opens"}));
    // A divider separates a row from the next visible one, so the last visible row has none. When
    // the third row appears below, this row gains a divider and the new last row goes without.
    EXPECT_FALSE(screen.row("Panel opens")->divided());
    EXPECT_EQ(screen.row("Where it lives")->note(), "An item in the tray, like any other.");

    // The same view is kept throughout: the store's change shows the extra row and renames the
    // next section without a call to make().
    screen.tapSegment("Where it lives", 0);
    EXPECT_TRUE(s.notchWidget());
    EXPECT_EQ(screen.titles(control),
              (std::vector<QString>{"Where it lives", "Panel opens", "Keep the band in fullscreen"}));
    EXPECT_TRUE(screen.row("Panel opens")->divided());
    EXPECT_FALSE(screen.row("Keep the band in fullscreen")->divided());
    EXPECT_EQ(view.sections()[2]->title(), "ON THE NOTCH");
    screen.tapSegment("Panel opens", 1);
    EXPECT_EQ(s.panelPlacement(), PanelPlacement::icon);
    screen.tapSwitch("Keep the band in fullscreen");
    EXPECT_TRUE(s.bandInFullscreen());
}

TEST(SettingsViewTest, StatRowsPerFanCount) {
    struct Case {
        int fans;
        std::vector<QString> notch;
    } cases[] = {
        {0, {"Icon", "Thermal rail", "Temperature"}},
        {1, {"Icon", "Thermal rail", "Temperature", "Fan"}},
        {2, {"Icon", "Thermal rail", "Temperature", "Left fan", "Right fan"}},
        {3, {"Icon", "Thermal rail", "Temperature", "Fan 1", "Fan 2"}},
    };
    // Only the first two fans get rows. One fan is simply Fan, two are left and right, and three
    // fall back to numbers, giving Fan 1 and Fan 2 with no Fan 3.
    for (const auto& c : cases) {
        Screen screen;
        screen.settings->setNotchWidget(true);
        auto& view = screen.make(c.fans);
        EXPECT_EQ(screen.titles(view.sections()[2]), c.notch) << c.fans;
        screen.settings->setNotchWidget(false);
        auto menu = screen.titles(view.sections()[2]);
        // The tray list has one row per stat as the notch list does, plus the Order row at its
        // end: with two fans that is 5 and 6.
        ASSERT_EQ(menu.size(), c.notch.size() + 1);
        EXPECT_EQ(menu.front(), "Show icon");
        EXPECT_EQ(menu.back(), "Order");
    }
}

TEST(SettingsViewTest, ShouldersAndMenuBarOrder) {
    Screen screen;
    auto& s = *screen.settings;
    s.setNotchWidget(true);
    s.setNotchAssignment({{NotchStat::icon, NotchSide::right}});
    screen.make(2);
    EXPECT_EQ(screen.control<SegmentedRow>("Left fan")->selectedIndex(), 1); // no entry: Off
    // The segments run left, off, right, so the icon assigned to the right shoulder is at index 2.
    EXPECT_EQ(screen.control<SegmentedRow>("Icon")->selectedIndex(), 2);
    screen.tapSegment("Left fan", 0);
    // Choosing a side adds an entry for that stat and leaves the others alone; the icon keeps its
    // right side.
    EXPECT_EQ(s.notchAssignment(), (std::map<NotchStat, NotchSide>{{NotchStat::icon, NotchSide::right},
                                                                   {NotchStat::fan0, NotchSide::left}}));

    s.setNotchWidget(false);
    s.setMenuBarStats({NotchStat::icon});
    // The order lists all five stats although only the icon is shown. The chips are this list with
    // the hidden stats left out.
    s.setMenuBarOrder(
        {NotchStat::icon, NotchStat::rail, NotchStat::temperature, NotchStat::fan0, NotchStat::fan1});
    // Each chip carries its stat's name as object name. Only direct children are taken, otherwise
    // the widgets inside the chips would be listed as well.
    auto chips = [&] {
        std::vector<QString> names;
        for (auto* chip :
             screen.row("Order")->control()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            names.push_back(chip->objectName());
        }
        return names;
    };
    // Finds the buttons afresh at every call, since a move replaces them and an earlier pointer
    // would no longer be valid. The first is the left arrow, the second the right.
    auto arrows = [&](const QString& chip) {
        auto* w = screen.row("Order")->control()->findChild<QWidget*>(chip);
        auto buttons = w->findChildren<QAbstractButton*>();
        return std::pair{buttons.at(0), buttons.at(1)};
    };
    EXPECT_EQ(chips(), (std::vector<QString>{"icon"}));
    // With a single chip both ends are reached at once, so neither arrow has anywhere to move it.
    EXPECT_FALSE(arrows("icon").first->isEnabled());
    EXPECT_FALSE(arrows("icon").second->isEnabled());
    EXPECT_EQ(screen.row("Order")->note(), "Show more than one to arrange them.");
    EXPECT_EQ(screen.row("Show icon")->note(), "Keep it short \u2014 the tray is not a dashboard.");
    EXPECT_EQ(screen.row("Show temperature")->note(), std::nullopt);

    screen.tapSwitch("Show temperature");
    screen.tapSwitch("Show right fan");
    EXPECT_EQ(chips(), (std::vector<QString>{"icon", "temperature", "fan1"}));
    EXPECT_EQ(screen.row("Order")->note(), "Left to right, as they appear.");
    // The second of three moved left becomes first; hidden stats keep their order behind.
    QTest::mouseClick(arrows("temperature").first, Qt::LeftButton);
    EXPECT_EQ(chips(), (std::vector<QString>{"temperature", "icon", "fan1"}));
    // The stored order was icon, rail, temperature, fan0, fan1. The move rewrites it as the shown
    // stats in their new order, temperature, icon, fan1, followed by the hidden ones in their old
    // relative order, rail, fan0.
    EXPECT_EQ(s.menuBarOrder(), (std::vector<NotchStat>{NotchStat::temperature, NotchStat::icon,
                                                        NotchStat::fan1, NotchStat::rail, NotchStat::fan0}));
    // Off and on again with no move in between: back in its place.
    screen.tapSwitch("Show icon");
    // Hiding a stat changes only the set of shown stats, not the stored order, which is why the
    // icon returns between the other two.
    EXPECT_EQ(chips(), (std::vector<QString>{"temperature", "fan1"}));
    screen.tapSwitch("Show icon");
    EXPECT_EQ(chips(), (std::vector<QString>{"temperature", "icon", "fan1"}));
}

// The order's arrows are made again at each move: the keyboard keeps its place on the moved chip, and Tab
// reaches the arrows between the rows above and below them.
TEST(SettingsViewTest, OrderArrowsKeepTheKeyboard) {
    Screen screen;
    auto& s = *screen.settings;
    s.setNotchWidget(false);
    s.setMenuBarStats({NotchStat::icon, NotchStat::temperature, NotchStat::fan1});
    s.setMenuBarOrder(
        {NotchStat::icon, NotchStat::temperature, NotchStat::fan1, NotchStat::rail, NotchStat::fan0});
    SettingsView& view = screen.make(2);
    QApplication::setActiveWindow(&view);
    // Without an active window there is no focus widget, and the key presses below would have no
    // target, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto arrow = [&](const QString& chip, bool left) {
        auto* w = screen.row("Order")->control()->findChild<QWidget*>(chip);
        return w->findChildren<QAbstractButton*>().at(left ? 0 : 1);
    };
    // Sends the key to whatever has the focus now, then handles pending events so that rebuilt
    // arrows and a moved focus are in place before the next check.
    auto press = [](int key) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QApplication::processEvents();
    };
    arrow("icon", false)->setFocus(Qt::TabFocusReason);
    // Each press moves the icon one place right: icon, temperature, fan1 becomes temperature,
    // icon, fan1, and the second press makes it temperature, fan1, icon.
    press(Qt::Key_Space);
    EXPECT_EQ(s.menuBarOrder().front(), NotchStat::temperature);
    EXPECT_EQ(QApplication::focusWidget(), arrow("icon", false)); // the moved chip's same arrow
    press(Qt::Key_Space);
    EXPECT_EQ(s.menuBarOrder().at(2), NotchStat::icon);
    // The last chip cannot go further right, so its right arrow is disabled and cannot hold the
    // focus; the left one takes it.
    EXPECT_EQ(QApplication::focusWidget(), arrow("icon", true)); // at the end: its other arrow

    // Tab order, made again twice: the row above, the arrows in their order, the row below.
    arrow("temperature", false)->setFocus(Qt::TabFocusReason); // the first enabled arrow
    press(Qt::Key_Backtab);
    EXPECT_TRUE(screen.row("Show right fan")->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), arrow("temperature", false));
    // Disabled arrows are skipped by Tab. The middle chip offers both of its arrows, while the
    // icon, now last, offers only the left one.
    for (auto [chip, left] : {std::pair{"fan1", true}, std::pair{"fan1", false}, std::pair{"icon", true}}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), arrow(chip, left)) << chip << left;
    }
    press(Qt::Key_Tab);
    EXPECT_TRUE(screen.row("Logo")->isAncestorOf(QApplication::focusWidget()));
}

TEST(SettingsViewTest, StyleRowsAndIconTiles) {
    Screen screen;
    screen.fixture.shell.application = true;
    auto& s = *screen.settings;
    screen.make();
    screen.tapSegment("Logo", 2);
    EXPECT_EQ(s.markStyle(), MarkStyle::dot);
    // The two colour rows list their options in opposite orders.
    screen.tapSegment("Logo color", 1);
    // Index 1 means colourful in this row but monochrome in the thermal rail row below, so an
    // index must not be carried from one row to the other.
    EXPECT_EQ(s.iconStyle(), MenuBarIconStyle::colorful);
    screen.tapSegment("Thermal rail", 1);
    EXPECT_EQ(s.railTint(), RailTint::monochrome);
    screen.tapSegment("Click", 1);
    EXPECT_EQ(s.clickAction(), ClickAction::menu);

    auto* picker = screen.row("App icon")->control();
    auto* milled = picker->findChild<QAbstractButton*>("milled");
    ASSERT_NE(milled, nullptr);
    EXPECT_EQ(milled->toolTip(), "Milled");
    EXPECT_EQ(milled->accessibleName(), "Milled app icon");
    // Taken before the click so that the two pictures can be compared once the tile is chosen.
    const QImage before = milled->grab().toImage();
    QTest::mouseClick(milled, Qt::LeftButton);
    EXPECT_EQ(s.appIcon(), AppIconStyle::milled);
    EXPECT_EQ(screen.fixture.shell.icon, AppIconStyle::milled); // the application icon follows
    EXPECT_EQ(screen.row("App icon")->note(),
              "Brushed plate, bevelled blades, the hub as an anodised inlay.");
    // The chosen tile's outline is the accent, two points wide.
    const QImage after = milled->grab().toImage();
    EXPECT_NE(before, after);
}

TEST(SettingsViewTest, FanControlRows) {
    Screen screen;
    auto& s = *screen.settings;
    screen.make();
    const QString celsius =
        "Hands every fan back to the system above 95°C, whatever the curve says. 98°C is a "
        "hard backstop no setting can turn off.";
    EXPECT_EQ(screen.row("Safety cutoff")->note(), celsius);
    // The unit is changed in the store and not by a tap, so the open view has to rewrite the note
    // by itself: 95 °C is exactly 203 °F, and 98 °C, 208.4 °F, is displayed as 208.
    s.setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_TRUE(screen.row("Safety cutoff")->note()->contains("203°F"));
    EXPECT_TRUE(screen.row("Safety cutoff")->note()->contains("208°F"));
    screen.tapSwitch("Safety cutoff");
    EXPECT_FALSE(s.safetyCutoff());
    screen.tapSwitch("Restore my speeds at login");
    EXPECT_TRUE(s.restoreAtLogin());
    screen.tapSegment("Ramp smoothing", 2);
    EXPECT_EQ(s.rampSmoothing(), RampSmoothing::heavy);
    // Reopened: the pill on the third segment.
    screen.make();
    // The new view has received no taps, so its pill can only have been placed from the stored
    // value.
    EXPECT_EQ(screen.control<SegmentedRow>("Ramp smoothing")->selectedIndex(), 2);
}

TEST(SettingsViewTest, HelperRowPerStatusAndAction) {
    Screen screen;
    auto& view = screen.make();
    auto* helperRow = screen.row("Privileged helper");
    auto* action = helperRow->control()->findChild<QAbstractButton*>("helperAction");
    auto* remove = helperRow->control()->findChild<QAbstractButton*>("helperRemove");
    auto* failure = view.findChild<QLabel*>("helperFailure");
    ASSERT_TRUE(action && remove && failure);
    // Keeps the event loop running until the current action has finished, for at most 20 seconds.
    // It returns false on a timeout, so callers assert the result.
    auto settle = [&] { return QTest::qWaitFor([&] { return !screen.helper->busy(); }, 20000); };

    // Read when the screen appeared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.helper->hasStatus(); }, 20000));
    struct Case {
        HelperStatus status;
        QString action;
        std::optional<QString> badge;
        bool attention, remove;
    } cases[] = {
        {HelperStatus::notInstalled, "Install\u2026", "SET UP", true, false},
        {HelperStatus::silent, "Reinstall\u2026", "NOT ANSWERING", true, true},
        {HelperStatus::stale, "Update\u2026", "OUT OF DATE", true, true},
        {HelperStatus::current, "Reinstall\u2026", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        screen.fake.status = c.status;
        screen.helper->refreshStatus();
        // A refresh may deliver its answer later through the event loop, so the test waits for the
        // new status before it looks at the row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.helper->status() == c.status; }, 20000));
        EXPECT_EQ(action->text(), c.action);
        EXPECT_EQ(helperRow->badge(), c.badge);
        EXPECT_EQ(helperRow->attention(), c.attention);
        EXPECT_EQ(remove->isVisibleTo(&view), c.remove);
    }

    // A failed install shows its text; the status is read again.
    screen.fake.status = HelperStatus::notInstalled;
    screen.helper->refreshStatus();
    screen.fake.nextFailure = Failure{Failure::Failed{"The system refused the request."}};
    // First install attempt. It fails, so the fake's status stays notInstalled and the attempt
    // still counts in the total checked further down.
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(failure->isVisibleTo(&view));
    EXPECT_EQ(failure->text(), "The system refused the request.");
    EXPECT_EQ(failure->palette().color(QPalette::WindowText).rgb(),
              Theme::current(*screen.settings).hot.rgb());
    // Installed from a terminal meanwhile: the next reading finds it answering, and the failure goes.
    screen.fake.status = HelperStatus::current;
    screen.helper->refreshStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.helper->status() == HelperStatus::current; }, 20000));
    EXPECT_FALSE(failure->isVisibleTo(&view));
    screen.fake.status = HelperStatus::notInstalled;
    screen.helper->refreshStatus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen.helper->status() == HelperStatus::notInstalled; }, 20000));

    // The next attempt clears it at once and, held open, disables both buttons: a second click starts
    // nothing.
    std::promise<void> release;
    // Replaced while no action is running. The next one will block on this future until the
    // promise is fulfilled, which keeps the busy state steady for the checks in between.
    screen.fake.gate = release.get_future().share();
    screen.fake.nextFailure.reset();
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_TRUE(screen.helper->busy());
    EXPECT_FALSE(failure->isVisibleTo(&view));
    EXPECT_FALSE(action->isEnabled());
    QTest::mouseClick(action, Qt::LeftButton);
    // Calls the helper directly, past the disabled button, so the refusal to start a second action
    // is checked in HelperActions as well as in the row.
    screen.helper->install();
    // Must come before settle(): the action cannot finish while the gate is closed, and the wait
    // would run into its time limit.
    release.set_value();
    ASSERT_TRUE(settle());
    // One failed attempt plus the held one. Had the second click or the direct call started
    // anything, the count would be higher.
    EXPECT_EQ(screen.fake.installs.load(), 2);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(screen.helper->status(), HelperStatus::current);
    // Two installs were attempted but only the second succeeded, so the callback ran once: a
    // failed install is not announced.
    EXPECT_EQ(screen.fake.announced, 1);
    EXPECT_TRUE(remove->isVisibleTo(&view));

    // A cancelled prompt of "Remove…" shows nothing and keeps the helper.
    screen.fake.nextFailure = Failure{Failure::Cancelled{}};
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(failure->isVisibleTo(&view));
    EXPECT_EQ(screen.helper->status(), HelperStatus::current);
    screen.fake.nextFailure.reset();
    // The default would leave the status at current even after a successful removal, so the
    // outcome is changed before the click.
    screen.fake.afterAction = HelperStatus::notInstalled;
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(settle());
    // The cancelled attempt counts too, so the successful removal is the second.
    EXPECT_EQ(screen.fake.removals.load(), 2);
    EXPECT_EQ(action->text(), "Install\u2026");
    EXPECT_FALSE(remove->isVisibleTo(&view));
}

TEST(SettingsViewTest, HelperFailureGivenAtCreation) {
    Screen screen;
    auto& view = screen.make(2, true, QString("The helper was installed, but it is not answering."));
    auto* failure = view.findChild<QLabel*>("helperFailure");
    // No action has run on this screen, so the text can only come from the argument given to the
    // constructor.
    EXPECT_TRUE(failure->isVisibleTo(&view));
    EXPECT_EQ(failure->text(), "The helper was installed, but it is not answering.");
}

TEST(SettingsViewTest, CommandLinkRow) {
    Screen screen;
    const std::string home = screen.folders.file("home-bin"), local = screen.folders.file("usr-local-bin");
    auto& view = screen.make();
    // Found by object name because this row's title changes with its state, so a lookup by title
    // would work in only one of the two.
    auto* install = view.findChild<SettingsRow*>("installRow");
    auto* copy = install->control()->findChild<CopyButton*>();
    auto* path = install->control()->findChild<QLabel*>("linkedPath");
    // Neither folder exists.
    EXPECT_EQ(install->title(), "norlo is not on your PATH yet");
    EXPECT_TRUE(copy->isVisibleTo(&view));
    // With no folder to use, the command falls back to the second one and creates it, with sudo
    // for both steps. The executable's path is in single quotes so that the shell takes it as one
    // word.
    EXPECT_EQ(copy->textToCopy().toStdString(),
              "sudo mkdir -p " + local + " && sudo ln -sf '/opt/norlo/bin/norlo' " + local + "/norlo");
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copy->textToCopy());

    // A writable folder of the user's: linked there, no sudo.
    std::filesystem::create_directories(home);
    // The folders are examined again on refresh(). It updates the row in place, so the pointers
    // taken above remain usable.
    screen.view->refresh();
    EXPECT_EQ(copy->textToCopy().toStdString(), "ln -sf '/opt/norlo/bin/norlo' " + home + "/norlo");

    // A link in either folder: the first one is shown, no copy button.
    std::filesystem::create_directories(local);
    // An empty regular file is enough to count as present. The temporary stream is closed at the
    // end of the statement, so the file exists before the refresh.
    std::ofstream(local + "/norlo") << "";
    screen.view->refresh();
    EXPECT_EQ(install->title(), "norlo is on your PATH");
    // The first folder exists but holds no command yet, so the search goes on to the second. Once
    // the file is added there too, the first folder wins.
    EXPECT_EQ(path->text().toStdString(), local + "/norlo");
    EXPECT_FALSE(copy->isVisibleTo(&view));
    std::ofstream(home + "/norlo") << "";
    screen.view->refresh();
    EXPECT_EQ(path->text().toStdString(), home + "/norlo");

    // The switch's note names what reaches Norlo here (a launcher, not the Mac's Shortcuts app).
    const auto note = screen.row("Control from other apps")->note();
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->startsWith("Let scripts, launchers and other apps")) << note->toStdString();

    // The examples stay whatever the switch says.
    screen.tapSwitch("Control from other apps");
    EXPECT_TRUE(screen.settings->remoteControl());
    EXPECT_NE(screen.row("In a terminal"), nullptr);
    // The address is in single quotes because an unquoted question mark is a wildcard to the
    // shell.
    EXPECT_EQ(screen.row("From a launcher or script")->control()->findChild<CopyButton*>()->textToCopy(),
              "xdg-open 'norlo://boost?for=5s'");
}

// Every switch and segment answers assistive technology's own action as it answers a click: the store
// changes, not only the drawing.
TEST(SettingsViewTest, SwitchesAndSegmentsActThroughTheirAccessibleActions) {
    Screen screen;
    screen.make();
    auto& s = *screen.settings;
    struct Case {
        const char* title;
        std::function<bool()> on;
    };
    // Each function reads the store and not the widget, so a switch that only redraws itself fails
    // the checks below.
    const Case switches[] = {
        {"Show in taskbar", [&] { return s.showDock(); }},
        {"Show in the tray", [&] { return s.showMenuBar(); }},
        {"Launch at login", [&] { return s.launchAtLogin(); }},
    };
    for (const Case& c : switches) {
        auto* toggle = screen.control<ThemedSwitch>(c.title);
        ASSERT_NE(toggle, nullptr) << c.title;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_NE(face, nullptr) << c.title;
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr) << c.title;
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction())) << c.title;
        // The starting value is read and not assumed, so the case holds whatever the default of
        // that setting is.
        const bool before = c.on();
        EXPECT_EQ(face->state().checked, before) << c.title;
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(c.on(), !before) << c.title << ": toggled by its action";
        EXPECT_EQ(toggle->isChecked(), !before) << c.title;
        // The click undoes the accessible action, so both ways are shown to reach the same setting
        // and the store ends as it began.
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(c.on(), before) << c.title << ": and back by a click";
    }
    // A segment is pressed the same way.
    auto* unit = screen.control<SegmentedRow>("Temperature unit");
    ASSERT_NE(unit, nullptr);
    QAccessibleInterface* fahrenheit = QAccessible::queryAccessibleInterface(unit->segmentButton(1));
    ASSERT_NE(fahrenheit, nullptr);
    ASSERT_NE(fahrenheit->actionInterface(), nullptr);
    const QStringList names = fahrenheit->actionInterface()->actionNames();
    ASSERT_FALSE(names.isEmpty());
    // Uses the first action the segment offers, whatever its name, because that is what assistive
    // technology can discover without knowing the widget.
    fahrenheit->actionInterface()->doAction(names.front());
    QApplication::processEvents();
    EXPECT_EQ(s.temperatureUnit(), TemperatureUnit::fahrenheit);
}

// A screen reader hears every switch as a check box under its row's title, on or off as its checked state;
// a description repeating the state would be read after it as a second "On" or "Off".
TEST(SettingsViewTest, EverySwitchIsHeardAsItsRowsTitleAndItsCheckedState) {
    Screen screen;
    screen.make();
    const QList<ThemedSwitch*> toggles = screen.view->findChildren<ThemedSwitch*>();
    // Without this an empty list would let the loop pass without checking a single switch.
    ASSERT_FALSE(toggles.isEmpty());
    for (ThemedSwitch* toggle : toggles) {
        // The switch has to be a direct child of its row; wrapped in another widget, the cast
        // would give null and the next line would stop the test.
        auto* row = qobject_cast<SettingsRow*>(toggle->parentWidget());
        ASSERT_NE(row, nullptr);
        const std::string title = row->title().toStdString();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_NE(face, nullptr) << title;
        EXPECT_EQ(face->role(), QAccessible::CheckBox) << title;
        EXPECT_EQ(face->text(QAccessible::Name), row->title()) << title;
        EXPECT_EQ(face->text(QAccessible::Description), QString()) << title;
        EXPECT_EQ(face->text(QAccessible::Value), QString()) << title;
        for (bool on : {true, false}) {
            // Sets the state without a click, as the model does, and tries both values so that
            // each is seen at least once as a real change.
            toggle->setChecked(on);
            EXPECT_TRUE(face->state().checkable) << title;
            // The checked state is a one-bit integer field, so it is converted to bool before
            // being compared with one.
            EXPECT_EQ(bool(face->state().checked), on) << title;
            EXPECT_EQ(face->text(QAccessible::Description), QString()) << title << (on ? ": on" : ": off");
        }
    }
}
