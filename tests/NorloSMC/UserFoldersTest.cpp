/*
 * Checks how the home, config, data and shared data folders are worked out from an Inputs value
 * that each case fills in itself. The home comes first, from HOME or else the password database,
 * and the config and data folders are built on it unless an absolute XDG value replaces them.
 * Expected paths carry no trailing slash, and a missing answer is nullopt rather than an empty
 * string.
 */
#include <gtest/gtest.h>

#include "NorloSMC/UserFolders.h"

using namespace norlo;

namespace {

// The password home is handed over as a callable, so the lambda keeps its own copy of the value
// and gives the same answer however often it is called. The XDG fields stay as Inputs sets them
// up, for a test to fill in afterwards.
UserFolders::Inputs inputs(std::optional<std::string> home, std::optional<std::string> passwordHome) {
    UserFolders::Inputs in;
    in.home = std::move(home);
    in.passwordHome = [passwordHome = std::move(passwordHome)] { return passwordHome; };
    return in;
}

} // namespace

// Files never land under "/" or the working folder: a HOME that is unset, relative or "/" gives way to the
// password database's home, and with no usable one either there is no home at all.
TEST(UserFoldersTest, HomeIsAbsoluteAndNeverTheRoot) {
    struct Case {
        std::optional<std::string> home, passwordHome, expected;
    } cases[] = {
        {"/home/ada", "/home/other", "/home/ada"},
        {"/home/ada/", "/home/other", "/home/ada"},
        {std::nullopt, "/home/ada", "/home/ada"},
        {"", "/home/ada", "/home/ada"},
        {"relative/home", "/home/ada", "/home/ada"},
        {".", "/home/ada", "/home/ada"},
        {"/", "/home/ada", "/home/ada"},
        {"//", "/home/ada", "/home/ada"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"relative", "relative", std::nullopt},
        {std::nullopt, "/", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserFolders::home(inputs(c.home, c.passwordHome)), c.expected)
            << c.home.value_or("(unset)") << " / " << c.passwordHome.value_or("(none)");
    }
}

TEST(UserFoldersTest, BaseFoldersFollowTheXdgRules) {
    auto in = inputs(std::nullopt, "/home/ada");
    EXPECT_EQ(UserFolders::configHome(in), "/home/ada/.config");
    EXPECT_EQ(UserFolders::dataHome(in), "/home/ada/.local/share");
    // An absolute value wins over the home, and its trailing slash is dropped.
    in.xdgConfigHome = "/srv/config/";
    in.xdgDataHome = "data"; // relative: ignored
    EXPECT_EQ(UserFolders::configHome(in), "/srv/config");
    EXPECT_EQ(UserFolders::dataHome(in), "/home/ada/.local/share");

    // Without a home, only absolute XDG folders remain.
    auto none = inputs(std::nullopt, std::nullopt);
    EXPECT_EQ(UserFolders::configHome(none), std::nullopt);
    EXPECT_EQ(UserFolders::dataHome(none), std::nullopt);
    none.xdgDataHome = "/srv/data";
    EXPECT_EQ(UserFolders::dataHome(none), "/srv/data");
}

TEST(UserFoldersTest, DataDirsKeepTheAbsoluteOnesOrTheDefaults) {
    auto in = inputs("/home/ada", std::nullopt);
    EXPECT_EQ(UserFolders::dataDirs(in), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    // Splits at the colons into "/opt/share/", "relative", an empty entry and "/usr/share"; the
    // two that are not absolute drop out and the others keep their order.
    in.xdgDataDirs = "/opt/share/:relative::/usr/share";
    EXPECT_EQ(UserFolders::dataDirs(in), (std::vector<std::string>{"/opt/share", "/usr/share"}));
    // An empty list counts as unset, so the defaults return.
    in.xdgDataDirs = "";
    EXPECT_EQ(UserFolders::dataDirs(in), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}
