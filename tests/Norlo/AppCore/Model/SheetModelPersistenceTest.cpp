// What survives a restart: the applied configuration and the history file.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::FanCall;
using test::ModelHarness;
using test::snapshot;
using Mode = SheetModel::Mode;

namespace {

// The parse result is dereferenced unchecked, so callers must pass well-formed UUID text. Every
// preset built here rests on the silent base, and two built from the same id and name can stand in
// for each other in the comparisons below.
CustomPreset customPreset(const char* id, const char* name) {
    CustomPreset preset;
    preset.id = *Uuid::parse(id);
    preset.name = name;
    preset.base = FanPreset::silent;
    return preset;
}

} // namespace

// --- applied configuration ---

TEST(SheetModelSavedConfig, EveryApplyWritesAllFiveKeys) {
    ModelHarness h;
    auto model = h.make();
    model->restoreSavedConfig(); // a first start: nothing stored, nothing changes
    EXPECT_EQ(model->mode(), Mode::sensor);
    EXPECT_FALSE(h.defaults.contains("norlo.saved.mode"));

    // The model is already in sensor mode, and the key was absent a moment ago. Finding 2 there
    // now shows that applying saves even when the mode does not change.
    model->setGlobalMode(Mode::sensor);
    EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 2);
    EXPECT_EQ(h.defaults.number("norlo.saved.constRpm"), 3700);
    EXPECT_EQ(h.defaults.string("norlo.saved.presetID"), "Balanced");
    EXPECT_EQ(h.defaults.string("norlo.saved.customPresetID"), "");
    // The stored curve is one flat list, temperature then speed for each point: (40, 1500), (90,
    // 5000) is kept as 40, 1500, 90, 5000. Swapping the two pushes would no longer match what
    // restoring reads back.
    std::vector<double> flat;
    for (const auto& p : model->curve().points) {
        flat.push_back(p.temp);
        flat.push_back(p.rpm);
    }
    EXPECT_EQ(h.defaults.numberList("norlo.saved.curve"), flat);

    // The id is given in lower case on purpose: the saved text is expected in upper case, so the
    // model writes the parsed id in its own form and not the text it came from.
    const auto custom = customPreset("6f9619ff-8b86-d011-b42d-00c04fc964ff", "Desk");
    model->applyCustomPreset(custom);
    model->returnToAuto();
    EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 0);
    EXPECT_EQ(h.defaults.string("norlo.saved.presetID"), "") << "a cleared preset is stored as empty text";
    // Going back to automatic leaves the custom preset's id in place, so the mode and the preset
    // choice are saved independently of each other.
    EXPECT_EQ(h.defaults.string("norlo.saved.customPresetID"), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
}

// The mode acts as the gate for the whole saved record. The variants are an integer outside 0 to
// 2, text that merely looks like a number, and a fraction; none may be rounded or converted into a
// mode.
TEST(SheetModelSavedConfig, ABadModeRestoresNothingAtAll) {
    for (int variant = 0; variant < 3; ++variant) {
        ModelHarness h;
        if (variant == 0) {
            h.defaults.setInteger("norlo.saved.mode", 3);
        } else if (variant == 1) {
            h.defaults.setString("norlo.saved.mode", "1");
        } else {
            h.defaults.setNumber("norlo.saved.mode", 1.5);
        }
        // Both values would be accepted beside a good mode, so an unchanged curve and 3700 instead
        // of 2000 can be put down to the bad mode alone.
        h.defaults.setNumberList("norlo.saved.curve", {40, 1500, 90, 5000});
        h.defaults.setNumber("norlo.saved.constRpm", 2000);
        auto model = h.make();
        const auto curve = model->curve();
        model->restoreSavedConfig();
        EXPECT_EQ(model->curve(), curve) << variant;
        EXPECT_EQ(model->constRpm(), 3700) << variant;
        EXPECT_EQ(model->mode(), Mode::sensor) << variant;
    }
}

