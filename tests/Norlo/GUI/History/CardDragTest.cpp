/*
 * Exercises the reordering of history cards by drag and by move command, without any widgets. A
 * drag runs in a fixed order: setFrames supplies the card rectangles, change picks a card up and
 * follows the pointer, putDown yields the order to store and the point to settle on, and settled
 * lets the card go. The stored order is passed in on each call and may be empty or out of date, so
 * it is reconciled with the cards present before it is used.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Norlo/GUI/History/CardDrag.h"

using namespace norlo;

namespace {

using Ids = std::vector<std::string>;

const Ids present = {"cpuTemp", "gpuTemp", "socPower", "fanSpeed"};

// Four cards of 300 × 196 in two columns 14 apart.
std::map<std::string, QRectF> frames(const Ids& order) {
    std::map<std::string, QRectF> out;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The steps are card size plus gap, 300 + 14 across and 196 + 14 down, so index 3 lands at
        // (314, 210).
        out[order[i]] = QRectF(double(i % 2) * 314, std::floor(double(i) / 2) * 210, 300, 196);
    }
    return out;
}

TEST(CardDragTest, ArrangingStoredOrdersAgainstThePresentCards) {
    CardDrag drag;
    EXPECT_EQ(drag.arranged({}, present), present);
    // The stored order leads, "deleted" drops out because no such card is present, and the two
    // cards it lacks follow in their present order.
    EXPECT_EQ(drag.arranged({"fanSpeed", "deleted", "cpuTemp"}, present),
              (Ids{"fanSpeed", "cpuTemp", "gpuTemp", "socPower"}));
    Ids withNew = present;
    withNew.push_back("NEW");
    EXPECT_EQ(drag.arranged({"fanSpeed", "cpuTemp", "gpuTemp", "socPower"}, withNew),
              (Ids{"fanSpeed", "cpuTemp", "gpuTemp", "socPower", "NEW"}));
}

TEST(CardDragTest, InnerMarginDecidesWhetherThePointerIsOverASlot) {
    const std::vector<HistoryCardOrder::Slot> pickUp = {{0, 0, 300, 196}, {314, 0, 300, 30}};
    // At x 10 the pointer is within the first card but still in its margin, so there is no slot; x
    // 20 is past the margin and gives index 0.
    EXPECT_FALSE(HistoryCardOrder::slot(10, 100, pickUp, CardDrag::slotMargin).has_value());
    EXPECT_EQ(HistoryCardOrder::slot(20, 100, pickUp, CardDrag::slotMargin), 0u);
    // A 30-high card's margin is 10: 11 inside counts, 9 does not.
    EXPECT_EQ(HistoryCardOrder::slot(400, 11, pickUp, CardDrag::slotMargin), 1u);
    EXPECT_FALSE(HistoryCardOrder::slot(400, 9, pickUp, CardDrag::slotMargin).has_value());
}

TEST(CardDragTest, CarryingTheFirstCardOntoTheThirdSlotAndBack) {
    CardDrag drag;
    drag.setFrames(frames(present));
    const Ids stored;
    const QPointF start(150, 98);
    drag.change("cpuTemp", start, QPointF(160, 100), stored, present);
    EXPECT_EQ(drag.held(), std::optional<std::string>("cpuTemp"));
    // The grab is the pointer's offset inside the card at the start of the drag: (150, 98) less
    // the frame's origin (0, 0), not the current point (160, 100).
    EXPECT_EQ(drag.grab(), QSizeF(150, 98));
    EXPECT_EQ(drag.heldSize(), QSizeF(300, 196));
    // The pointer is still over the card's own slot, so no drag order exists yet.
    EXPECT_FALSE(drag.dragOrder().has_value());

    // y 310 lies in the third slot, which spans 210 to 406. The card is taken out and put in at
    // index 2, so the two cards it passed move up one place.
    drag.change("cpuTemp", start, QPointF(150, 310), stored, present); // over the third slot
    EXPECT_EQ(drag.arranged(stored, present), (Ids{"gpuTemp", "socPower", "cpuTemp", "fanSpeed"}));
    // Repeated moves within one slot must not shift the cards again, or they would keep changing
    // places under a pointer that barely moves.
    drag.change("cpuTemp", start, QPointF(155, 315), stored, present); // still there: unchanged
    EXPECT_EQ(drag.arranged(stored, present), (Ids{"gpuTemp", "socPower", "cpuTemp", "fanSpeed"}));
    drag.change("cpuTemp", start, QPointF(150, 98), stored, present); // back onto the first slot
    EXPECT_EQ(drag.arranged(stored, present), present);
    // Over the gap between pickUp: nothing changes.
    drag.change("cpuTemp", start, QPointF(307, 98), stored, present);
    // x 307 falls between the first card's right edge at 300 and the second's left edge at 314.
    EXPECT_EQ(drag.arranged(stored, present), present);
}

TEST(CardDragTest, PutDownStoresTheArrangedOrderAndSettlesOnTheNewSlot) {
    CardDrag drag;
    drag.setFrames(frames(present));
    const QPointF start(150, 98);
    drag.change("cpuTemp", start, QPointF(150, 310), {}, present);
    // A release for another card does nothing.
    EXPECT_FALSE(drag.putDown("gpuTemp", {}, present).has_value());
    // The refused release above must leave the drag running, since this one still has to find the
    // card and its new order.
    const auto down = drag.putDown("cpuTemp", {}, present);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->store, (Ids{"gpuTemp", "socPower", "cpuTemp", "fanSpeed"}));
    // Third slot (0, 210) plus the grab offset.
    EXPECT_EQ(down->target, QPointF(150, 308));
    // Putting down ends the drag order at once, while the card stays held until settled is called
    // with its id.
    EXPECT_FALSE(drag.dragOrder().has_value());
    EXPECT_EQ(drag.held(), std::optional<std::string>("cpuTemp")); // still settling
    drag.settled("cpuTemp");
    EXPECT_FALSE(drag.held().has_value());
}

TEST(CardDragTest, PutDownWithoutMovingStoresOnlyWhenTheStoredListDiffers) {
    CardDrag drag;
    drag.setFrames(frames(present));
    // The second card's frame starts at (314, 0), so the grab is (86, 50). Ten points of travel
    // stay in its slot, and the target below is the frame's origin plus the grab, (400, 50) again.
    drag.change("gpuTemp", {400, 50}, {410, 50}, present, present);
    auto down = drag.putDown("gpuTemp", present, present);
    ASSERT_TRUE(down.has_value());
    EXPECT_FALSE(down->store.has_value());
    EXPECT_EQ(down->target, QPointF(400, 50));
    // An empty stored list (a fresh install) is written out by the first put-down.
    drag.change("gpuTemp", {400, 50}, {410, 50}, {}, present);
    down = drag.putDown("gpuTemp", {}, present);
    EXPECT_EQ(down->store, present);
}

TEST(CardDragTest, ANewDragDuringSettlingKeepsItsCard) {
    CardDrag drag;
    drag.setFrames(frames(present));
    drag.change("cpuTemp", {150, 98}, {160, 98}, {}, present);
    drag.putDown("cpuTemp", {}, present);
    drag.change("fanSpeed", {464, 308}, {470, 308}, {}, present);
    // The settled id must be compared with the held card; clearing it regardless would drop
    // fanSpeed in the middle of its drag.
    drag.settled("cpuTemp"); // the earlier settling ends late
    EXPECT_EQ(drag.held(), std::optional<std::string>("fanSpeed"));
}

TEST(CardDragTest, CardWithoutAFrameIsPickedUpWithTheZeroRectangle) {
    CardDrag drag;
    drag.change("cpuTemp", {50, 60}, {70, 60}, {}, present);
    EXPECT_EQ(drag.heldSize(), QSizeF(0, 0));
    // setFrames was not called, so there are no slots to hit and the order cannot change during
    // this drag.
    EXPECT_TRUE(drag.pickUpSlots().empty());
    const auto down = drag.putDown("cpuTemp", {}, present);
    // No slot to go home to: it settles where it was released.
    EXPECT_EQ(down->target, QPointF(70, 60));
}

TEST(CardDragTest, MoveCommands) {
    struct Row {
        const char* id;
        int by;
        bool can;
        std::optional<Ids> moved;
    };
    // A move of -1 or 1 swaps the card with its neighbour. The first card cannot go earlier, the
    // last cannot go later, and an id not in the list cannot move; in those cases canMove is false
    // and moved returns no order.
    const std::vector<Row> rows = {
        {"cpuTemp", -1, false, std::nullopt},
        {"cpuTemp", 1, true, Ids{"gpuTemp", "cpuTemp", "socPower", "fanSpeed"}},
        {"fanSpeed", 1, false, std::nullopt},
        {"fanSpeed", -1, true, Ids{"cpuTemp", "gpuTemp", "fanSpeed", "socPower"}},
        {"absent", -1, false, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CardDrag::canMove(present, row.id, row.by), row.can) << row.id << row.by;
        EXPECT_EQ(CardDrag::moved(present, row.id, row.by), row.moved) << row.id << row.by;
    }
}

} // namespace
