/*
 * Checks the sensor search and grouping functions directly, then a chooser widget driven by
 * queries and mouse clicks. Both tests start from the same five readings, whose rows are looked up
 * by key while the choice is held and reported by name. The widget test is one running sequence: a
 * query unfolds groups for as long as it is set, so it has to be cleared before the folding left
 * by earlier steps can be checked again.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "Norlo/GUI/Control/SensorChooser.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"

using namespace norlo;

namespace {

std::vector<SensorReading> chooserReadings() {
    return {{"CPU die average", "TC0D", 61.5, true},
            {"CPU performance core 1", "Tp01", 64, true},
            {"GPU cluster", "Tg0f", 55, true},
            {"Airflow left", "TaLP", 38, true},
            {"Résumé sensor", "Ts0S", 40, true}};
}

std::vector<std::string> names(const std::vector<SensorReading>& rs) {
    std::vector<std::string> out;
    for (const auto& r : rs) {
        out.push_back(r.name);
    }
    return out;
}

} // namespace

TEST(SensorChooserRules, SearchIsBlankTolerantAccentAndCaseInsensitive) {
    test::LanguageGuard english("en");
    const auto all = chooserReadings();
    EXPECT_EQ(sensorChooserMatches(all, "  \t ").size(), all.size()) << "blanks neither filter nor unfold";
    EXPECT_EQ(names(sensorChooserMatches(all, "airflow")), std::vector<std::string>{"Airflow left"});
    // The typed text has no accents and no capital, so both differences must be ignored for
    // "resume" to find "Résumé sensor".
    EXPECT_EQ(names(sensorChooserMatches(all, "resume")), std::vector<std::string>{"Résumé sensor"});
    EXPECT_EQ(names(sensorChooserMatches(all, "tg0F")), std::vector<std::string>{"GPU cluster"}) << "by key";
    EXPECT_TRUE(sensorChooserMatches(all, "nothing like it").empty());
    // A chosen name no reading has: the group comes from the name alone.
    EXPECT_EQ(chosenSensorGroup(all, "GPU cluster"), SensorGroups::of("Tg0f", "GPU cluster"));
    EXPECT_EQ(chosenSensorGroup(all, "Unknown thing"), SensorGroups::of("", "Unknown thing"));
}

TEST(SensorChooserWidget, OpensOnTheChosenGroupAndPicksRawNames) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    std::vector<std::string> picked;
    // The callback keeps a reference to picked and the chooser is given the harness settings, so
    // both are declared before it and outlive it.
    SensorChooser chooser(chooserReadings(), "GPU cluster", Theme::dark(), *h.settings,
                          [&](const std::string& name) { picked.push_back(name); });
    test::showAt(chooser, {340, 340});
    const SensorGroup gpu = SensorGroups::of("Tg0f", "GPU cluster");
    EXPECT_FALSE(chooser.isFolded(gpu));
    EXPECT_TRUE(chooser.isFolded(SensorGroups::of("TC0D", "CPU die average")));
    ASSERT_NE(chooser.row("Tg0f"), nullptr);
    EXPECT_EQ(chooser.row("TC0D"), nullptr) << "folded groups show no rows";

    // The row is found by its key, Tg0f, but the callback must receive the name, "GPU cluster".
    QTest::mouseClick(static_cast<QAbstractButton*>(chooser.row("Tg0f")), Qt::LeftButton);
    EXPECT_EQ(picked, std::vector<std::string>{"GPU cluster"});

    // A query unfolds every group it matches; clearing it brings the folding back.
    chooser.setQuery("cpu");
    EXPECT_NE(chooser.row("TC0D"), nullptr);
    chooser.setQuery("");
    EXPECT_EQ(chooser.row("TC0D"), nullptr);
    chooser.setQuery("zzz");
    EXPECT_TRUE(chooser.showsNoMatch());
    chooser.setQuery("");

    // A header click folds and unfolds.
    const SensorGroup cpu = SensorGroups::of("TC0D", "CPU die average");
    // The query is empty again, so the CPU group is back to folded and a single click has to
    // unfold it.
    QTest::mouseClick(static_cast<QAbstractButton*>(chooser.header(cpu)), Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(chooser.isFolded(cpu));
    EXPECT_NE(chooser.row("TC0D"), nullptr);
}
