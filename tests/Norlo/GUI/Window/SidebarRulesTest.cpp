/*
 * Pins down the sidebar's rules by calling them directly, with no widget: which screens are
 * listed, how the machine and the version are worded, and which appearance follows which. The
 * machine label is tested from plain values and again from a fan service, where the name comes
 * from a sysfs tree that an environment variable points to. That variable belongs to the whole
 * process, so the test clears it before checking the result.
 */
#include <gtest/gtest.h>

#include "Norlo/GUI/Window/SidebarRules.h"
#include "NorloSMC/SysfsRoot.h"
#include "support/FakeSysfs.h"
#include "support/LanguageGuard.h"
#include "support/TempDir.h"
#include "tests/Norlo/AppCore/Model/FakeFanService.h"

using namespace norlo;
using WS = SheetModel::WindowScreen;

TEST(SidebarRulesTest, DestinationsDropTheFanScreensWithoutFans) {
    EXPECT_EQ(SidebarRules::destinations(true),
              (std::vector<WS>{WS::overview, WS::fans, WS::presets, WS::sensors, WS::history, WS::settings}));
    EXPECT_EQ(SidebarRules::destinations(false),
              (std::vector<WS>{WS::overview, WS::sensors, WS::history, WS::settings}));
}

TEST(SidebarRulesTest, MachineLabelAndVersion) {
    test::LanguageGuard english("en");
    struct Case {
        bool simulated;
        std::optional<std::string> brand;
        std::optional<std::string> model;
        std::string expected;
    };
    // Simulated wins even when brand and model are known. Without a brand the model identifier is
    // used, and with neither a general name.
    const Case cases[] = {
        {true, std::string("Apple M2 Pro"), std::string("Mac14,9"), "Simulated machine"},
        {false, std::nullopt, std::string("Mac14,9"), "Mac14,9"},
        {false, std::nullopt, std::nullopt, "This Mac"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SidebarRules::machineLabel(c.simulated, c.brand, c.model), c.expected);
    }
    // A brand wins over the model identifier.
    EXPECT_NE(SidebarRules::machineLabel(false, std::string("Apple M2 Pro"), std::string("Mac14,9")),
              "Mac14,9");

    EXPECT_EQ(SidebarRules::version(""), "dev");
    EXPECT_EQ(SidebarRules::version("1.4.2"), "v1.4.2");
}

// A real machine is named by the product name its firmware gives (here a fake sysfs tree's).
TEST(SidebarRulesTest, ARealMachineIsNamedByItsProductName) {
    test::TempDir root;
    test::FakeSysfs::productName(root.path(), "MacBookPro11,3");
    test::FakeFanService real;
    // A simulated service would be labelled as such, and the product name would not show.
    real.simulated = false;
    ::setenv(SysfsRoot::variable, root.path().c_str(), 1);
    std::string label = SidebarRules::machineLabel(real);
    ::unsetenv(SysfsRoot::variable);
    EXPECT_EQ(label, "MacBookPro11,3");
}

TEST(SidebarRulesTest, AppearanceCycleReturnsAfterThreeSteps) {
    EXPECT_EQ(SidebarRules::nextAppearance(Appearance::system), Appearance::dark);
    EXPECT_EQ(SidebarRules::nextAppearance(Appearance::dark), Appearance::light);
    EXPECT_EQ(SidebarRules::nextAppearance(Appearance::light), Appearance::system);
    // Starting from each appearance shows that none sits outside the cycle: light goes to system,
    // then dark, then back to light.
    for (auto a : allAppearances()) {
        EXPECT_EQ(SidebarRules::nextAppearance(SidebarRules::nextAppearance(SidebarRules::nextAppearance(a))),
                  a);
    }
}