TEST(SheetModelSavedConfig, CurvePairsAreTakenFromTheStartAndSpeedsLimitedToTheGrid) {
    struct Case {
        std::vector<double> stored;
        std::optional<std::vector<CurvePoint>> expected; // absent: the curve stays
    };
    // In the first row 77 has no partner and is dropped. In the second only (40, 1500) is
    // complete, and one point is not enough to replace the curve. In the third the speeds are
    // limited to 0 and 6200: the lower bound is 0, not the grid's minimum of 1200.
    const Case cases[] = {
        {{40, 1500, 90, 5000, 77}, std::vector<CurvePoint>{{40, 1500}, {90, 5000}}},
        {{40, 1500, 90}, std::nullopt},
        {{40, -50, 90, 9000}, std::vector<CurvePoint>{{40, 0}, {90, 6200}}},
    };
    for (const auto& c : cases) {
        ModelHarness h;
        // A valid mode has to be present, or the restore would stop before it looked at the curve
        // and every row would keep the old one.
        h.defaults.setInteger("norlo.saved.mode", 2);
        h.defaults.setNumberList("norlo.saved.curve", c.stored);
        auto model = h.make();
        const auto before = model->curve();
        model->restoreSavedConfig();
        EXPECT_EQ(model->curve().points, c.expected ? *c.expected : before.points);
        // Only the points come from the store; the restored curve must carry the grid of the model
        // it now belongs to.
        EXPECT_EQ(model->curve().grid, model->grid());
    }
}

TEST(SheetModelSavedConfig, PresetTextsIdsAndTheHeldSpeed) {
    {
        // Only the read-only key, holding the localised name of the cool preset.
        test::LanguageGuard german(std::string("de"));
        ModelHarness h;
        h.defaults.setInteger("norlo.saved.mode", 1);
        // The text depends on the language in force, so the guard above spans both this write and
        // the restore that has to turn the name back into a preset.
        h.defaults.setString("norlo.saved.preset", displayName(FanPreset::cool));
        // A held speed above the grid is limited, not refused: 9999 becomes 6200, while the
        // unusable modes tested above discard everything.
        h.defaults.setNumber("norlo.saved.constRpm", 9999);
        auto model = h.make();
        model->restoreSavedConfig();
        EXPECT_EQ(model->preset(), FanPreset::cool);
        EXPECT_EQ(model->constRpm(), 6200);
        EXPECT_EQ(model->mode(), Mode::constant);
        EXPECT_FALSE(model->appliedMode()) << "restoreAtLogin is off: nothing applied";
        EXPECT_TRUE(h.service->calls().empty());
    }
    {
        // A custom preset that still exists wins and restarts its bursts; a deleted one falls back.
        ModelHarness h;
        const auto kept = customPreset("00000000-0000-4000-8000-00000000000a", "Kept");
        // The store holds just the id; the preset itself is looked up in the settings, so it has
        // to be there before the restore runs.
        h.settings->setCustomPresets({kept});
        h.defaults.setInteger("norlo.saved.mode", 2);
        h.defaults.setString("norlo.saved.presetID", "Silent");
        // The final letter differs in case from the id of the kept preset, so the match has to be
        // made on parsed ids and not on their text.
        h.defaults.setString("norlo.saved.customPresetID", "00000000-0000-4000-8000-00000000000A");
        auto model = h.make();
        // Moving the clock between construction and restore separates the two moments. Without it,
        // a preset time left over from construction would pass the check below.
        h.clock.advance(30);
        model->restoreSavedConfig();
        EXPECT_EQ(model->customPreset(), kept);
        EXPECT_FALSE(model->preset());
        EXPECT_EQ(SheetModelProbe::presetAppliedAt(*model), h.clock.uptimeValue);

        // This id is well formed but belongs to no preset in the settings. The same model is
        // restored again, so the custom preset from the first round must also be cleared before
        // Silent takes over.
        h.defaults.setString("norlo.saved.customPresetID", "00000000-0000-4000-8000-00000000000b");
        model->restoreSavedConfig();
        EXPECT_EQ(model->preset(), FanPreset::silent);
        EXPECT_FALSE(model->customPreset());
        h.defaults.setString("norlo.saved.presetID", "");
        model->restoreSavedConfig();
        EXPECT_FALSE(model->preset());
    }
}

