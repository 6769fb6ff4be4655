// Construction, the model's enumerations and the history buffers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::ModelHarness;
using Mode = SheetModel::Mode;

// With no readings, speeds fall back to the middle of the range, (1200 + 6200) / 2 = 3700, and the
// temperature to 68. Sensor mode is merely selected at this stage: each fan is still automatic,
// nothing has been applied and no command has gone out.
TEST(SheetModelState, TwoFansWithoutReadingsStartFromTheRangeMidpoints) {
    ModelHarness h;
    auto model = h.make();
    EXPECT_EQ(model->constRpm(), 3700);
    EXPECT_EQ(model->fanTargets(), (std::vector<double>{3700, 3700}));
    EXPECT_EQ(model->displayTemp(), 68);
    EXPECT_EQ(model->tempTarget(), 68);
    EXPECT_EQ(model->autoRpm(), 3700);
    EXPECT_EQ(model->averageRpm(), 3700);
    EXPECT_EQ(model->fanDisplayRpms(), (std::vector<double>{0, 0}));
    EXPECT_EQ(model->fanReadTargets(), (std::vector<double>{0, 0}));
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::automatic}));
    EXPECT_EQ(model->mode(), Mode::sensor);
    EXPECT_EQ(model->preset(), FanPreset::balanced);
    EXPECT_FALSE(model->customPreset());
    EXPECT_FALSE(model->appliedMode());
    EXPECT_FALSE(model->lease());
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::available);
    EXPECT_EQ(model->windowNav(), SheetModel::WindowScreen::overview);
    EXPECT_EQ(model->airflowMode(), SheetModel::AirflowMode::simple);
    EXPECT_TRUE(model->linkedFans());
    EXPECT_EQ(model->grid(), (FanGrid{30, 100, 6200, 1200}));
    EXPECT_EQ(model->curve(),
              FanCurve(scaledPoints(presetPoints(FanPreset::balanced), model->grid()), model->grid()));
    EXPECT_EQ(model->revertTemp(), 98);
    EXPECT_EQ(model->revertDate(), h.clock.nowValue);
    EXPECT_TRUE(h.service->calls().empty()) << "construction writes nothing without a failed fan";
}

TEST(SheetModelState, MidpointsOnTheHalfStepRoundAwayFromZeroButTheDisplayKeepsThemExact) {
    // The middle of 1220 to 6200 is 3710, which is 185.5 steps of 20. Values that can be commanded
    // go up to 3720, while the display values stay at 3710.
    ModelHarness h(std::make_shared<FakeFanService>(std::vector<FanInfo>{{0, "Fan", "F0Ac", 1220, 6200}}));
    auto model = h.make();
    EXPECT_EQ(model->constRpm(), 3720);
    EXPECT_EQ(model->fanTargets(), (std::vector<double>{3720}));
    EXPECT_EQ(model->autoRpm(), 3710);
    EXPECT_EQ(model->averageRpm(), 3710);
}

TEST(SheetModelState, FirstReadingsSeedTheDisplayAndTheServiceIsAskedInOrder) {
    auto fake = std::make_shared<FakeFanService>();
    // The readings are set before the model is made because the constructor itself asks for them;
    // setting them later would leave the fallback values in place.
    fake->temperature = 61.5;
    fake->rpms = {{0, 2100}, {1, 2300}};
    ModelHarness h(fake);
    auto model = h.make();
    EXPECT_EQ(model->displayTemp(), 61.5);
    EXPECT_EQ(model->autoRpm(), 2100);
    // The average starts from the first fan's reading alone. The mean of both fans would be 2200,
    // not 2100.
    EXPECT_EQ(model->averageRpm(), 2100);
    EXPECT_EQ(model->fanDisplayRpms(), (std::vector<double>{2100, 2300}));
    EXPECT_EQ(model->fanReadTargets(), (std::vector<double>{2100, 2300}));
    // The whole call sequence is compared, so an added, dropped or reordered service call in the
    // constructor fails here. The failed fan is asked for last, after the readings.
    EXPECT_EQ(fake->log(), (std::vector<std::string>{"fans", "readTemperature", "readRPM 0", "fans", "fans",
                                                     "fans", "readRPM 0", "readRPM 1", "failedFanIndex"}));
}

