/*
 * Checks the pure rules behind the presets screen and its chip rows: which preset counts as in
 * use, where the spark and speed lines lie, how widget slots change on save and toggle, and how
 * chips are ordered, placed and cut. Each test passes plain values in and compares the returned
 * ones, with no screen shown and no model built. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Norlo/GUI/Control/FlowChips.h"
#include "Norlo/GUI/Control/FlowLayout.h"
#include "Norlo/GUI/Control/PresetsRules.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "support/LanguageGuard.h"

using namespace norlo;
using Mode = SheetModel::Mode;

TEST(PresetsRules, InUseFollowsTheAppliedMode) {
    CustomPreset mine;
    mine.id = Uuid::random();
    // Copied from mine, so only the id differs and the false result for it further down must come
    // from the id.
    CustomPreset other = mine;
    other.id = Uuid::random();
    EXPECT_TRUE(PresetsRules::autoInUse(std::nullopt)) << "nothing applied yet: Auto";
    EXPECT_TRUE(PresetsRules::autoInUse(Mode::automatic));
    EXPECT_FALSE(PresetsRules::autoInUse(Mode::constant));
    EXPECT_FALSE(PresetsRules::presetInUse(Mode::constant, FanPreset::cool, FanPreset::cool))
        << "a selected preset alone is not in use";
    EXPECT_TRUE(PresetsRules::presetInUse(Mode::sensor, FanPreset::cool, FanPreset::cool));
    EXPECT_FALSE(PresetsRules::presetInUse(Mode::sensor, std::nullopt, FanPreset::cool));
    EXPECT_TRUE(PresetsRules::customInUse(Mode::sensor, mine, mine));
    EXPECT_FALSE(PresetsRules::customInUse(Mode::sensor, other, mine));
    // With nothing applied, even a matching custom preset is not in use; that state belongs to
    // Auto.
    EXPECT_FALSE(PresetsRules::customInUse(std::nullopt, mine, mine));
}

TEST(PresetsRules, SparkLinesAndTheAutoSpeedLine) {
    // The spark's height is scaled to the given size: 14 / 80 * 72 = 12.6, the same at x = 0 and
    // at the full width of 100.
    const auto maxPath = sparkPolyline(PresetsRules::spark(FanPreset::max), {100, 72});
    EXPECT_EQ(QPointF(maxPath.elementAt(0)), QPointF(0, 14.0 / 80 * 72)) << "flat at 14/80 of the height";
    EXPECT_EQ(QPointF(maxPath.elementAt(1)), QPointF(100, 14.0 / 80 * 72));
    EXPECT_TRUE(sparkPolyline({}, {100, 72}).isEmpty());

    // The speed runs from 1200 at the bottom (y = 72) to 6200 at the top (y = 0). For 3700 that is
    // (6200 - 3700) / 5000 * 72 = 36; speeds outside the range, such as 800 and 9000, are held at
    // the nearer edge.
    const FanGrid grid{30, 100, 6200, 1200};
    struct Case {
        double rpm;
        FanGrid grid;
        double y;
    };
    // Both ends equal leave a span of zero, which a plain ratio would divide by.
    const FanGrid flat{30, 100, 2000, 2000};
    const Case cases[] = {
        {1200, grid, 72}, {800, grid, 72},  {6200, grid, 0},
        {9000, grid, 0},  {3700, grid, 36}, {2100, flat, 0}, // equal ends: a higher speed at the top
        {2000, flat, 72},                                    // and otherwise the bottom
        {1900, flat, 72},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PresetsRules::autoLineY(c.rpm, c.grid, 72), c.y) << c.rpm;
    }
    EXPECT_DOUBLE_EQ(PresetsRules::autoLabelOffset(0, 72), 4);
    EXPECT_DOUBLE_EQ(PresetsRules::autoLabelOffset(72, 72), 58) << "never lower than 14 above the bottom";
}

TEST(PresetsRules, CountLineKeysSwitchAtTwo) {
    // The expected texts are English, so the language is set before the first line is built.
    test::LanguageGuard english("en");
    EXPECT_EQ(PresetsRules::countLine(0), "up to four \u2014 0 of 4 chosen");
    EXPECT_EQ(PresetsRules::countLine(1), "up to four \u2014 1 of 4 chosen");
    EXPECT_EQ(PresetsRules::countLine(2), "up to four \u2014 2 of 4 chosen, left to right");
}

TEST(PresetsRules, SavingPresetsAndTheirSlots) {
    CustomPreset a;
    a.id = Uuid::random();
    a.name = "Builds";
    CustomPreset b = a;
    b.id = Uuid::random();
    b.name = "Night";
    // A new preset is appended and takes the last slot while there is room.
    EXPECT_EQ(PresetsRules::savedList({a}, b).size(), 2U);
    // Slots hold names, not ids. The flag marks a new preset, which has no former name to pass.
    EXPECT_EQ(PresetsRules::savedSlots({"Silent", "Max"}, b, true, std::nullopt),
              (std::vector<std::string>{"Silent", "Max", "Night"}));
    const std::vector<std::string> full{"Silent", "Balanced", "Cool", "Max"};
    EXPECT_EQ(PresetsRules::savedSlots(full, b, true, std::nullopt), full) << "four taken: slots unchanged";

    // An edit replaces the stored preset; a rename carries its slot along, never leaving the old name.
    CustomPreset renamed = a;
    renamed.name = "Compiles";
    // The renamed copy keeps a's id, so it replaces the first entry in place and b stays second.
    const auto list = PresetsRules::savedList({a, b}, renamed);
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0].name, "Compiles");
    // The preset already carries its new name, so the old one has to be passed in to find the slot
    // to change.
    EXPECT_EQ(PresetsRules::savedSlots({"Builds", "Max"}, renamed, false, std::string("Builds")),
              (std::vector<std::string>{"Compiles", "Max"}));
    // Renamed onto a name already in the slots: one slot, not two.
    renamed.name = "Night";
    EXPECT_EQ(PresetsRules::savedSlots({"Builds", "Night"}, renamed, false, std::string("Builds")),
              (std::vector<std::string>{"Night"}));
    // Deleting a preset frees its slot.
    EXPECT_EQ(PresetsRules::slotsWithout({"Night", "Max", "Night"}, "Night"),
              (std::vector<std::string>{"Max"}));

    // Fullness is an argument here, not worked out from the list, so one slot can stand for a full
    // row. Unchoosing has to work even then, or a full row could never be changed.
    EXPECT_EQ(PresetsRules::toggledSlots({"Max"}, "Max", true), std::vector<std::string>{})
        << "unchoose when full";
    EXPECT_EQ(PresetsRules::toggledSlots(full, "Night", true), full);
    // A newly chosen name goes to the end, so the slots keep the order of choosing.
    EXPECT_EQ(PresetsRules::toggledSlots({"Max"}, "Cool", false), (std::vector<std::string>{"Max", "Cool"}));
}

TEST(FlowLayoutRules, RowsWrapAndOverflow) {
    // 60-wide chips in 100: each takes a row of its own (the second would end at 130).
    const auto narrow = flowPlacement({{60, 32}, {60, 32}}, 100.0, 10);
    // The second row starts at 42: the first row's height of 32 plus the spacing of 10.
    EXPECT_EQ(narrow.frames[1], QRectF(0, 42, 60, 32));
    // The width is the 100 on offer, not the 60 in use; the height is 32 + 10 + 32 = 74.
    EXPECT_EQ(narrow.size, QSizeF(100, 74));
    // A first chip wider than the row stays on the first row.
    const auto wide = flowPlacement({{150, 32}, {20, 20}}, 100.0, 10);
    EXPECT_EQ(wide.frames[0], QRectF(0, 0, 150, 32));
    EXPECT_EQ(wide.frames[1], QRectF(0, 42, 20, 20));
    // No width: one row, and the width counts a trailing spacing.
    const auto free = flowPlacement({{60, 32}, {40, 20}}, std::nullopt, 10);
    // 60 + 10 + 40 + 10 = 120, and the row is as high as its tallest chip.
    EXPECT_EQ(free.size, QSizeF(120, 32));
    EXPECT_EQ(flowPlacement({}, 100.0, 10).size, QSizeF(100, 0)) << "no items take no height";
}

TEST(FlowChipsRules, OrderSteppersAndFullness) {
    const std::vector<FlowChipItem> items{{"a", "A"}, {"b", "B"}, {"c", "C"}};
    // Chosen chips come first in the order of the chosen ids, then the rest in item order, so b
    // and a lead and c follows.
    const auto s = flowChipStates(items, {"b", "a"}, false, true);
    ASSERT_EQ(s.size(), 3U);
    EXPECT_EQ(s[0].item.id, "b");
    EXPECT_EQ(s[1].item.id, "a");
    EXPECT_EQ(s[2].item.id, "c");
    EXPECT_TRUE(s[0].steppers);
    EXPECT_FALSE(s[0].canMoveLeft);
    EXPECT_TRUE(s[0].canMoveRight);
    EXPECT_TRUE(s[1].canMoveLeft);
    EXPECT_FALSE(s[1].canMoveRight);
    EXPECT_FALSE(s[2].steppers);

    EXPECT_FALSE(flowChipStates(items, {"b"}, false, true)[0].steppers) << "one chosen: no steppers";
    EXPECT_FALSE(flowChipStates(items, {"b", "a"}, false, false)[0].steppers) << "no move: no steppers";
    // An id without an item shows nothing but still counts for positions.
    const auto ghost = flowChipStates(items, {"x", "a"}, false, true);
    EXPECT_EQ(ghost[0].item.id, "a");
    // Positions index the chosen ids, not the visible chips: x holds 0, so a is at 1 and can still
    // move left although it is drawn first.
    EXPECT_EQ(ghost[0].position, 1U);
    EXPECT_TRUE(ghost[0].canMoveLeft);
    // Full: unchosen chips are disabled, chosen ones still unchoose.
    const auto full = flowChipStates(items, {"a"}, true, true);
    EXPECT_TRUE(full[0].enabled);
    EXPECT_FALSE(full[1].enabled);
}

TEST(FlowChipsRules, ChipLabelTruncatesInTheMiddleOnlyWhenNeeded) {
    const QFont font = Fonts::system(12);
    EXPECT_EQ(chipLabelText("CPU die", font, 210.0, 210), "CPU die");
    const QString longName = "Thunderbolt left proximity controller temperature sensor average";
    const QString cut = chipLabelText(longName, font, 210.0, 400);
    EXPECT_NE(cut, longName);
    // The exact cut depends on the installed font, so the test checks the measured width, the
    // ellipsis and the kept beginning instead of a fixed string.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(cut), 210);
    EXPECT_TRUE(cut.contains(QChar(0x2026)));
    EXPECT_TRUE(cut.startsWith("Thunder"));
    EXPECT_EQ(chipLabelText(longName, font, std::nullopt, 10), longName) << "no limit: never cut";
}