TEST(SheetModelSavedConfig, RestoreAtLoginAppliesConstantAndSensorOnly) {
    struct Case {
        int savedMode;
        bool restoreAtLogin;
        std::vector<FanCall> writes;
    };
    // The first row has a restorable mode but the setting off, and the last has the setting on but
    // automatic mode, so neither sends anything. The middle row commands both fans.
    const Case cases[] = {
        {2, false, {}},
        {1,
         true,
         {test::target(0, 3700), test::target(1, 3700)}}, // each fan's own target, not the saved speed
        {0, true, {}},
    };
    for (const auto& c : cases) {
        ModelHarness h;
        h.settings->setRestoreAtLogin(c.restoreAtLogin);
        h.defaults.setInteger("norlo.saved.mode", c.savedMode);
        // 2500 differs from the 3700 midpoint that each fan starts with. That shows which number
        // goes out in the constant row: the fans get 3700 although constRpm() reports 2500.
        h.defaults.setNumber("norlo.saved.constRpm", 2500);
        auto model = h.make();
        model->restoreSavedConfig();
        EXPECT_EQ(static_cast<int>(model->mode()), c.savedMode);
        EXPECT_EQ(h.service->calls(), c.writes) << c.savedMode;
        EXPECT_EQ(model->constRpm(), 2500);
        // The restored mode shows up in mode() in every row, but appliedMode() is set just where
        // commands went to the fans.
        if (c.writes.empty()) {
            EXPECT_FALSE(model->appliedMode());
        } else {
            EXPECT_EQ(model->appliedMode(), Mode::constant);
        }
    }
}

TEST(SheetModelSavedConfig, TheSimulationRestoresNothingButStillSaves) {
    ModelHarness h;
    // The flag is set before the model is made, so the model sees a simulated service from
    // construction on.
    h.service->simulated = true;
    h.defaults.setInteger("norlo.saved.mode", 1);
    auto model = h.make();
    model->restoreSavedConfig();
    EXPECT_EQ(model->mode(), Mode::sensor);
    // Automatic is saved as 0, which differs from the 1 stored above, so the check can pass only
    // if the simulation really overwrote the key.
    model->setGlobalMode(Mode::automatic);
    EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 0);
}

TEST(SheetModelSavedConfig, NumbersThatAreNotFiniteAreRefused) {
    // A defaults file edited by hand: JSON cannot say NaN, but a number can overflow. The store keeps the
    // file aside and salvages what it can read; the overflowing numbers never reach the model or the fans.
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/defaults.json";
    {
        // The inner block closes the stream, so the text is flushed to disk before UserDefaults
        // opens the same path.
        std::ofstream file(path);
        file
            << R"({"norlo.saved.mode": 1, "norlo.saved.constRpm": 1e999, "norlo.saved.curve": [40, 1e999, 90, 5000]})";
    }
    UserDefaults stored(path);
    EXPECT_TRUE(stored.keptAsidePath());
    ModelHarness h;
    // With restoring at login switched on, a bad number that got through would end up in a fan
    // command and be caught below.
    h.settings->setRestoreAtLogin(true);
    auto env = h.environmentFor();
    // The environment takes a plain pointer, so the store is declared before the model and
    // therefore outlives it.
    env.savedConfig = &stored;
    SheetModel model(h.service, env);
    const auto curve = model.curve();
    model.restoreSavedConfig();
    EXPECT_EQ(model.constRpm(), 3700);
    EXPECT_EQ(model.curve(), curve);
    // A refused number does not spoil the rest: mode 1 was salvaged and is applied, using the 3700
    // targets the fans already had.
    EXPECT_EQ(model.mode(), Mode::constant);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3700), test::target(1, 3700)}));
    for (const auto& call : h.service->calls()) {
        EXPECT_TRUE(std::isfinite(call.rpm));
    }
}

// --- history ---

