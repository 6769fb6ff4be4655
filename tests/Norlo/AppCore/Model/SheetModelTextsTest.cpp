// Chart series of the custom charts, and the model's status texts.
#include <gtest/gtest.h>

#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::ModelHarness;
using test::snapshot;
using Mode = SheetModel::Mode;

namespace {

CustomChart chart(const char* id, const std::vector<std::string>& keys) {
    return CustomChart(*Uuid::parse(id), "", keys, ChartReading::max, 0);
}

SheetModel::Snapshot withSensors(double a, double b, double c) {
    return snapshot(
        60, {2000, 2000},
        {{"CPU die average", "TC0D", a, true}, {"GPU die", "TG0D", b, true}, {"Palm rest", "Ts0P", c, true}});
}

} // namespace

TEST(SheetModelCharts, SeriesFollowTheChartsOfTheSettings) {
    ModelHarness h;
    auto model = h.make();
    const auto cpu = chart("00000000-0000-4000-8000-000000000001", {"TC0D"});
    EXPECT_TRUE(model->series(cpu).empty()) << "never refreshed";
    EXPECT_EQ(model->sampleCount(cpu), 0u);
    model->refreshChartSeries();
    EXPECT_TRUE(model->customSeries().buffers().empty()) << "no charts, no buffers";
    EXPECT_TRUE(SheetModelProbe::chartSeries(*model).empty());

    h.settings->setCustomCharts({cpu});
    for (int i = 0; i < 3; ++i) {
        SheetModelProbe::tick(*model, withSensors(60 + i, 50, 30));
    }
    EXPECT_EQ(model->series(cpu), (std::vector<double>{60, 61, 62}));
    EXPECT_EQ(SheetModelProbe::trackedKeys(*model), (std::set<std::string>{"TC0D"}));

    // A second chart over an already recorded key is built from the existing history; the first chart's
    // aggregate is kept as it is.
    const auto both = chart("00000000-0000-4000-8000-000000000002", {"TC0D", "TG0D"});
    const auto again = chart("00000000-0000-4000-8000-000000000003", {"TC0D"});
    h.settings->setCustomCharts({cpu, again});
    model->refreshChartSeries();
    EXPECT_EQ(model->series(again), (std::vector<double>{60, 61, 62}));

    // A chart with a new key: its buffer starts empty, so that chart has no values yet, while charts
    // without the new key keep theirs.
    h.settings->setCustomCharts({cpu, again, both});
    model->refreshChartSeries();
    EXPECT_EQ(model->series(cpu).size(), 3u);
    EXPECT_TRUE(model->series(both).empty());
    SheetModelProbe::tick(*model, withSensors(70, 80, 30));
    EXPECT_EQ(model->series(both), (std::vector<double>{80}));
    EXPECT_EQ(model->series(cpu).back(), 70);

    // Deleting the last chart of a key drops that key's history at the next refresh.
    h.settings->setCustomCharts({cpu});
    SheetModelProbe::tick(*model, withSensors(71, 81, 30));
    EXPECT_FALSE(model->customSeries().buffers().contains("TG0D"));
    EXPECT_FALSE(SheetModelProbe::chartSeries(*model).contains(both.id));

    model->seedChartSeries({{both, {1, 2, 3}}});
    EXPECT_EQ(model->series(both), (std::vector<double>{1, 2, 3}));
}

TEST(SheetModelCharts, TheLaterOfTwoReadingsOfAKeyIsRecorded) {
    ModelHarness h;
    auto model = h.make();
    const auto cpu = chart("00000000-0000-4000-8000-000000000001", {"TC0D"});
    h.settings->setCustomCharts({cpu});
    SheetModelProbe::tick(
        *model,
        snapshot(60, {2000, 2000}, {{"CPU die average", "TC0D", 60, true}, {"CPU die", "TC0D", 64, true}}));
    EXPECT_EQ(model->series(cpu), (std::vector<double>{64}));
}

// --- status texts ---

TEST(SheetModelTexts, SummaryDescribesTheGlobalModeAndTheCurve) {
    ModelHarness h;
    auto model = h.make();
    model->setMode(Mode::automatic);
    EXPECT_EQ(model->summary(), "The system decides every fan\u2019s speed. Norlo is only reporting.");
    {
        ModelHarness single(std::make_shared<FakeFanService>(std::vector<FanInfo>{test::twoFans()[0]}));
        auto alone = single.make();
        alone->setMode(Mode::automatic);
        EXPECT_EQ(alone->summary(), "The system decides this fan\u2019s speed. Norlo is only reporting.");
    }
    model->setMode(Mode::constant);
    model->setConstRpmValue(2400);
    EXPECT_EQ(model->summary(), "Left fan holds 2,400 RPM regardless of temperature.");

    model->setMode(Mode::sensor);
    model->setCurve(FanCurve({{30, 900}, {100, 900}}, model->grid()));
    EXPECT_EQ(model->summary(),
              "Fan speed follows CPU die average. At 68°C the curve asks for less than 1,200 RPM, "
              "so the system has the fan \u2014 it may stop it until the curve rises.");
    model->setCurve(FanCurve({{30, 2480}, {100, 2480}}, model->grid()));
    EXPECT_EQ(model->summary(), "Fan speed follows CPU die average. At 68°C the target is 2,480 RPM.");
    h.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(model->summary(), "Fan speed follows CPU die average. At 154°F the target is 2,480 RPM.");

    // The sensor takes the name it has everywhere else on screen, in the chosen language.
    test::LanguageGuard german(std::string("de"));
    h.settings->setTemperatureUnit(TemperatureUnit::celsius);
    EXPECT_EQ(model->summary(),
              "Die Lüfterdrehzahl folgt CPU-Chip Mittelwert. Bei 68°C ist das Ziel 2,480 U/min.");
}

