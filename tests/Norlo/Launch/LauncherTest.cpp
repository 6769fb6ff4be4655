#include "Norlo/Launch/Launcher.h"

#include <gtest/gtest.h>

#include "Norlo/Launch/MallocArenas.h"
#include "NorloCore/RemoteCommand.h"

using norlo::Launcher;

TEST(LauncherTest, RecognisesNorloURLsInAnyCase) {
    struct Case {
        const char* arg;
        bool url;
    } cases[] = {
        {"norlo://boost?for=30s", true}, {"NORLO://status", true}, {"Norlo:x", true}, {"status", false},
        {"norlox://a", false},           {"--helper", false},      {"", false},       {":norlo", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Launcher::isNorloURL(c.arg), c.url) << c.arg;
    }
}

TEST(LauncherTest, TheApplicationLibraryLiesBesideTheExecutable) {
    EXPECT_EQ(Launcher::appLibraryPath("/opt/norlo/bin/norlo"), "/opt/norlo/bin/libnorlo-app.so");
    EXPECT_EQ(Launcher::appLibraryPath("norlo"), "./libnorlo-app.so");
}

// A URL the command grammar refuses is answered where it was typed, with the grammar's own words; a good
// one goes on to the application as before.
// A URL too long to be handed to a running copy whole is a usage error, never dropped in silence.
TEST(LauncherTest, AURLTooLongToHandOverIsRefused) {
    const std::string head = "norlo://boost?for=5s&hold=false";
    std::string fits = head + std::string(Launcher::maxURLBytes - head.size(), 'x');
    std::string over = fits + "x";
    EXPECT_EQ(fits.size() + std::string("url \n").size(), std::size_t(norlo::ActivationAddress::maxLine));
    EXPECT_FALSE(Launcher::urlError(fits).value_or("").find("too long") != std::string::npos);
    EXPECT_EQ(Launcher::urlError(over), "norlo: the URL is too long (4092 bytes; at most 4091)");
}

TEST(LauncherTest, URLsAreReadWithTheCommandGrammarBeforeTheyAreHandedOver) {
    struct Case {
        const char* url;
        std::optional<std::string> error;
    } cases[] = {
        {"norlo://boost?for=5s", std::nullopt},
        {"NORLO://auto", std::nullopt},
        {"norlo://set?rpm=3000&fan=0", std::nullopt},
        {"norlo://frobnicate", "norlo: " + norlo::RemoteUsageError::unknownVerb("frobnicate").message()},
        {"norlo://boost?for=banana", "norlo: " + norlo::RemoteUsageError::badDuration("banana").message()},
        {"norlo://a b", "norlo: not a URL Norlo understands: norlo://a b"},
        {"norlo://a\x1b[2Jb", "norlo: not a URL Norlo understands: norlo://a\\x1b[2Jb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Launcher::urlError(c.url), c.error) << c.url;
    }
}

// The application keeps its threads to one allocator arena unless the user set a limit of their own.
TEST(LauncherTest, TheUsersOwnArenaLimitWins) {
    using norlo::MallocArenas;
    struct Case {
        std::optional<std::string_view> arenaMax;
        std::optional<std::string_view> tunables;
        bool own;
    } cases[] = {
        {std::nullopt, std::nullopt, true},
        {"4", std::nullopt, false},
        {"", std::nullopt, false},
        {std::nullopt, "glibc.malloc.arena_max=8", false},
        {std::nullopt, "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=2", false},
        {std::nullopt, "glibc.malloc.hugetlb=1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MallocArenas::ownLimit(c.arenaMax, c.tunables), c.own)
            << c.arenaMax.value_or("(unset)") << " / " << c.tunables.value_or("(unset)");
    }
}
