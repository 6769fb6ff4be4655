#include "Norlo/Launch/Launcher.h"

#include <gtest/gtest.h>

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