TEST(SheetModelHistoryFile, HistorySurvivesARestart) {
    ModelHarness h;
    CustomChart chart(*Uuid::parse("00000000-0000-4000-8000-0000000000c1"), "", {"TC0D"},
                      ChartReading::average, 0);
    // The chart has to be in the settings before the ticks, since it is what makes the model
    // collect TC0D; five ticks then give five values.
    h.settings->setCustomCharts({chart});
    auto model = h.make();
    for (int i = 0; i < 5; ++i) {
        SheetModelProbe::tick(*model,
                              snapshot(60 + i, {2000, 2000}, {{"CPU die average", "TC0D", 60.0 + i, true}}));
    }
    ASSERT_EQ(model->customSeries().buffers().at("TC0D").values.size(), 5u);
    // The next model reads the file straight away, so the save must be complete when this call
    // returns.
    model->saveHistory(true);

    auto restarted = h.make();
    restarted->restoreHistory();
    HistoryBuffers expected = model->history();
    // A restored history carries no time stamp, so the stamp is removed from the expected copy
    // before the two are compared.
    expected.lastSampleAt.reset();
    // The file keeps 32-bit samples.
    for (auto* list : {&expected.temp, &expected.rpm, &expected.watts, &expected.gpu}) {
        for (double& v : *list) {
            v = static_cast<float>(v);
        }
    }
    EXPECT_EQ(restarted->history(), expected);
    EXPECT_EQ(restarted->customSeries(), model->customSeries());

    // A save before the next tick stamps the file with the current time.
    h.clock.advance(600);
    // No tick has come since the restore, so the ten minutes before this save do not count as a
    // gap. Only the 600 seconds after it do; counting both would give 1200 extra samples.
    restarted->saveHistory(true);
    auto third = h.make();
    h.clock.advance(600); // ten minutes later
    // The gap is measured when restoring, not when the model is made: 600 seconds become 600 NaN
    // samples at the end, one a second, and the old samples keep their places in front.
    third->restoreHistory();
    EXPECT_EQ(third->history().totalSamples, expected.totalSamples + 600);
    ASSERT_EQ(third->history().temp.size(), expected.temp.size() + 600);
    EXPECT_TRUE(std::isnan(third->history().temp.back()));
    EXPECT_EQ(third->history().temp[expected.temp.size() - 1], expected.temp.back());
}

TEST(SheetModelHistoryFile, AHistoryOlderThanTheCapacityKeepsTheMadeUpOne) {
    ModelHarness h;
    auto model = h.make();
    SheetModelProbe::tick(*model, snapshot(60, {2000, 2000}));
    model->saveHistory(true);
    // 24.5 hours are 88200 seconds. At one sample a second, the gap alone fills the length the
    // buffers are trimmed to, and nothing from the file would remain in view.
    h.clock.advance(24.5 * 3600);
    auto restarted = h.make();
    const auto madeUp = restarted->history();
    restarted->restoreHistory();
    EXPECT_EQ(restarted->history(), madeUp);
}

TEST(SheetModelHistoryFile, TheSimulationNeverReadsOrWritesTheFile) {
    ModelHarness h;
    auto real = h.make();
    real->saveHistory(true);
    // The path lies inside the harness's temporary folder, so the check never touches a real
    // history file.
    const auto file = std::filesystem::path(h.folder.path().toStdString()) / "Norlo" / "history.bin";
    ASSERT_TRUE(std::filesystem::exists(file));
    // The file as it is: its bytes, and the inode and time a write (in place, or by a new file moved over
    // it) would change even with the same bytes.
    const auto fileNow = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return std::tuple(bytes, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto written = fileNow();

    h.service->simulated = true;
    auto simulated = h.make();
    // Both ways of causing a write are tried, many ticks and an explicit save. The queue is then
    // drained, so a write still waiting there would land before the file is examined.
    for (int i = 0; i < 300; ++i) {
        SheetModelProbe::tick(*simulated, snapshot(60, {2000, 2000}));
    }
    simulated->saveHistory(true);
    SheetModelProbe::drainHistoryQueue(*simulated);
    EXPECT_TRUE(fileNow() == written) << "the simulation wrote the history file";
    const auto before = simulated->history();
    // A readable file exists at this point, so an unchanged history means the simulation ignored
    // it, not that there was nothing to load.
    simulated->restoreHistory();
    EXPECT_EQ(simulated->history(), before);
}

} // namespace norlo
