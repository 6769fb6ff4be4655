#include <gtest/gtest.h>

#include "Norlo/GUI/Window/SidebarRules.h"
#include "support/LanguageGuard.h"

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

TEST(SidebarRulesTest, AppearanceCycleReturnsAfterThreeSteps) {
    EXPECT_EQ(SidebarRules::nextAppearance(Appearance::system), Appearance::dark);
    EXPECT_EQ(SidebarRules::nextAppearance(Appearance::dark), Appearance::light);
    EXPECT_EQ(SidebarRules::nextAppearance(Appearance::light), Appearance::system);
    for (auto a : allAppearances()) {
        EXPECT_EQ(SidebarRules::nextAppearance(SidebarRules::nextAppearance(SidebarRules::nextAppearance(a))),
                  a);
    }
}
