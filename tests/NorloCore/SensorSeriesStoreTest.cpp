/*
 * Covers the sensor history and the chart lines computed from it. SensorSeriesStore numbers
 * samples absolutely from the first append, and each tracked key has a buffer that starts at its
 * own firstAbsolute, so positions stay valid when old values are dropped. ChartAggregate combines
 * the keys of one chart into a single line on the same numbering. It can be rebuilt from the store
 * or advanced after each append, and both ways must give the same result.
 */
#include <gtest/gtest.h>

#include "NorloCore/ChartAggregate.h"
#include "NorloCore/SensorSeriesStore.h"

#include <cmath>
#include <set>

using namespace norlo;

namespace {

CustomChart chartOf(const std::vector<std::string>& keys, ChartReading reading = ChartReading::average) {
    return CustomChart(Uuid{}, "", keys, reading, 0);
}

void appendMany(SensorSeriesStore& store, int count, const std::map<std::string, double>& readings = {}) {
    for (int i = 0; i < count; ++i) {
        store.append(readings);
    }
}

TEST(SensorSeriesStoreTest, AppendNumbersSamplesAbsolutely) {
    SensorSeriesStore store;
    store.append({{"TC0P", 50}});
    EXPECT_EQ(store.totalSamples(), 1);
    // Readings for keys that are not tracked are dropped, but the sample still counts, so later
    // buffers line up with the time that has passed.
    EXPECT_TRUE(store.buffers().empty());

    appendMany(store, 499);
    store.track({"A", "B"});
    // 1 + 499 samples came before, so the first value kept for "A" will be number 500.
    EXPECT_EQ(store.buffers().at("A").firstAbsolute, 500);
    store.append({{"A", 40.5}, {"B", 41}, {"untracked", 1}});
    store.append({{"A", 42}});
    store.append({{"A", 43}, {"B", 44}});
    EXPECT_EQ(store.totalSamples(), 503);
    EXPECT_EQ(store.buffers().at("A").values, (std::vector<float>{40.5f, 42, 43}));
    EXPECT_EQ(store.buffers().size(), 2u);

    // The position in the buffer is the absolute number minus firstAbsolute: 502 - 500 = 2 gives
    // the third value. 499 lies before the buffer and 503 is one past its end.
    EXPECT_EQ(store.value("A", 500), 40.5f);
    EXPECT_EQ(store.value("A", 502), 43.0f);
    EXPECT_FALSE(store.value("A", 499));
    EXPECT_FALSE(store.value("A", 503));
    EXPECT_FALSE(store.value("untracked", 500));
    auto missing = store.value("B", 501); // a second without a reading is a present NaN
    ASSERT_TRUE(missing);
    EXPECT_TRUE(std::isnan(*missing));
    // Subtracting 500 from the smallest 64-bit number would overflow, so the range has to be
    // checked without relying on that difference.
    EXPECT_FALSE(store.value("A", std::numeric_limits<std::int64_t>::min()));
    EXPECT_FALSE(store.value("A", std::numeric_limits<std::int64_t>::max()));
}

TEST(SensorSeriesStoreTest, TrackingKeepsRemovesAndAddsBuffers) {
    SensorSeriesStore store;
    store.track({"A", "B"});
    appendMany(store, 3, {{"A", 1}, {"B", 2}});
    // Tracking a new set replaces the old one: "B" stays in both and keeps its three values, "A"
    // loses its buffer, and "C" starts empty at the current total of 3.
    store.track({"B", "C"});
    EXPECT_EQ(store.buffers().count("A"), 0u);
    EXPECT_EQ(store.buffers().at("B").values.size(), 3u);
    EXPECT_EQ(store.buffers().at("C").firstAbsolute, 3);
    store.track({});
    EXPECT_TRUE(store.buffers().empty());
    EXPECT_EQ(store.totalSamples(), 3);
}

TEST(SensorSeriesStoreTest, BuffersDropTheirOldestInBlocks) {
    SensorSeriesStore store;
    store.track({"A"});
    appendMany(store, 88800, {{"A", 1}});
    EXPECT_EQ(store.buffers().at("A").values.size(), 88800u);
    EXPECT_EQ(store.buffers().at("A").firstAbsolute, 0);
    // A buffer may hold 88,800 values. The next one makes 88,801, and 600 are dropped at once,
    // leaving 88,201. Removing from the front of a vector moves everything behind it, so a full
    // buffer pays for that once in 600 appends. The newest value keeps its number: 600 + 88,200 =
    // 88,800.
    store.append({{"A", 2}});
    EXPECT_EQ(store.buffers().at("A").values.size(), 88201u);
    EXPECT_EQ(store.buffers().at("A").firstAbsolute, 600);
    EXPECT_EQ(store.value("A", 88800), 2.0f);
}

// A full day of every sensor costs what it holds: no buffer is given room beyond the most it ever holds
// (doubling would end at 131,072 samples a key).
TEST(SensorSeriesStoreTest, AFullDayIsSizedToWhatItHolds) {
    SensorSeriesStore store;
    std::set<std::string> keys;
    std::map<std::string, double> readings;
    for (int i = 0; i < 40; ++i) {
        keys.insert("T" + std::to_string(i));
        readings["T" + std::to_string(i)] = 40 + i;
    }
    store.track(keys);
    // Goes 1,000 samples past the limit, so the buffers have been trimmed and refilled before
    // their capacity is read.
    appendMany(store, int(SensorSeriesStore::longestBuffer) + 1000, readings);
    for (const auto& [key, buffer] : store.buffers()) {
        EXPECT_LE(buffer.values.capacity(), std::size_t(SensorSeriesStore::longestBuffer)) << key;
    }
    // A restored buffer grows the same way.
    auto restored = SensorSeriesStore::restoring(store.archived());
    appendMany(restored, 2000, readings);
    for (const auto& [key, buffer] : restored.buffers()) {
        EXPECT_LE(buffer.values.capacity(), std::size_t(SensorSeriesStore::longestBuffer)) << key;
    }
}

TEST(SensorSeriesStoreTest, ArchiveRoundTrip) {
    SensorSeriesStore store;
    store.track({"A"});
    appendMany(store, 4, {{"A", 3}});
    auto group = store.archived();
    EXPECT_EQ(group.totalSamples, 4);
    EXPECT_EQ(group.series.at("A").values.size(), 4u);
    // The comparison covers the whole store, so a restored one continues with the same total and
    // the same buffer starts.
    EXPECT_EQ(SensorSeriesStore::restoring(group), store);
}

// Buffers starting at 100 and 400 with 1,000 samples taken.
SensorSeriesStore staggered() {
    HistoryArchive::Group g;
    g.totalSamples = 1000;
    g.series["A"].firstAbsolute = 100;
    g.series["B"].firstAbsolute = 400;
    for (int i = 100; i < 1000; ++i) {
        // Each value of "A" is its own absolute number and "B" is 10 higher, so the mean at n has
        // to be n + 5. Both buffers end at the total: 100 + 900 and 400 + 600.
        g.series["A"].values.push_back(float(i));
        if (i >= 400) {
            g.series["B"].values.push_back(float(i + 10));
        }
    }
    return SensorSeriesStore::restoring(g);
}

TEST(ChartAggregateTest, RebuildStartsWhereEverySensorHasData) {
    const auto store = staggered();
    const auto chart = chartOf({"A", "B"});
    // The line starts at the later of 400, where "B" begins, and the total minus the tail: 1000 -
    // 60 = 940. A tail of zero or less gives an empty line placed at the total, and one that is
    // too long is cut to the 600 samples both sensors share.
    struct Case {
        std::optional<std::int64_t> tail;
        std::size_t count;
        std::int64_t first;
    } cases[] = {{std::nullopt, 600, 400}, {60, 60, 940}, {0, 0, 1000}, {-5, 0, 1000}, {5000, 600, 400}};
    for (const auto& c : cases) {
        auto a = ChartAggregate::rebuilt(store, chart, c.tail);
        EXPECT_EQ(a.values().size(), c.count);
        EXPECT_EQ(a.firstAbsolute(), c.first);
    }
    auto a = ChartAggregate::rebuilt(store, chart);
    EXPECT_EQ(a.values().front(), 405); // mean of 400 and 410
    EXPECT_EQ(a.signature(), ChartAggregate::Signature(chart));

    // One key without a buffer empties the whole chart, as no sample has data from every sensor; a
    // chart without keys is treated the same way.
    for (const auto& keys : {std::vector<std::string>{"A", "Z"}, std::vector<std::string>{}}) {
        auto empty = ChartAggregate::rebuilt(store, chartOf(keys));
        EXPECT_TRUE(empty.values().empty());
        EXPECT_EQ(empty.firstAbsolute(), 1000);
    }
}

TEST(ChartAggregateTest, RebuildOfARestoredStoreThatClaimsFarMoreSamplesIsBounded) {
    HistoryArchive::Group g;
    g.totalSamples = std::int64_t(1) << 50;
    // Two values against a claimed total of 2^50: a line up to the total would need more memory
    // than there is. The result is cut to the newest 88,800 positions, where the buffer holds
    // nothing, so they are NaN.
    g.series["A"] = {{1, 2}, 0};
    auto a = ChartAggregate::rebuilt(SensorSeriesStore::restoring(g), chartOf({"A"}));
    EXPECT_EQ(a.values().size(), 88800u);
    EXPECT_EQ(a.firstAbsolute(), g.totalSamples - 88800);
    EXPECT_TRUE(std::isnan(a.values().back()));
}

TEST(ChartAggregateTest, AdvanceAppendsOnlyWhenCompleteUpToThePreviousSample) {
    SensorSeriesStore store;
    const auto chart = chartOf({"A", "B"}, ChartReading::max);
    ChartAggregate a(chart);
    a.advance(store, chart); // no samples yet
    EXPECT_EQ(a, ChartAggregate(chart));

    store.track({"A", "B"});
    store.append({{"A", 1}, {"B", 5}});
    a.advance(store, chart); // empty: rebuilt
    EXPECT_EQ(a.values(), (std::vector<double>{5}));
    // "B" gives no reading here, and the maximum is taken from "A" alone instead of turning NaN.
    store.append({{"A", 7}});
    a.advance(store, chart); // appended alone
    EXPECT_EQ(a.values(), (std::vector<double>{5, 7}));
    EXPECT_EQ(a, ChartAggregate::rebuilt(store, chart));

    // Two appends without an advance: rebuilt, the same result as appending would have missed.
    store.append({{"A", 2}});
    store.append({{"B", 9}});
    // The line ends at sample 2 while the store has 4. Appending one value needs it to end at 3,
    // so it is rebuilt, and both missed samples appear.
    a.advance(store, chart);
    EXPECT_EQ(a.values(), (std::vector<double>{5, 7, 2, 9}));

    // A changed reading rebuilds under the new signature.
    const auto minChart = chartOf({"A", "B"}, ChartReading::min);
    store.append({{"A", 3}, {"B", 4}});
    a.advance(store, minChart);
    EXPECT_EQ(a, ChartAggregate::rebuilt(store, minChart));
    EXPECT_EQ(a.values().back(), 3);
}

TEST(ChartAggregateTest, AdvanceTrimsInBlocks) {
    SensorSeriesStore store;
    const auto chart = chartOf({"A"});
    store.track({"A"});
    ChartAggregate a(chart);
    for (int i = 0; i < 88801; ++i) {
        store.append({{"A", double(i % 100)}});
        // Called after each append, so values go in one at a time and the line trims itself at the
        // same point and by the same 600 as the store's buffers.
        a.advance(store, chart);
    }
    EXPECT_EQ(a.values().size(), 88201u);
    EXPECT_EQ(a.firstAbsolute(), 600);
    EXPECT_EQ(a.values().back(), 0); // 88800 % 100
}

TEST(ChartAggregateTest, CanContinue) {
    SensorSeriesStore store;
    store.track({"A", "B", "C"});
    appendMany(store, 5, {{"A", 1}, {"B", 2}, {"C", 3}});
    const auto chart = chartOf({"A", "B"});
    const auto complete = ChartAggregate::rebuilt(store, chart);
    // An aggregate can be continued if it has values, ends at the given total, has the chart's
    // signature, and none of the chart's keys is in the last argument. "C" and "D" are not in this
    // chart; "B" is.
    EXPECT_TRUE(ChartAggregate::canContinue(complete, chart, 5, {"C", "D"}));
    EXPECT_FALSE(ChartAggregate::canContinue(complete, chart, 5, {"B"}));
    EXPECT_FALSE(ChartAggregate::canContinue(complete, chart, 6, {}));
    // An empty line is turned down even where its end agrees with a total of 0.
    EXPECT_FALSE(ChartAggregate::canContinue(ChartAggregate(chart), chart, 0, {}));
    EXPECT_FALSE(ChartAggregate::canContinue(complete, chartOf({"A", "B"}, ChartReading::median), 5, {}));
    // Key order and repeats do not change the signature.
    EXPECT_TRUE(ChartAggregate::canContinue(complete, chartOf({"B", "A"}), 5, {}));
}

TEST(ChartAggregateTest, SeededKeepsTheNewestValues) {
    const auto chart = chartOf({"A"});
    // The second argument is the total at which the line has to end. With 2, the newest two values
    // fit and start at 0; with 10, three values start at 10 - 3 = 7. A negative total keeps
    // nothing and starts at 0, so no position falls below zero.
    auto a = ChartAggregate::seeded({1, 2, 3, 4}, 2, chart);
    EXPECT_EQ(a.values(), (std::vector<double>{3, 4}));
    EXPECT_EQ(a.firstAbsolute(), 0);
    auto b = ChartAggregate::seeded({1, 2, 3}, 10, chart);
    EXPECT_EQ(b.values().size(), 3u);
    EXPECT_EQ(b.firstAbsolute(), 7);
    auto c = ChartAggregate::seeded({1, 2, 3}, -4, chart);
    EXPECT_TRUE(c.values().empty());
    EXPECT_EQ(c.firstAbsolute(), 0);
}

TEST(ChartAggregateTest, RepaintCrossfades) {
    // It takes both a changed text and a changed number; either one alone repaints without a
    // crossfade.
    EXPECT_FALSE(ChartAggregate::repaintCrossfades("a", "a", 3, 4));
    EXPECT_FALSE(ChartAggregate::repaintCrossfades("a", "b", 3, 3));
    EXPECT_TRUE(ChartAggregate::repaintCrossfades("a", "b", 3, 4));
}

} // namespace
