/*
 * Checks how HelperStatusQuery::status derives a helper's state from two files on disk, two
 * answers and the app's fingerprint. Installed lays out a temporary root with or without those
 * files, and the lambdas feed in the answers while counting calls through a shared counter. A half
 * installation has to settle the matter without asking; a full one is judged row by row.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "NorloSMC/HelperStatusQuery.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

struct Installed {
    test::TempDir dir;
    // Built from dir.path(), so dir has to stay declared above it: members are initialised in
    // declaration order.
    HelperLayout layout = HelperLayout::under(dir.path(), "/bin/true");
    Installed(bool helper, bool unit) {
        std::filesystem::create_directories(dir.path() + "/usr/local/libexec/norlo");
        std::filesystem::create_directories(dir.path() + "/etc/systemd/system");
        if (helper) {
            std::ofstream(layout.helperPath) << "x";
        }
        if (unit) {
            std::ofstream(layout.unitPath) << "x";
        }
    }
};

TEST(HelperStatusQueryTest, AsksOnlyWhenInstalledAndJudgesTheAnswers) {
    int asked = 0;
    auto questions = [&](std::optional<int64_t> hs, std::optional<std::string> build) {
        return HelperQuestions{[&asked, hs] {
                                   ++asked;
                                   return hs;
                               },
                               [&asked, build = std::move(build)] {
                                   ++asked;
                                   return build;
                               }};
    };
    // Only /app has a fingerprint. With no path or an unreadable one there is nothing to compare,
    // so the build "other" still counts as current.
    auto fp = [](const std::string& path) -> std::optional<std::string> {
        if (path == "/app") {
            return "abc123abc123";
        }
        return std::nullopt;
    };

    Installed half(true, false);
    EXPECT_EQ(HelperStatusQuery::status(half.layout, "/app", questions(1, "abc123abc123"), fp),
              HelperStatus::notInstalled);
    EXPECT_EQ(asked, 0);

    Installed full(true, true);
    // An hs of 2 or 1 << 40 is stale even though the build matches; with neither answer the helper
    // is silent.
    struct Case {
        std::optional<int64_t> hs;
        std::optional<std::string> build;
        std::optional<std::string> app;
        HelperStatus expected;
    } cases[] = {
        {std::nullopt, std::nullopt, "/app", HelperStatus::silent},
        {1, "unknown", "/app", HelperStatus::stale},
        {1, "abc123abc123", "/app", HelperStatus::current},
        {1, "other", std::nullopt, HelperStatus::current},
        {1, "other", "/unreadable", HelperStatus::current},
        {2, "abc123abc123", "/app", HelperStatus::stale},
        {int64_t(1) << 40, "abc123abc123", "/app", HelperStatus::stale},
    };
    for (const auto& c : cases) {
        asked = 0;
        EXPECT_EQ(HelperStatusQuery::status(full.layout, c.app, questions(c.hs, c.build), fp), c.expected);
        EXPECT_EQ(asked, 2); // both questions, always
    }
}

} // namespace
