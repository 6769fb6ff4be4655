/*
 * Runs the display check against a small map of variables per case, handed in through a lookup
 * function, so the cases do not depend on the session the tests run in.
 */
#include <map>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Platform/DisplayCheck.h"

using namespace norlo;

TEST(DisplayCheckTest, OnlyAMissingDisplayIsAProblem) {
    struct Case {
        std::map<std::string, std::string> env;
        bool problem;
    } cases[] = {
        {{}, true},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true}, // set but empty is no display either
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
    };
    for (const auto& c : cases) {
        auto problem = DisplayCheck::problem([&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            // An absent name gives nullopt and an empty one gives an empty string, which lets the
            // first two cases reach the check as different inputs.
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        EXPECT_EQ(problem.has_value(), c.problem) << c.env.size();
        if (problem) {
            EXPECT_NE(problem->find("DISPLAY"), std::string::npos);
            EXPECT_NE(problem->find("QT_QPA_PLATFORM=offscreen"), std::string::npos);
            EXPECT_EQ(problem->find('\n'), std::string::npos); // one line
        }
    }
}