// The placeholder has the id -1 and a range of 1200 to 6200, which still gives a usable grid and
// the 3700 midpoint. The per-fan lists stay empty, so code that indexes them must check their size
// first.
TEST(SheetModelState, AServiceWithoutFansGivesThePlaceholderFan) {
    ModelHarness h(std::make_shared<FakeFanService>(std::vector<FanInfo>{}));
    auto model = h.make();
    EXPECT_EQ(model->fan(), (FanInfo{-1, "No fan", "\u2014", 1200, 6200}));
    EXPECT_EQ(model->grid(), (FanGrid{30, 100, 6200, 1200}));
    EXPECT_TRUE(model->fanModes().empty());
    EXPECT_TRUE(model->fanTargets().empty());
    EXPECT_TRUE(model->fanDisplayRpms().empty());
    EXPECT_EQ(model->constRpm(), 3700);
}

TEST(SheetModelState, AFailedFanIsSteeredAndCommandedBeforeAnyPollEvenWhenTheWriteFails) {
    // Both rounds expect the same single command. A refused write is neither repeated nor allowed
    // to change the mode given to the failed fan.
    for (bool refuse : {false, true}) {
        auto fake = std::make_shared<FakeFanService>();
        fake->failedFan = 1;
        if (refuse) {
            fake->failWith = [](const test::FanCall&) { return FanControlError::permissionDenied(); };
        }
        ModelHarness h(fake);
        auto model = h.make();
        // Only the failed fan, index 1, is moved to sensor mode; the healthy one is left
        // automatic.
        EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::sensor}));
        EXPECT_EQ(fake->calls(), (std::vector<test::FanCall>{test::target(1, 2800)}));
        EXPECT_FALSE(model->controlDenied()) << "the failed-fan write's error is dropped";
    }
}

TEST(SheetModelState, SyntheticHistoryIsFiftyPlausibleSamplesWithoutAStamp) {
    struct Case {
        std::optional<double> temperature;
        std::optional<double> primary;
    };
    // The rows cover missing readings, a temperature too high with a speed too low, and the
    // reverse. In each, the samples must stay between 52 and 84 degrees and between 1400 and 4200
    // rpm.
    for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{120.0, 900.0}, Case{20.0, 6000.0}}) {
        auto fake = std::make_shared<FakeFanService>();
        fake->temperature = c.temperature;
        // The entry is added only when a value is given, so the first row leaves the fake without
        // any speed reading.
        if (c.primary) {
            fake->rpms[0] = *c.primary;
        }
        ModelHarness h(fake);
        auto model = h.make();
        const auto& history = model->history();
        // These sizes are asserted, not just expected, because the loop below indexes all four
        // lists up to 49.
        ASSERT_EQ(history.temp.size(), 50u);
        ASSERT_EQ(history.rpm.size(), 50u);
        ASSERT_EQ(history.watts.size(), 50u);
        ASSERT_EQ(history.gpu.size(), 50u);
        EXPECT_EQ(history.totalSamples, 50);
        EXPECT_FALSE(history.lastSampleAt);
        for (std::size_t i = 0; i < 50; ++i) {
            EXPECT_GE(history.temp[i], 52);
            EXPECT_LE(history.temp[i], 84);
            EXPECT_GE(history.rpm[i], 1400);
            EXPECT_LE(history.rpm[i], 4200);
            EXPECT_GE(history.gpu[i], 36);
            // The power is computed from the temperature of the same sample: 84 degrees give 22 *
            // 0.42 + 18 = 27.24 and 52 degrees give 13.8.
            EXPECT_DOUBLE_EQ(history.watts[i], (history.temp[i] - 62) * 0.42 + 18);
        }
        // Comparing an empty optional with a number yields false, so the row without readings
        // skips this block.
        if (c.temperature == 120.0) {
            EXPECT_EQ(history.temp[0], 84) << "a reading outside 52…84 is clamped at the first sample";
            // The reading of 900 is raised to 1400 first, and the first sample may then lie at
            // most 130 above that start.
            EXPECT_LE(history.rpm[0], 1530) << "a primary reading below 1400 starts the walk at 1400";
        }
    }
}

