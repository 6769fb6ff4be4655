// The history screen with the keyboard alone and through the accessible interface: the cards as Tab stops
// in the order they are shown, their ring, the keys that edit a chart and open its menu, and where the
// keyboard goes when the chart editor closes.

#include <cstdlib>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/History/CustomChartEditor.h"
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/History/SensorPicker.h"
#include "Norlo/GUI/History/TextButton.h"
#include "Norlo/GUI/Kit/GlyphButton.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/History/HistoryScreenFixture.h"

using namespace norlo;

namespace {

using Ids = std::vector<std::string>;

std::vector<SensorReading> cardSensors() {
    return {{"CPU Performance Core 1", "TC1C", 61, true}, {"CPU Performance Core 2", "TC2C", 64, true}};
}

CustomChart twoCoreChart(const std::string& name) {
    CustomChart c;
    c.id = Uuid::random();
    c.name = name;
    c.keys = {"TC1C", "TC2C"};
    c.reading = ChartReading::max;
    return c;
}

// A shown, active history screen over a settings store that holds one custom chart.
struct KeyboardFixture : test::HistoryScreenFixture {
    CustomChart custom = twoCoreChart("Cores");

    KeyboardFixture() : HistoryScreenFixture(cardSensors()) {
        settings->setCustomCharts({custom});
        screen->rebuild();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    HistoryCardGrid& grid() { return *screen->grid(); }
    HistoryChartCard* card(const std::string& id) { return grid().card(id); }
    HistoryChartCard* customCard() { return card(custom.id.toString()); }
    CustomChartEditor* editor() { return qobject_cast<CustomChartEditor*>(screen->editorSheet()); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // The stops Tab reaches from `from`, `count` presses on.
    static std::vector<QWidget*> tabbing(QWidget* from, std::size_t count) {
        from->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> reached{focused()};
        for (std::size_t i = 1; i < count; ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            reached.push_back(focused());
        }
        return reached;
    }
    std::vector<QWidget*> cardsThenTile() {
        std::vector<QWidget*> out;
        for (HistoryChartCard* c : grid().cardsInOrder()) {
            out.push_back(c);
        }
        out.push_back(grid().tile());
        return out;
    }
};

TEST(HistoryCardKeyboard, TabWalksTheCardsAsShownThenTheTile) {
    test::LanguageGuard english(std::string("en"));
    KeyboardFixture f;
    const std::string customId = f.custom.id.toString();
    ASSERT_EQ(f.grid().arrangedIds(), (Ids{"cpuTemp", "gpuTemp", "socPower", "fanSpeed", customId}));
    EXPECT_EQ(KeyboardFixture::tabbing(f.card("cpuTemp"), 6), f.cardsThenTile());

    // A stored order, a card moved from its menu and a chart made after the screen: Tab follows each.
    f.settings->setHistoryCardOrder({customId, "fanSpeed"});
    f.screen->rebuild();
    f.card("cpuTemp")->moveBy(1);
    CustomChart later = twoCoreChart("Later");
    f.settings->setCustomCharts({f.custom, later});
    f.screen->rebuild();
    ASSERT_EQ(f.grid().arrangedIds(),
              (Ids{customId, "fanSpeed", "gpuTemp", "cpuTemp", "socPower", later.id.toString()}));
    EXPECT_EQ(KeyboardFixture::tabbing(f.customCard(), 7), f.cardsThenTile());

    // Shift+Tab goes back the same way.
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Backtab);
    EXPECT_EQ(KeyboardFixture::focused(), f.card(later.id.toString()));
}

// The range picker is one Tab stop before the cards, named for a screen reader; the arrows change the range
// and the focus goes with the chosen one.
TEST(HistoryCardKeyboard, TheRangePickerIsOneStopWalkedWithTheArrows) {
    test::LanguageGuard english(std::string("en"));
    KeyboardFixture f;
    SegmentedRow* picker = f.screen->rangePicker();
    EXPECT_EQ(picker->accessibleName(), "Range");
    const std::vector<QWidget*> stops = KeyboardFixture::tabbing(picker->segmentButton(0), 2);
    EXPECT_EQ(stops[1], f.cardsThenTile().front());
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Backtab);
    ASSERT_EQ(KeyboardFixture::focused(), picker->segmentButton(0));
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Right);
    EXPECT_EQ(f.screen->range(), HistoryRange::fiveMinutes);
    EXPECT_EQ(KeyboardFixture::focused(), picker->segmentButton(1));
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_End);
    EXPECT_EQ(f.screen->range(), HistoryRanges::allCases.back());
    EXPECT_EQ(KeyboardFixture::focused(), picker->segmentButton(6));
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Tab);
    EXPECT_EQ(KeyboardFixture::focused(), f.cardsThenTile().front());
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Backtab);
    EXPECT_EQ(KeyboardFixture::focused(), picker->segmentButton(6));
}

