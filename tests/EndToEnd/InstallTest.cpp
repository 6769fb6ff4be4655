// The install step: `cmake --install` into a prefix gives a `norlo` command that works from any shell,
// the launcher entry with its icon, and the icon in the hicolor theme.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

using test::readFile;

TEST(InstallTest, InstalledCommandAndApplicationRunFromThePrefix) {
    test::TempDir dir;
    const std::string prefix = dir.file("prefix");
    auto install = test::Process::run(
        {NORLO_CMAKE_COMMAND, "--install", NORLO_BINARY_DIR, "--prefix", prefix}, test::Process::inherit({}));
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const std::string norlo = prefix + "/bin/norlo";
    ASSERT_TRUE(std::filesystem::exists(norlo));
    EXPECT_TRUE(std::filesystem::exists(prefix + "/lib/norlo/libnorlo-app.so"));
    for (int size : {16, 32, 64, 128, 256, 512}) {
        std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/norlo.png";
        EXPECT_TRUE(std::filesystem::exists(icon)) << icon;
    }
    std::string entry = readFile(prefix + "/share/applications/norlo.desktop");
    EXPECT_NE(entry.find("Exec=" + norlo + " %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=norlo\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/norlo;\n"), std::string::npos) << entry;

    // The installed command and application, with their own private folders.
    std::string run = dir.file("run"), config = dir.file("config");
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    std::filesystem::create_directories(config + "/norlo");
    std::ofstream(config + "/norlo/defaults.json")
        << nlohmann::json{{"norlo.remoteControl", true}, {"norlo.hasSeenWelcome", true}}.dump();
    auto env = test::Process::inherit({{"XDG_RUNTIME_DIR", run},
                                       {"XDG_CONFIG_HOME", config},
                                       {"XDG_DATA_HOME", dir.file("data")},
                                       {"HOME", dir.path()},
                                       {"QT_QPA_PLATFORM", "offscreen"},
                                       {"NORLO_SIMULATED", "1"},
                                       {"LANG", "C.UTF-8"},
                                       {"LC_ALL", "C.UTF-8"}});
    auto version = test::Process::run({norlo, "version"}, env);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("v") + NORLO_VERSION + "\n");
    EXPECT_EQ(test::Process::run({norlo, "status"}, env).status, 2); // not running yet

    auto app = test::Process::start({norlo}, env, dir.file("app"));
    ASSERT_TRUE(app);
    bool answered = false;
    test::waitUntil(
        [&] {
            return !app->running() || (answered = test::Process::run({norlo, "status"}, env).status == 0);
        },
        test::processHangGuard, 50ms);
    EXPECT_TRUE(answered) << readFile(dir.file("app.err"));
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0) << readFile(dir.file("app.err"));
}

} // namespace