TEST(SheetModelState, EnumerationsCarryIntegerRawValuesAndLabels) {
    // Saved configurations hold these integers, so renumbering an enumerator would give existing
    // files another meaning.
    EXPECT_EQ(static_cast<int>(Mode::automatic), 0);
    EXPECT_EQ(static_cast<int>(Mode::sensor), 2);
    EXPECT_EQ(modeFromRaw(1), Mode::constant);
    // Numbers on either side of the range give an empty result instead of an invalid enumerator,
    // which lets a restore reject a bad stored mode.
    EXPECT_FALSE(modeFromRaw(3));
    EXPECT_FALSE(modeFromRaw(-1));
    EXPECT_EQ(windowScreenFromRaw(5), SheetModel::WindowScreen::settings);
    EXPECT_FALSE(windowScreenFromRaw(6));
    EXPECT_EQ(airflowModeFromRaw(2), SheetModel::AirflowMode::advanced);
    EXPECT_FALSE(airflowModeFromRaw(3));
    EXPECT_EQ(allWindowScreens().size(), 6u);
    // The text form is "auto", not the enumerator's own name, and it is separate from the label
    // shown to the user, "Auto".
    EXPECT_EQ(toString(Mode::automatic), "auto");
    EXPECT_EQ(parseMode("constant"), Mode::constant);
    EXPECT_EQ(label(Mode::automatic), "Auto");
    EXPECT_EQ(label(Mode::constant), "Constant RPM");
    EXPECT_EQ(label(Mode::sensor), "Sensor-based");
    EXPECT_EQ(label(SheetModel::WindowScreen::history), "History");
    EXPECT_EQ(label(SheetModel::AirflowMode::advanced), "Advanced");
}

TEST(SheetModelState, PublishedSettersAnnounceEveryAssignment) {
    ModelHarness h;
    auto model = h.make();
    int modes = 0;
    int changes = 0;
    QObject::connect(model.get(), &SheetModel::modeChanged, [&] { ++modes; });
    QObject::connect(model.get(), &SheetModel::changed, [&] { ++changes; });
    // Both setters raise changed(), while only the first raises modeChanged(), hence 2 and 1.
    // Neither sends a fan command: setMode() alters the published value without applying it.
    model->setMode(Mode::sensor); // equal to the current value: announced all the same
    model->setWindowNav(SheetModel::WindowScreen::fans);
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(h.service->calls().empty());
}

// --- history buffers ---

TEST(HistoryBuffers, TrimsSixHundredAtATimeAboveTheCapacity) {
    HistoryBuffers buffers;
    // Exactly 88800 samples still fit. The next append makes 88801, which goes over the limit and
    // drops the oldest 600, leaving 88201.
    for (int i = 0; i < 88800; ++i) {
        buffers.append(i, i, i, i, std::nullopt);
    }
    EXPECT_EQ(buffers.temp.size(), 88800u);
    buffers.append(1, 2, 3, 4, 42.0);
    EXPECT_EQ(buffers.temp.size(), 88201u);
    EXPECT_EQ(buffers.gpu.size(), 88201u);
    // The total goes on counting the samples that were dropped; absolute positions are derived
    // from it, so trimming must not lower it.
    EXPECT_EQ(buffers.totalSamples, 88801);
    // Each value equals its own position, so a front of 600 proves that samples 0 to 599 were the
    // ones removed.
    EXPECT_EQ(buffers.temp.front(), 600);
    EXPECT_EQ(buffers.lastSampleAt, 42.0);
    // The stamp follows the latest append, so a sample without a time clears the 42 set just
    // before.
    buffers.append(1, 2, 3, 4, std::nullopt);
    EXPECT_FALSE(buffers.lastSampleAt);

    // A full day never takes more room than the fullest list needs, and stops reallocating.
    const auto room = buffers.temp.capacity();
    // Plain doubling would jump from 65536 to 131072 elements, so this bound holds only if growth
    // is capped near the capacity.
    EXPECT_LE(room, 88801u);
    // 5000 more appends pass through eight trims, the first after 599 of them and the others 600
    // apart, and none of these may cause a reallocation.
    for (int i = 0; i < 5000; ++i) {
        buffers.append(i, i, i, i, std::nullopt);
    }
    EXPECT_EQ(buffers.temp.capacity(), room);
    EXPECT_EQ(buffers.gpu.capacity(), room);
}