int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The ring shows along the card's edge when the keyboard brought the focus, in either scheme, and not for
// focus from elsewhere; the card's face inside is untouched.
TEST(HistoryCardKeyboard, TheRingShowsForKeyboardFocusOnly) {
    KeyboardFixture f;
    for (const bool dark : {true, false}) {
        const Theme& theme = Theme::of(dark);
        f.screen->setTheme(theme);
        HistoryChartCard* c = f.card("gpuTemp");
        HistoryChartCard* other = f.card("cpuTemp");
        const QPoint edge(1, c->height() / 2);
        const QPoint inside(8, c->height() / 2);
        other->setFocus(Qt::TabFocusReason);
        const QImage plain = c->grab().toImage();
        c->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(hasKeyboardFocus(c));
        const QImage ringed = c->grab().toImage();
        EXPECT_LT(colourDistance(ringed.pixelColor(edge), theme.accent),
                  colourDistance(plain.pixelColor(edge), theme.accent) / 3)
            << dark;
        EXPECT_EQ(ringed.pixelColor(inside), plain.pixelColor(inside)) << dark;
        other->setFocus(Qt::OtherFocusReason);
        c->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(c->grab().toImage().pixelColor(edge), plain.pixelColor(edge))
            << "focus not from the keyboard";
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(c->grab().toImage().pixelColor(edge), plain.pixelColor(edge))
            << "the ring goes with the focus";
    }
}

TEST(HistoryCardKeyboard, ReturnOrSpaceEditsACustomChartOnly) {
    KeyboardFixture f;
    std::vector<std::string> opened;
    f.screen->presentEditor = [&opened](const CustomChart& c, bool isNew) {
        EXPECT_FALSE(isNew);
        opened.push_back(c.name);
    };
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        f.card("cpuTemp")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.card("cpuTemp"), key);
        f.customCard()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.customCard(), key);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"Cores", "Cores", "Cores"}));
    // Not a Tab stop of its own: the card stands for it.
    EXPECT_EQ(f.customCard()->editButton()->focusPolicy(), Qt::NoFocus);
}

// Shift+F10 opens the card's menu at the card with its first live entry ready; Return there moves it.
TEST(HistoryCardKeyboard, TheMenuKeyReordersTheFocusedCard) {
    test::LanguageGuard english(std::string("en"));
    KeyboardFixture f;
    struct Case {
        std::string id;
        QString active; // the entry ready for Return
        Ids after;
    };
    const std::string customId = f.custom.id.toString();
    const std::vector<Case> cases = {
        {"cpuTemp", "Move later", {"gpuTemp", "cpuTemp", "socPower", "fanSpeed", customId}},
        {"socPower", "Move earlier", {"gpuTemp", "socPower", "cpuTemp", "fanSpeed", customId}},
        {customId, "Move earlier", {"gpuTemp", "socPower", "cpuTemp", customId, "fanSpeed"}},
    };
    for (const Case& c : cases) {
        HistoryChartCard* card = f.card(c.id);
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = f.grid().contextMenu();
        ASSERT_NE(menu, nullptr) << c.id;
        ASSERT_TRUE(menu->isVisible()) << c.id;
        EXPECT_TRUE(card->rect().contains(card->mapFromGlobal(menu->pos()))) << "opens at the card";
        ASSERT_NE(menu->activeAction(), nullptr) << c.id;
        EXPECT_EQ(menu->activeAction()->text(), c.active) << c.id;
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(f.settings->historyCardOrder(), c.after) << c.id;
        EXPECT_EQ(f.window.focusWidget(), card) << "the keyboard stays on the moved card";
        if (KeyboardFixture::focused() == card) {
            EXPECT_TRUE(hasKeyboardFocus(card)) << "and its ring";
        }
    }
}

