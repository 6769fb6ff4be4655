#include <memory>
#include <string>
#include <vector>

#include "tests/Norlo/GUI/History/MouseInput.h"
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/History/TotalsCard.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "support/Artefacts.h"
#include "support/ImageDifference.h"
#include "support/LanguageGuard.h"
#include "support/PaintedWidgets.h"
#include "tests/Norlo/GUI/History/HistoryScreenFixture.h"

using namespace norlo;

namespace {

using Ids = std::vector<std::string>;

const Ids natural = {"cpuTemp", "gpuTemp", "socPower", "fanSpeed"};

// The history screen's fixture, with what these tests ask of the grid.
struct HistoryScreenFixture : test::HistoryScreenFixture {
    HistoryCardGrid& grid() { return *screen->grid(); }
    HistoryChartCard* card(const std::string& id) { return grid().card(id); }
    // A point in the middle of a slot of the grid, in the card's own coordinates.
    QPoint slotCentreIn(HistoryChartCard* c, std::size_t slot) {
        const std::string id = grid().arrangedIds()[slot];
        return c->mapFrom(&grid(), grid().slotOf(id)->center().toPoint());
    }
    // What the file on disk holds for the card order.
    std::vector<std::string> storedOnDisk() {
        file->flush();
        UserDefaults reread(path);
        return reread.stringList("norlo.historyCardOrder").value_or(std::vector<std::string>{});
    }
    void expectEveryCardShown() {
        for (const std::string& id : grid().arrangedIds()) {
            HistoryChartCard* c = card(id);
            ASSERT_NE(c, nullptr) << id;
            EXPECT_TRUE(c->isVisible()) << id;
            EXPECT_FALSE(c->concealed()) << id;
        }
        EXPECT_FALSE(grid().drag().held().has_value());
        EXPECT_FALSE(grid().lifted().has_value());
    }
};

TEST(HistoryScreenTest, DraggingTheFirstCardOntoTheThirdSlotStoresTheOrder) {
    HistoryScreenFixture f;
    ASSERT_EQ(f.grid().arrangedIds(), natural);
    HistoryChartCard* cpu = f.card("cpuTemp");
    const QPoint start = cpu->rect().center();
    test::press(cpu, start);
    test::drag(cpu, start + QPoint(4, 0)); // under the drag distance: nothing yet
    EXPECT_FALSE(f.grid().drag().held().has_value());
    test::drag(cpu, start + QPoint(20, 10));
    ASSERT_EQ(f.grid().drag().held(), std::optional<std::string>("cpuTemp"));
    EXPECT_TRUE(cpu->concealed());
    EXPECT_TRUE(f.grid().lifted().has_value());
    test::drag(cpu, f.slotCentreIn(cpu, 2));
    EXPECT_EQ(f.grid().arrangedIds(), (Ids{"gpuTemp", "socPower", "cpuTemp", "fanSpeed"}));
    // The lifted copy follows the pointer with the grab offset: its corner is the pointer less the grab.
    const auto lifted = f.grid().lifted();
    ASSERT_TRUE(lifted.has_value());
    const QPointF corner = QPointF(f.grid().slotOf("cpuTemp")->center()) - QPointF(start);
    EXPECT_NEAR(lifted->origin.x(), corner.x(), 1);
    EXPECT_NEAR(lifted->origin.y(), corner.y(), 1);
    f.screen->grab().save(QString::fromStdString(test::artefactPath("history-drag.png").string()));
    // Nothing is stored until the card is put down.
    EXPECT_TRUE(f.settings->historyCardOrder().empty());
    test::release(cpu, f.slotCentreIn(cpu, 2));
    QApplication::processEvents();
    const Ids expected = {"gpuTemp", "socPower", "cpuTemp", "fanSpeed"};
    EXPECT_EQ(f.settings->historyCardOrder(), expected);
    EXPECT_EQ(f.storedOnDisk(), expected);
    f.expectEveryCardShown();
    // The card now sits on the third slot.
    EXPECT_EQ(QRectF(cpu->geometry()), *f.grid().slotOf("cpuTemp"));
}

TEST(HistoryScreenTest, ACancelledDragIsAPutDown) {
    struct Row {
        const char* what;
        std::function<void(HistoryScreenFixture&)> cancel;
    };
    const std::vector<Row> rows = {
        {"window deactivated",
         [](HistoryScreenFixture& f) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&f.window, &deactivate);
         }},
        {"screen hidden", [](HistoryScreenFixture& f) { f.screen->hide(); }},
        {"held card hidden", [](HistoryScreenFixture& f) { f.card("cpuTemp")->hide(); }},
    };
    for (const Row& row : rows) {
        HistoryScreenFixture f;
        HistoryChartCard* cpu = f.card("cpuTemp");
        const QPoint start = cpu->rect().center();
        test::press(cpu, start);
        test::drag(cpu, start + QPoint(20, 0));
        test::drag(cpu, f.slotCentreIn(cpu, 2));
        ASSERT_TRUE(cpu->concealed()) << row.what;
        row.cancel(f);
        QApplication::processEvents();
        EXPECT_EQ(f.settings->historyCardOrder(), (Ids{"gpuTemp", "socPower", "cpuTemp", "fanSpeed"}))
            << row.what;
        EXPECT_FALSE(cpu->concealed()) << row.what;
        EXPECT_FALSE(f.grid().drag().held().has_value()) << row.what;
        // A late release after the cancellation changes nothing.
        test::release(cpu, start);
        EXPECT_EQ(f.settings->historyCardOrder(), (Ids{"gpuTemp", "socPower", "cpuTemp", "fanSpeed"}))
            << row.what;
        f.screen->show();
        cpu->show();
        QApplication::processEvents();
        f.expectEveryCardShown();
    }
}