TEST(HistoryBuffers, ArchivedSeriesStartAtTotalMinusLength) {
    HistoryBuffers buffers;
    buffers.temp.assign(88500, 1.0);
    buffers.rpm.assign(88500, 2.0);
    buffers.watts.assign(88500, 3.0);
    buffers.gpu.assign(88500, 4.0);
    // A total above the list length stands for samples trimmed earlier. The first one still held
    // is number 100000 - 88500 = 11500.
    buffers.totalSamples = 100000;
    const auto group = buffers.archived();
    EXPECT_EQ(group.totalSamples, 100000);
    ASSERT_EQ(group.series.size(), 4u);
    for (const char* key : {"temp", "rpm", "watts", "gpu"}) {
        EXPECT_EQ(group.series.at(key).firstAbsolute, 11500) << key;
        EXPECT_EQ(group.series.at(key).values.size(), 88500u) << key;
    }
    EXPECT_EQ(group.series.at("watts").values.front(), 3.0f);
}

TEST(HistoryBuffers, RestoringUnequalSeriesAlignsThemOnTheNewestSample) {
    // A hand-made file: "rpm" shorter than the others, "gpu" missing, "watts" ending early.
    std::map<std::string, HistoryArchive::Series> series;
    // The second member is the absolute position of the first value. With a total of 10, temp
    // covers 5 to 9, rpm covers 8 and 9, and watts covers 5 and 6.
    series["temp"] = HistoryArchive::Series{{1, 2, 3, 4, 5}, 5};
    series["rpm"] = HistoryArchive::Series{{20, 30}, 8};
    series["watts"] = HistoryArchive::Series{{7, 8}, 5};
    const auto restored = HistoryBuffers::restored(HistoryArchive::Group{10, series});
    EXPECT_EQ(restored.totalSamples, 10);
    EXPECT_FALSE(restored.lastSampleAt);
    ASSERT_EQ(restored.temp.size(), 5u);
    ASSERT_EQ(restored.rpm.size(), 5u);
    ASSERT_EQ(restored.watts.size(), 5u);
    ASSERT_EQ(restored.gpu.size(), 5u);
    EXPECT_EQ(restored.temp, (std::vector<double>{1, 2, 3, 4, 5}));
    // Index 0 stands for position 5, so rpm has values at indices 3 and 4 and NaN before them,
    // while watts fills indices 0 and 1 and has NaN after them. The missing gpu becomes all NaN at
    // the same length.
    EXPECT_TRUE(std::isnan(restored.rpm[0]));
    EXPECT_EQ(restored.rpm[3], 20);
    EXPECT_EQ(restored.rpm[4], 30);
    EXPECT_EQ(restored.watts[0], 7);
    EXPECT_TRUE(std::isnan(restored.watts[4]));
    EXPECT_TRUE(
        std::all_of(restored.gpu.begin(), restored.gpu.end(), [](double v) { return std::isnan(v); }));

    // Appending and trimming keep working on what was restored.
    auto buffers = restored;
    // All four lists must have equal length for an append to keep them in step, which is why the
    // gaps are padded instead of left short.
    buffers.append(1, 2, 3, 4, std::nullopt);
    EXPECT_EQ(buffers.gpu.size(), 6u);

    // Absurd numbers from a damaged file give empty, equal lists.
    std::map<std::string, HistoryArchive::Series> wild;
    // Two values starting at the largest 64-bit integer minus 1 end beyond the total, and adding
    // start and length would overflow, so the limits have to be checked without that sum.
    wild["temp"] = HistoryArchive::Series{{1, 2}, std::numeric_limits<std::int64_t>::max() - 1};
    const auto empty =
        HistoryBuffers::restored(HistoryArchive::Group{std::numeric_limits<std::int64_t>::max(), wild});
    EXPECT_EQ(empty.temp.size(), empty.gpu.size());
}

TEST(HistoryBuffers, RestoringAConsistentGroupKeepsEveryValue) {
    HistoryBuffers buffers;
    for (int i = 0; i < 1000; ++i) {
        // These multiples of a quarter, all below 2000, fit exactly into 32-bit floats, so the
        // round trip can be compared for equality without a tolerance.
        buffers.append(i * 0.5, i, i * 2.0, i * 0.25, 5.0);
    }
    // Raising the total to 5000 makes the archived series start at 4000, so the restore is also
    // tested away from position zero.
    buffers.totalSamples = 5000;
    auto restored = HistoryBuffers::restored(buffers.archived());
    // The archived group has no time stamp, so it is copied over by hand; otherwise the comparison
    // would fail on that field alone.
    restored.lastSampleAt = buffers.lastSampleAt;
    EXPECT_EQ(restored, buffers);
}

} // namespace norlo
