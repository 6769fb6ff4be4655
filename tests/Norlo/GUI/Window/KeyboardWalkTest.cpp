// The window with the keyboard alone: on every screen the Tab key goes round every control shown, the
// sidebar's and the stats rail's included, and each control it lands on has a name a screen reader says.
#include <algorithm>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Window/AppWindowView.h"
#include "tests/Norlo/GUI/Window/TabStops.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"
#include "tests/Norlo/GUI/Window/WindowTour.h"

using namespace norlo;
using WS = SheetModel::WindowScreen;

namespace {

std::string nameOf(QWidget* w) {
    return std::string(w->metaObject()->className()) + " '" + w->accessibleName().toStdString() + "'";
}

// The controls the Tab key lands on from `start`, in order, once round. A control that walks parts of its
// own with the key (a curve's points) counts once.
std::vector<QWidget*> tabRound(QWidget* start) {
    std::vector<QWidget*> round;
    start->setFocus(Qt::TabFocusReason);
    test::WindowFixture::settle();
    for (int presses = 0; presses < 400; ++presses) {
        QWidget* w = QApplication::focusWidget();
        if (w == nullptr || (w == start && presses > 0 && round.back() != start)) {
            break;
        }
        if (round.empty() || round.back() != w) {
            round.push_back(w);
        }
        QTest::keyClick(w, Qt::Key_Tab);
        test::WindowFixture::settle();
    }
    return round;
}

using test::ownTabStops;

bool contains(const std::vector<QWidget*>& list, QWidget* w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// One round of the Tab key over `root` reaches every control shown there, and each it lands on is named.
void checkRound(QWidget* root) {
    const std::vector<QWidget*> stops = ownTabStops(root);
    ASSERT_FALSE(stops.empty());
    const std::vector<QWidget*> round = tabRound(stops.front());
    for (QWidget* w : stops) {
        EXPECT_TRUE(contains(round, w)) << nameOf(w) << " is not reached";
    }
    for (QWidget* w : round) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty()) << nameOf(w) << " has no name";
    }
}

} // namespace

TEST(KeyboardWalk, TabGoesRoundEveryControlShownAndEachHasAName) {
    test::TourWindow w;
    ASSERT_TRUE(w.showActive());
    for (const WS screen : {WS::overview, WS::fans, WS::presets, WS::sensors, WS::history, WS::settings}) {
        SCOPED_TRACE(int(screen));
        w.go(screen);
        checkRound(w.view.get());
    }
}

// The sheets over the window: the preset editor (with a curve of its own) and the chart editor.
TEST(KeyboardWalk, TabGoesRoundEverySheetsControlsAndEachHasAName) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));
    test::withEachSheet(view, *f.model, checkRound);
}
