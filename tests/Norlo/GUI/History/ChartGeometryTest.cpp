/*
 * Checks the arithmetic and wording behind the history charts with plain values, so no widget is
 * created. A range fixes how many slots a chart has and how many seconds each bucket spans. The
 * trace turns slots into x positions and slides left by the phase, and the hover lookup runs the
 * same mapping backwards, so the two must agree on step and phase. Tests that compare wording set
 * the language first, because labels change with it. TraceState remembers what it last committed,
 * so the order of calls in its tests matters.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Norlo/GUI/History/ChartGeometry.h"
#include "Norlo/GUI/History/HistoryRange.h"
#include "support/LanguageGuard.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::nan;

TEST(HistoryRangeTest, BucketsSlotsAndLabels) {
    struct Row {
        HistoryRange range;
        const char* label;
        std::int64_t seconds;
        std::int64_t slotCount;
        std::int64_t bucket;
    };
    // In each row the seconds equal slotCount times bucket, for example 100 * 3 = 300 for five
    // minutes and 96 * 300 = 28800 for eight hours. A new row has to divide evenly in the same
    // way.
    const std::vector<Row> rows = {
        {HistoryRange::oneMinute, "1m", 60, 60, 1},
        {HistoryRange::fiveMinutes, "5m", 300, 100, 3},
        {HistoryRange::fifteenMinutes, "15m", 900, 90, 10},
        {HistoryRange::thirtyMinutes, "30m", 1800, 90, 20},
        {HistoryRange::hour, "1h", 3600, 90, 40},
        {HistoryRange::eightHours, "8h", 28800, 96, 300},
        {HistoryRange::day, "24h", 86400, 96, 900},
    };
    test::LanguageGuard english(std::string("en"));
    // A range added to allCases without a row here fails at this point instead of going untested.
    ASSERT_EQ(rows.size(), HistoryRanges::allCases.size());
    for (const Row& row : rows) {
        EXPECT_EQ(HistoryRanges::label(row.range), row.label);
        EXPECT_EQ(HistoryRanges::seconds(row.range), row.seconds) << row.label;
        EXPECT_EQ(HistoryRanges::slotCount(row.range), row.slotCount) << row.label;
        EXPECT_EQ(HistoryRanges::bucket(row.range), row.bucket) << row.label;
        // The enum's integer value must convert back to the same range, which is what lets a plain
        // index stand for a range.
        EXPECT_EQ(HistoryRanges::fromRaw(int(row.range)), row.range);
    }
    const ChartWindow window = ChartWindow::of(HistoryRange::fiveMinutes, 500, 12.5);
    // Slot count 100, bucket 3 and length 300 come from the range; 500 and 12.5 are passed through
    // unchanged.
    EXPECT_EQ(window, (ChartWindow{100, 3, 500, 12.5, 300}));
}

TEST(HistoryRangeTest, PickerIndexOutsideTheRangesSelectsOneMinute) {
    // Seven ranges take the indexes 0 to 6, so -1 and 7 are the nearest values outside on either
    // side. fromRaw reports them as empty, while forPickerIndex falls back to one minute.
    for (int index : {-1, 7, 1000}) {
        EXPECT_FALSE(HistoryRanges::fromRaw(index).has_value()) << index;
        EXPECT_EQ(HistoryRanges::forPickerIndex(index), HistoryRange::oneMinute) << index;
    }
    EXPECT_EQ(HistoryRanges::forPickerIndex(6), HistoryRange::day);
}

TEST(ChartGeometryTest, TraceSitsOneStepBeyondTheEdgeAtPhaseZero) {
    // 62 points over 60 slotCount in 600 points of width.
    const auto atZero = ChartGeometry::trace(600, 60, 62, 0);
    // The step is 600 / 60 = 10, and 62 points span 61 steps, hence a width of 610. The newest
    // point therefore waits 10 beyond the right edge and reaches 600 when the phase is 1.
    EXPECT_EQ(atZero.step, 10);
    EXPECT_EQ(atZero.width, 610);
    EXPECT_EQ(atZero.x0, 0);
    EXPECT_EQ(atZero.x(61), 610);
    const auto atOne = ChartGeometry::trace(600, 60, 62, 1);
    EXPECT_EQ(atOne.x0, -10);
    EXPECT_EQ(atOne.x(61), 600);
    // No slotCount count as one; a single point still spans one step.
    EXPECT_EQ(ChartGeometry::trace(100, 0, 1, 0).width, 100);
}

TEST(ChartGeometryTest, HoverFollowsTheScrollingTrace) {
    struct Row {
        double x;
        double width;
        std::size_t points;
        double phase;
        std::optional<std::int64_t> fromEnd;
    };
    // The index is the distance from the trace's start in steps, rounded and then clamped. At x
    // 600 and phase 0 it is 600 / 10 = 60, one before the newest index 61. At phase 0.5 the trace
    // starts at -5, so 605 / 10 = 60.5 rounds up to 61 and the result is 0. Zero width or fewer
    // than two points gives no index.
    const std::vector<Row> rows = {
        {600, 600, 62, 0, 1},   // right edge: idx 60
        {0, 600, 62, 0, 61},    // left edge
        {600, 600, 62, 0.5, 0}, // the newest point reaches the edge halfway through the bucket
        {-500, 600, 62, 0, 61}, // clamped at the oldest
        {900, 600, 62, 1, 0},   // clamped at the newest
        {300, 0, 62, 0, std::nullopt}, {300, 600, 1, 0, std::nullopt}, {300, 600, 0, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ChartGeometry::fromEnd(row.x, row.width, 60, row.points, row.phase), row.fromEnd)
            << row.x << " " << row.width << " " << row.points << " " << row.phase;
    }
}

TEST(ChartGeometryTest, DurationsAndElapsedLabels) {
    test::LanguageGuard english(std::string("en"));
    struct Row {
        double seconds;
        const char* duration;
        const char* elapsed;
    };
    // The two formats round differently. For 59.9 the duration drops the fraction and the elapsed
    // label rounds to 60s. The elapsed label changes to minutes at 90 unrounded seconds, so 89.6
    // still reads 90s, and it has no hours: 5400 is 90m beside a duration of 2 h.
    const std::vector<Row> rows = {
        {59, "59 s", "59s"},  {59.9, "59 s", "60s"},    {89.6, "1 min", "90s"}, {90, "2 min", "2m"},
        {5400, "2 h", "90m"}, {86400, "24 h", "1440m"}, {0, "0 s", "0s"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ChartGeometry::duration(row.seconds), row.duration) << row.seconds;
        EXPECT_EQ(ChartGeometry::elapsedLabel(row.seconds), row.elapsed) << row.seconds;
    }
    EXPECT_EQ(ChartGeometry::collecting(12, 60), "Collecting \u2014 12 s of 1 min so far");
}

TEST(ChartGeometryTest, AxisLabelsPerRangeAndHoverAges) {
    test::LanguageGuard english(std::string("en"));
    using Labels = std::array<std::string, 3>;
    EXPECT_EQ(ChartGeometry::axisLabels(60), (Labels{"60s ago", "30s ago", "now"}));
    // The middle label is half the range: 150 s is 2.5 minutes, which rounds up to 3m.
    EXPECT_EQ(ChartGeometry::axisLabels(300), (Labels{"5m ago", "3m ago", "now"}));
    EXPECT_EQ(ChartGeometry::axisLabels(86400), (Labels{"1440m ago", "720m ago", "now"}));
    EXPECT_EQ(ChartGeometry::hoverAge(0, 1), "now");
    // The age is the steps from the end times the bucket. Half a second still reads as now, and 3
    // * 900 = 2700 s reads as 45m.
    EXPECT_EQ(ChartGeometry::hoverAge(1, 0.5), "now");
    EXPECT_EQ(ChartGeometry::hoverAge(5, 1), "5s ago");
    EXPECT_EQ(ChartGeometry::hoverAge(3, 900), "45m ago");

    // The axis sentences are German around the plain elapsed marks; the pointer's readout stays plain.
    test::LanguageGuard german(std::string("de"));
    EXPECT_EQ(ChartGeometry::axisLabels(60), (Labels{"vor 60s", "vor 30s", "jetzt"}));
    EXPECT_EQ(ChartGeometry::axisLabels(86400), (Labels{"vor 1440m", "vor 720m", "jetzt"}));
    EXPECT_EQ(ChartGeometry::hoverAge(0, 1), "now");
    EXPECT_EQ(ChartGeometry::hoverAge(3, 900), "45m ago");
}

TEST(ChartGeometryTest, PhaseIsZeroWithoutASampleOrUnderReduceMotion) {
    const ChartWindow none{60, 1, 10, std::nullopt, 60};
    EXPECT_EQ(ChartGeometry::phase(none, 100, false), 0);
    const ChartWindow window{60, 1, 10, 100.0, 60};
    // The last sample came at 100.0 and the bucket lasts one second, so at 100.25 a quarter of it
    // has passed.
    EXPECT_NEAR(ChartGeometry::phase(window, 100.25, false), 0.25, 1e-12);
    EXPECT_EQ(ChartGeometry::phase(window, 100.25, true), 0);
    EXPECT_EQ(ChartGeometry::refreshIntervalMs(1), 33);
    // The interval grows more slowly than its argument: three times the input gives 83 ms, not 99.
    EXPECT_EQ(ChartGeometry::refreshIntervalMs(3), 83);
}

TEST(ChartGeometryTest, MessagesAxisValuesAndHeaderValue) {
    using M = ChartGeometry::Message;
    struct Row {
        std::vector<double> points;
        M message;
        bool axis;
    };
    // A single NaN gives noSensors although one number gives collecting, so the NaN test has to
    // come before the point count. An empty series must not pass as all NaN. One finite value
    // among NaNs is enough for a trace and axis values.
    const std::vector<Row> rows = {
        {{}, M::collecting, false},        {{5}, M::collecting, false}, {{nan}, M::noSensors, false},
        {{nan, nan}, M::noSensors, false}, {{nan, 4}, M::none, true},   {{1, 2}, M::none, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ChartGeometry::message(row.points), row.message) << row.points.size();
        EXPECT_EQ(ChartGeometry::showsAxisValues(row.points), row.axis) << row.points.size();
    }
    const std::vector<double> points{1, 2, 3};
    EXPECT_EQ(ChartGeometry::headerValue(9, points, std::nullopt), 9);
    // The hover index counts back from the newest point, so 0 picks 3 and 2 picks 1.
    EXPECT_EQ(ChartGeometry::headerValue(9, points, 0), 3);
    EXPECT_EQ(ChartGeometry::headerValue(9, points, 2), 1);
    // The series shrank under the pointer: the live value again.
    EXPECT_EQ(ChartGeometry::headerValue(9, points, 5), 9);
    // A flat domain is widened for the marker: the value sits on the bottom edge.
    EXPECT_EQ(ChartGeometry::valueY(5, 5, 5, 112), 112);
    // The top of the domain is drawn 4 below the upper edge, not on it.
    EXPECT_EQ(ChartGeometry::valueY(10, 0, 10, 112), 4);
}

TEST(TraceStateTest, BuiltInChartsNeverMorphOrCrossfade) {
    TraceState state;
    EXPECT_EQ(state.observe({"", 60, 1}, {1, 2}, false), TraceState::Change::none);
    // Count and sample number both change here, which still starts no animation for an empty
    // identity observed with false.
    EXPECT_EQ(state.observe({"", 100, 2}, {1, 2, 3}, false), TraceState::Change::none);
    const std::vector<double> now{4, 5, 6};
    // Comparing addresses shows that the caller's own vector is returned, not a stored copy.
    EXPECT_EQ(&state.drawnPoints("", now), &now);
    EXPECT_EQ(state.generation(), 0);
}

// Each observation is judged against the key committed by the one before, so these steps cannot be
// reordered or dropped on their own.
TEST(TraceStateTest, MorphWhenOnlyOneOfIdentityAndCountChangesCrossfadeWhenBoth) {
    TraceState state;
    const std::vector<double> first{1, 2, 3};
    // The first observation commits without animation.
    EXPECT_EQ(state.observe({"average A,B", 3, 10}, first, true), TraceState::Change::commit);
    EXPECT_EQ(state.generation(), 0);
    // A new sample alone: no change of identity.
    EXPECT_EQ(state.observe({"average A,B", 3, 11}, first, true), TraceState::Change::commit);
    // Identity changes, same count: morph (no new generation).
    const std::vector<double> reread{4, 5, 6};
    EXPECT_EQ(state.observe({"max A,B", 3, 11}, reread, true), TraceState::Change::commit);
    EXPECT_EQ(state.generation(), 0);
    // Range change alone: another count, same identity.
    const std::vector<double> longer{4, 5, 6, 7};
    EXPECT_EQ(state.observe({"max A,B", 4, 11}, longer, true), TraceState::Change::commit);
    EXPECT_EQ(state.generation(), 0);
    // Both change: crossfade under a new generation.
    const std::vector<double> other{1, 1};
    // The identity goes from max A,B to min A and the count from 4 to 2, so there is no matching
    // trace to morph from and the generation rises to 1.
    EXPECT_EQ(state.observe({"min A", 2, 11}, other, true), TraceState::Change::crossfade);
    EXPECT_EQ(state.generation(), 1);
    EXPECT_EQ(state.drawnPoints("min A", other), other);
    // Until a new commit, a chart whose identity and count both moved still draws the committed points.
    EXPECT_EQ(state.drawnPoints("median A", first), other);
    // Observing the same key again changes nothing.
    EXPECT_EQ(state.observe({"min A", 2, 11}, other, true), TraceState::Change::none);
}

} // namespace