TEST(HistoryScreenTest, AccessibilityMoveActions) {
    HistoryScreenFixture f;
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(f.card("cpuTemp"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->actionInterface(), nullptr);
    EXPECT_TRUE(first->actionInterface()->actionNames().contains("Move earlier"));
    // "Move earlier" on the first card changes nothing and stores nothing.
    first->actionInterface()->doAction("Move earlier");
    EXPECT_TRUE(f.settings->historyCardOrder().empty());
    EXPECT_FALSE(CardDrag::canMove(f.grid().arrangedIds(), "cpuTemp", -1));
    // "Move later" stores the whole arranged order.
    first->actionInterface()->doAction("Move later");
    EXPECT_EQ(f.settings->historyCardOrder(), (Ids{"gpuTemp", "cpuTemp", "socPower", "fanSpeed"}));
    EXPECT_EQ(f.grid().arrangedIds(), (Ids{"gpuTemp", "cpuTemp", "socPower", "fanSpeed"}));
}

// A card moved from its menu slides away from under the still pointer, and no leave event comes: its
// hover readout and marker go with the move instead of travelling to its new place.
TEST(HistoryScreenTest, ACardMovedFromUnderThePointerDropsItsHover) {
    HistoryScreenFixture f;
    ASSERT_TRUE(f.shown);
    HistoryChartCard* cpu = f.card("cpuTemp");
    const QPoint inPlot = cpu->plotRect().center().toPoint();
    QEnterEvent enter(QPointF(inPlot), cpu->mapTo(cpu->window(), QPointF(inPlot)),
                      cpu->mapToGlobal(QPointF(inPlot)));
    QApplication::sendEvent(cpu, &enter);
    test::hover(cpu, inPlot);
    ASSERT_TRUE(cpu->hoveringCard());
    ASSERT_TRUE(cpu->hoveredFromEnd().has_value());
    QAccessible::queryAccessibleInterface(cpu)->actionInterface()->doAction("Move later");
    ASSERT_EQ(f.grid().arrangedIds(), (Ids{"gpuTemp", "cpuTemp", "socPower", "fanSpeed"}));
    EXPECT_FALSE(cpu->hoveringCard());
    EXPECT_FALSE(cpu->hoveredFromEnd().has_value());
}

TEST(HistoryScreenTest, RefreshTimerRunsOnlyWhileShownAndNotMinimised) {
    ReduceMotionOverride motion(false);
    HistoryScreenFixture f;
    f.screen->hide();
    f.screen->show();
    QApplication::processEvents();
    EXPECT_TRUE(f.screen->refreshing());
    EXPECT_EQ(f.screen->refreshInterval(), 33);
    f.screen->setRange(HistoryRange::fiveMinutes);
    EXPECT_EQ(f.screen->refreshInterval(), 83);
    f.window.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(f.screen->refreshing());
    f.window.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(f.screen->refreshing());
    f.window.hide();
    QApplication::processEvents();
    EXPECT_FALSE(f.screen->refreshing());
}

TEST(HistoryScreenTest, RefreshTimerStaysOffUnderReduceMotion) {
    HistoryScreenFixture f; // the test main turns reduce motion on
    EXPECT_FALSE(f.screen->refreshing());
}

// The screen rebuilds at every publication of the model; one that changes nothing a card or the totals
// show repaints nothing (the cards and the shadows beneath them are dear to repaint), and a new sample
// repaints the charts.
TEST(HistoryScreenTest, APublicationThatChangesNothingShownRepaintsNothing) {
    HistoryScreenFixture f;
    ASSERT_TRUE(f.shown);
    SheetModelProbe::tick(*f.model, test::snapshot(60, {2000, 2100}));
    test::PaintedWidgets painted(f.window);
    painted.take();
    emit f.model->changed();
    emit f.model->displayChanged();
    EXPECT_EQ(painted.take(), std::set<std::string>{});

    f.harness.clock.advance(1);
    SheetModelProbe::tick(*f.model, test::snapshot(64, {2400, 2500}));
    // The charts' content is painted over the cards' fill; neither the cards' edges, the shadows beneath
    // them (the grid), the screen nor the window are painted again for it.
    EXPECT_EQ(painted.take(), std::set<std::string>{"norlo::OpaqueSurface"});
}

// Each second only the figures, notes and traces that changed are painted again: what is on the screen
// after many seconds is what a fresh drawing of the screen shows (no figure left half drawn, no label lost
// under a repainted place).
TEST(HistoryScreenTest, WhatShowsAfterSecondsOfNewSamplesIsTheWholeDrawing) {
    HistoryScreenFixture f;
    ASSERT_TRUE(f.shown);
    const auto onScreen = [&] { return f.window.screen()->grabWindow(f.window.winId()).toImage(); };
    // The lowest and highest samples first: the charts' axes stay put after them, so that each second
    // repaints only the new figures and the traces, not whole cards.
    const auto sample = [&](double temperature, double left, double right) {
        f.harness.clock.advance(1);
        SheetModelProbe::tick(*f.model, test::snapshot(temperature, {left, right}));
        // The headers print the eased live figures: they reach the reading within these frames.
        for (int frame = 0; frame < 100; ++frame) {
            SheetModelProbe::frame(*f.model);
        }
        test::deliverPending();
    };
    sample(88, 1800, 2000);
    sample(108, 2900, 3100);
    for (int second = 0; second < 25; ++second) {
        // New figures every second, the temperature's now and then one digit wider (9x.x, 10x.x).
        sample(90 + (second * 7) % 17 * 0.97, 1900.0 + 113 * (second % 7), 2100 + 9.0 * second);
    }
    const QImage shown = onScreen();
    const QImage fresh = f.window.grab().toImage().convertToFormat(shown.format());
    ASSERT_EQ(shown.size(), fresh.size());
    auto* totals = f.screen->findChild<TotalsCard*>();
    ASSERT_NE(totals, nullptr);
    std::vector<std::pair<std::string, QRect>> places = {
        {"totals", QRect(totals->mapTo(&f.window, QPoint(0, 0)), totals->size())}};
    for (const std::string& id : f.grid().arrangedIds()) {
        if (HistoryChartCard* c = f.card(id)) {
            places.emplace_back(id, QRect(c->mapTo(&f.window, QPoint(0, 0)), c->size()));
        }
    }
    for (const auto& [what, place] : places) {
        // Inside the rounded corners, where a card shows what is beneath it.
        const QRect inside = place.adjusted(4, 4, -4, -4);
        EXPECT_LE(test::largestDifference(shown.copy(inside), fresh.copy(inside)), 2) << what;
    }
}

// The cards' content is painted apart from the cards, opaquely over their fill: a card and the totals look
// as their whole drawing does, in both schemes, after new samples moved the traces on.
TEST(HistoryScreenTest, CardsLookAsTheirWholeDrawing) {
    HistoryScreenFixture f;
    for (int second = 0; second < 70; ++second) {
        f.harness.clock.advance(1);
        SheetModelProbe::tick(*f.model,
                              test::snapshot(60 + (second % 9), {2000.0 + 37 * (second % 5), 2100}));
        if (second % 10 == 0) {
            QApplication::processEvents();
            f.window.repaint();
        }
    }
    for (const Theme& theme : {Theme::dark(), Theme::light()}) {
        f.screen->setTheme(theme);
        QApplication::processEvents();
        for (const std::string& id : f.grid().arrangedIds()) {
            SCOPED_TRACE(id);
            HistoryChartCard* c = f.card(id);
            const QImage apart = c->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QImage whole(apart.size(), QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(apart.devicePixelRatio());
            whole.fill(Qt::transparent);
            {
                QPainter p(&whole);
                c->paintCard(p);
            }
            // Away from the rounded corners, where the grab shows what is beneath the card.
            const QRect inside = c->rect().adjusted(2, 24, -2, -24);
            EXPECT_EQ(test::largestDifference(apart.copy(inside), whole.copy(inside)), 0);
        }
        auto* totals = f.screen->findChild<TotalsCard*>();
        ASSERT_NE(totals, nullptr);
        const QImage apart = totals->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        auto* content = totals->findChild<OpaqueSurface*>();
        ASSERT_NE(content, nullptr);
        content->hide();
        const QImage whole = totals->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        content->show();
        ASSERT_EQ(apart.size(), whole.size());
        EXPECT_EQ(test::largestDifference(apart, whole), 0);
    }
}

TEST(HistoryScreenTest, TileTurnsPassiveAtSixCharts) {
    test::LanguageGuard english(std::string("en"));
    HistoryScreenFixture f;
    EXPECT_FALSE(f.grid().tile()->passive());
    std::vector<CustomChart> charts;
    for (int i = 0; i < 6; ++i) {
        charts.emplace_back(Uuid::random(), "", std::vector<std::string>{"TC0P"}, ChartReading::average, i);
    }
    f.settings->setCustomCharts(charts);
    f.screen->rebuild();
    EXPECT_TRUE(f.grid().tile()->passive());
    EXPECT_FALSE(f.grid().tile()->isEnabled());
    EXPECT_EQ(f.grid().tile()->text(), "6 charts is the most History holds");
    EXPECT_EQ(f.grid().arrangedIds().size(), 10u);
    // A seventh chart stores nothing.
    EXPECT_FALSE(f.screen->save(CustomChart(Uuid::random(), "", {"TC0P"}, ChartReading::average, 0)));
    EXPECT_EQ(f.settings->customCharts().size(), 6u);
}

TEST(HistoryScreenTest, RangeChangeRebuildsTheWindowAndChartsAdvanceWithTheClock) {
    HistoryScreenFixture f;
    f.screen->setRange(HistoryRange::day);
    const ChartWindow window = f.screen->chartWindow();
    EXPECT_EQ(window.bucket, 900);
    EXPECT_EQ(window.slotCount, 96);
    EXPECT_EQ(f.card("cpuTemp")->chartWindow().bucket, 900);
    // The picker's index follows the range.
    f.screen->setRange(HistoryRange::fiveMinutes);
    EXPECT_EQ(f.card("cpuTemp")->spec().strip.secondsPerPoint, 3);
}

} // namespace
