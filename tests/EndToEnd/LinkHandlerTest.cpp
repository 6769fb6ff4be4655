// A norlo:// link opened the way a desktop opens it (gio open, which finds the handler through the
// per-user launcher entry's folder cache) reaches a Norlo run from where it was built.
#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

// The check and the call below share this absolute path, so the skip cannot look at one program
// and the test run another.
constexpr const char* gio = "/usr/bin/gio";

TEST(LinkHandlerTest, GioOpensANorloLinkInTheRunningApplication) {
    if (::access(gio, X_OK) != 0) {
        GTEST_SKIP() << gio << " is not installed (libglib2.0-bin)";
    }
    test::TempDir dir;
    std::string run = dir.file("run"), config = dir.file("config"), data = dir.file("data");
    // The mode is set by a chmod after the folder is made, because create_directories leaves it to
    // the umask and a runtime folder must be open to its owner alone.
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    std::filesystem::create_directories(config + "/norlo");
    std::filesystem::create_directories(data);
    // No installed entry anywhere: the handler can only be the per-user entry the application writes.
    std::filesystem::create_directories(dir.file("system-data"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the application starts.
    std::ofstream(config + "/norlo/defaults.json")
        << nlohmann::json{{"norlo.remoteControl", true}, {"norlo.hasSeenWelcome", true}}.dump();
    // The application, the status command and gio all get this one environment; with different
    // folders, gio would not find the entry the application wrote.
    auto env = test::Process::inherit({{"XDG_RUNTIME_DIR", run},
                                       {"XDG_CONFIG_HOME", config},
                                       {"XDG_DATA_HOME", data},
                                       {"XDG_DATA_DIRS", dir.file("system-data")},
                                       {"HOME", dir.path()},
                                       {"QT_QPA_PLATFORM", "offscreen"},
                                       {"NORLO_SIMULATED", "1"},
                                       {"DBUS_SESSION_BUS_ADDRESS", ""},
                                       {"LANGUAGE", "en"},
                                       {"LANG", "C.UTF-8"},
                                       {"LC_ALL", "C.UTF-8"}});
    auto status = [&] { return test::Process::run({NORLO_EXECUTABLE, "status", "--json"}, env); };

    auto app = test::Process::start({NORLO_EXECUTABLE}, env, dir.file("app"));
    ASSERT_TRUE(app);
    const std::string cache = data + "/applications/mimeinfo.cache";
    // A cache file that does not exist yet reads as empty text, which counts as not ready. The
    // status command is started only once the cache names the handler.
    auto ready = [&] {
        std::ifstream in(cache);
        std::string text(std::istreambuf_iterator<char>(in), {});
        return text.find("x-scheme-handler/norlo=norlo.desktop;") != std::string::npos &&
               status().status == 0;
    };
    // The wait also ends when the application exits, so a crash at startup fails at once instead
    // of using up the whole guard time. The next assertion tells the two endings apart.
    ASSERT_TRUE(test::waitUntil([&] { return !app->running() || ready(); }, test::processHangGuard, 50ms));
    ASSERT_TRUE(app->running());

    auto opened = test::Process::run({gio, "open", "norlo://boost?for=10m"}, env);
    // Exit status 0 only tells that gio handed the link over, so the effect is awaited separately
    // in the application's own status.
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            auto s = status();
            if (s.status != 0) {
                return false;
            }
            // With exceptions off, text that does not parse gives a discarded value, for which
            // contains() is false, so the poll goes on. A null lease compares unequal to "boost"
            // in the same way.
            auto json = nlohmann::json::parse(s.out, nullptr, false);
            return json.contains("lease") && json["lease"]["kind"] == "boost";
        },
        test::processHangGuard, 50ms));

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0);
}

} // namespace
