/*
 * Checks how cards are put in order. arrange merges saved ids with the cards present, reading
 * sorts frames into rows from left to right, and slot gives the index of the frame under a point,
 * or nothing.
 */
#include <gtest/gtest.h>

#include "NorloCore/HistoryCardOrder.h"

#include <cmath>

using namespace norlo;
using Slot = HistoryCardOrder::Slot;

namespace {

using Ids = std::vector<std::string>;

TEST(HistoryCardOrderTest, ArrangeMergesTheSavedOrderWithPresentCards) {
    // x is not present and the second b is a repeat, so both are dropped; c is missing from the
    // saved order and goes last.
    EXPECT_EQ(HistoryCardOrder::arrange({"b", "x", "a", "b"}, {"a", "b", "c"}), (Ids{"b", "a", "c"}));
    EXPECT_EQ(HistoryCardOrder::arrange({}, {"a", "b", "a"}), (Ids{"a", "b"}));
    EXPECT_TRUE(HistoryCardOrder::arrange({"a"}, {}).empty());

    CustomChart chart(*Uuid::parse("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"), "", {"A"}, ChartReading::max, 0);
    auto present = HistoryCardOrder::presentCards({chart});
    EXPECT_EQ(present,
              (Ids{"cpuTemp", "gpuTemp", "socPower", "fanSpeed", "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"}));
    EXPECT_EQ(HistoryCardOrder::arrange({"fanSpeed", "deleted"}, present).front(), "fanSpeed");
}

TEST(HistoryCardOrderTest, ReadingOrderRecognisesRowsWithinOnePoint) {
    // Tops 0 and 0.5 form one row, so x decides there although 200 is listed first.
    std::vector<Slot> frames = {{200, 0, 1, 1}, {0, 0.5, 1, 1}, {0, 150, 1, 1}, {200, 150.8, 1, 1}};
    EXPECT_EQ(HistoryCardOrder::reading(frames),
              (std::vector<Slot>{{0, 0.5, 1, 1}, {200, 0, 1, 1}, {0, 150, 1, 1}, {200, 150.8, 1, 1}}));
    // 1.5 points apart is another row, even when further right.
    std::vector<Slot> split = {{200, 0, 1, 1}, {0, 1.5, 1, 1}};
    EXPECT_EQ(HistoryCardOrder::reading(split), split);
    EXPECT_TRUE(HistoryCardOrder::reading({}).empty());
}

TEST(HistoryCardOrderTest, SlotUnderThePointer) {
    std::vector<Slot> one = {{0, 0, 300, 120}};
    // Each edge is moved in by 16 and counts as inside: 300 - 16 = 284 and 120 - 16 = 104.
    EXPECT_EQ(HistoryCardOrder::slot(16, 16, one, 16), 0u);
    EXPECT_FALSE(HistoryCardOrder::slot(15.9, 60, one, 16));
    EXPECT_EQ(HistoryCardOrder::slot(284, 104, one, 16), 0u);
    EXPECT_FALSE(HistoryCardOrder::slot(39.9, 60, one, 100)); // inset 40 = 120 / 3
    EXPECT_EQ(HistoryCardOrder::slot(40, 60, one, 100), 0u);

    std::vector<Slot> overlapping = {{0, 0, 100, 100}, {50, 50, 100, 100}, {60, 60, 100, 100}};
    // With the inset, the first frame covers 16 to 84 and the second 66 to 134, so both hold 75
    // and the first in the list wins. At 120 the second and third overlap, and the second wins.
    EXPECT_EQ(HistoryCardOrder::slot(75, 75, overlapping, 16), 0u);
    EXPECT_EQ(HistoryCardOrder::slot(120, 120, overlapping, 16), 1u);
    EXPECT_FALSE(HistoryCardOrder::slot(std::nan(""), 75, overlapping, 16));
    EXPECT_FALSE(HistoryCardOrder::slot(75, 75, {}, 16));
}

} // namespace