TEST(SheetModelTexts, ConstantSummaryNamesTheFanWhoseSpeedItGives) {
    ModelHarness h;
    auto model = h.make();
    // A remote "set --rpm 2500 --fan 1": only the right fan holds 2,500, and the left one is with the system.
    ASSERT_TRUE(model->holdSpeed(2500, 1));
    EXPECT_EQ(model->summary(),
              "Right fan holds 2,500 RPM regardless of temperature. Left fan is with the system.");
    // Both held at different speeds: the sentence names the one holding the pane's speed.
    ASSERT_TRUE(model->holdSpeed(3000, 0));
    EXPECT_EQ(model->summary(), "Left fan holds 3,000 RPM regardless of temperature.");
    model->setConstRpmValue(2500);
    EXPECT_EQ(model->summary(), "Right fan holds 2,500 RPM regardless of temperature.");
    // A speed just set that no fan holds yet: the speed the fans are being set to, not a stale target.
    model->setConstRpmValue(4000);
    EXPECT_EQ(model->summary(), "Left fan holds 4,000 RPM regardless of temperature.");
}

TEST(SheetModelTexts, ConstantSummaryGivesTheSpeedJustSet) {
    ModelHarness h;
    auto model = h.make();
    // Both fans held at 3,700, then the speed set to 2,400 and the mode switched to constant.
    model->setMode(Mode::constant);
    model->setConstRpmValue(3700);
    model->apply();
    ASSERT_EQ(model->fanTargets(), (std::vector<double>{3700, 3700}));
    model->setConstRpmValue(2400);
    model->setMode(Mode::constant);
    EXPECT_EQ(model->summary(), "Left fan holds 2,400 RPM regardless of temperature.");
    model->apply();
    EXPECT_EQ(model->summary(), "Left fan holds 2,400 RPM regardless of temperature.");
    // A hold on one fan alone, at a speed other than the pane's, still names that fan and its speed.
    ModelHarness one;
    auto single = one.make();
    single->setConstRpmValue(2400);
    ASSERT_TRUE(single->holdSpeed(4100, 1));
    EXPECT_EQ(single->summary(),
              "Right fan holds 4,100 RPM regardless of temperature. Left fan is with the system.");
}

TEST(SheetModelTexts, RevertBannerSaysWhenAndWhat) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::sensor);
    SheetModelProbe::tick(*model, snapshot(98.5, {2000, 2000}));
    h.clock.advance(120);
    EXPECT_EQ(
        model->revertBannerText(),
        "CPU reached 95°C. All fans returned to Auto. Your Balanced preset was disabled 2 minutes ago.");
    h.settings->setSafetyCutoff(false);
    model->simulateCritical();
    h.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(model->revertBannerText(),
              "CPU reached 208°F. All fans returned to Auto. Your Balanced preset was disabled now.");
}

TEST(SheetModelTexts, RuleSummaryAndConfigurationNames) {
    ModelHarness h;
    auto model = h.make();
    EXPECT_FALSE(model->activeRuleSummary()) << "a built-in preset has no rules";
    EXPECT_EQ(model->configurationID(), "Balanced");

    model->applyPreset(FanPreset::cool);
    {
        test::LanguageGuard german(std::string("de"));
        EXPECT_EQ(model->configurationID(), "Cool") << "not localised";
        EXPECT_EQ(model->configurationName(), displayName(FanPreset::cool));
    }

    CustomPreset custom;
    custom.id = *Uuid::parse("00000000-0000-4000-8000-000000000009");
    custom.name = "Night";
    custom.rules = {PresetRule{"CPU die average", RuleOp::above, 50, 2500, RuleJoin::and_}};
    model->applyCustomPreset(custom);
    EXPECT_EQ(model->configurationID(), "Night");
    EXPECT_EQ(model->configurationName(), "Night");
    EXPECT_FALSE(model->activeRuleSummary()) << "no reading: no rule holds";
    model->setSensorsList({{"CPU die average", "TC0D", 60, true}, {"CPU die average", "TC0D", 40, true}});
    EXPECT_EQ(model->activeRuleSummary(), "rule holding 2,500 RPM") << "the first reading of a name counts";

    model->movePoint(1, 50, 2000);
    EXPECT_FALSE(model->configurationID());
    EXPECT_FALSE(model->configurationName());
    EXPECT_FALSE(model->activeRuleSummary());
}

} // namespace norlo