TEST(HistoryCardKeyboard, AScreenReaderHearsTheCardAndReachesItsActions) {
    test::LanguageGuard english(std::string("en"));
    KeyboardFixture f;
    std::vector<std::string> opened;
    f.screen->presentEditor = [&opened](const CustomChart& c, bool) { opened.push_back(c.name); };

    QAccessibleInterface* builtIn = QAccessible::queryAccessibleInterface(f.card("cpuTemp"));
    QAccessibleInterface* custom = QAccessible::queryAccessibleInterface(f.customCard());
    ASSERT_NE(builtIn, nullptr);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(builtIn->role(), QAccessible::Chart);
    EXPECT_EQ(builtIn->text(QAccessible::Name), "CPU temperature");
    EXPECT_EQ(custom->text(QAccessible::Name), "Cores");
    // The figure the header shows, with its unit, then the chart's reading.
    EXPECT_TRUE(custom->text(QAccessible::Description).startsWith("64.0 \u00B0C"))
        << custom->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(custom->text(QAccessible::Description).endsWith("Hottest of 2 sensors"));

    EXPECT_TRUE(builtIn->state().focusable);
    f.card("cpuTemp")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(builtIn->state().focused);

    QAccessibleActionInterface* actions = custom->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList names = actions->actionNames();
    for (const QString& name :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction(),
          QString("Move earlier"), QString("Move later")}) {
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    }
    EXPECT_EQ(actions->localizedActionName(QAccessibleActionInterface::pressAction()), "Edit chart");
    EXPECT_FALSE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
    EXPECT_FALSE(
        builtIn->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
        << "a built-in chart has nothing to edit";

    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, (std::vector<std::string>{"Cores"}));
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_NE(f.grid().contextMenu(), nullptr);
    EXPECT_TRUE(f.grid().contextMenu()->isVisible());
    f.grid().contextMenu()->close();
}

// The editor opens with the keyboard on its name, the close button plain; Escape gives the keyboard back
// to the card that opened it, ringed when the keyboard opened it and plain when the pointer did; a chart
// deleted from its sheet leaves the keyboard on the card now in its place.
TEST(HistoryCardKeyboard, TheEditorStartsAtTheNameAndGivesTheKeyboardBack) {
    test::LanguageGuard english(std::string("en"));
    KeyboardFixture f;
    HistoryChartCard* card = f.customCard();
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    CustomChartEditor* editor = f.editor();
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    EXPECT_EQ(KeyboardFixture::focused(), editor->nameField());
    for (auto* close : editor->findChildren<GlyphButton*>()) {
        EXPECT_FALSE(hasKeyboardFocus(close)) << "no ring before a key moves the focus";
    }
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(f.editor(), nullptr);
    EXPECT_EQ(KeyboardFixture::focused(), card);
    EXPECT_TRUE(hasKeyboardFocus(card));

    // Opened with the pointer from the edit button: the focus comes back without the ring.
    QTest::mouseClick(card->editButton(), Qt::LeftButton);
    ASSERT_NE(f.editor(), nullptr);
    QTest::keyClick(f.editor()->nameField(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(KeyboardFixture::focused(), card);
    EXPECT_FALSE(hasKeyboardFocus(card));

    // Deleted from its sheet: the keyboard lands on the card that takes its place.
    f.card("fanSpeed")->moveBy(1); // the custom card now fourth, fan speed last
    QTest::keyClick(card, Qt::Key_Backtab);
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Tab);
    ASSERT_TRUE(hasKeyboardFocus(card));
    QTest::keyClick(card, Qt::Key_Space);
    ASSERT_NE(f.editor(), nullptr);
    ASSERT_NE(f.editor()->deleteButton(), nullptr);
    f.editor()->deleteButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(f.grid().card(f.custom.id.toString()), nullptr);
    EXPECT_EQ(KeyboardFixture::focused(), f.card("fanSpeed"));
    EXPECT_TRUE(hasKeyboardFocus(f.card("fanSpeed")));
}

// In the editor's sensor list Tab goes from the search to the first section's title, its "Select all"
// and its rows, each ringed; Space ticks the row.
TEST(HistoryCardKeyboard, TheSensorListIsWalkedWithTabAndTickedWithSpace) {
    test::LanguageGuard english(std::string("en"));
    KeyboardFixture f;
    f.grid().tile()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.grid().tile(), Qt::Key_Space);
    CustomChartEditor* editor = f.editor();
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->picker()->searchField()->setFocus(Qt::TabFocusReason);
    QStringList reached;
    QWidget* title = nullptr;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Tab);
        reached << KeyboardFixture::focused()->accessibleName();
        EXPECT_TRUE(hasKeyboardFocus(KeyboardFixture::focused())) << i;
        title = i == 0 ? KeyboardFixture::focused() : title;
    }
    EXPECT_EQ(reached.join(" | ").toStdString(), "CPU | Select all | CPU Performance Core 1");
    QTest::keyClick(KeyboardFixture::focused(), Qt::Key_Space);
    EXPECT_EQ(editor->draft().keys, (std::vector<std::string>{"TC1C"}));

    // The title's ring has room: the chevron and the count keep clear of the edges it runs along.
    ASSERT_NE(title, nullptr);
    const QImage plain = title->grab().toImage();
    const QColor ground = plain.pixelColor(0, 0);
    int left = plain.width();
    int right = -1;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixelColor(x, y) != ground) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GE(left, 4);
    EXPECT_LE(right, plain.width() - 5);
    title->setFocus(Qt::TabFocusReason);
    EXPECT_NE(title->grab().toImage().pixelColor(1, plain.height() / 2), ground) << "ringed";
}

} // namespace
