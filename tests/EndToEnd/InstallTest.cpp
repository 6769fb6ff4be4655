// The install step: `cmake --install` into a prefix gives a `norlo` command that works from any shell,
// the launcher entry with its icon, the icon in the hicolor theme, the AppStream metainfo and the manual
// page; its manifest lists every file, and the uninstall script removes them all again.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

using test::readFile;

// Every regular file and link under a folder, as absolute paths.
std::set<std::string> filesUnder(const std::string& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (!it->is_directory() || it->is_symlink()) {
            files.insert(it->path().string());
        }
    }
    return files;
}

// The build's own manifest is put back afterwards: someone's real install from this build folder keeps
// its record.
class ManifestKept {
public:
    ManifestKept() : had_(std::filesystem::exists(path_)), text_(readFile(path_)) {}
    ~ManifestKept() {
        if (had_) {
            test::writeFile(path_, text_);
        } else {
            std::filesystem::remove(path_);
        }
    }

private:
    std::string path_ = std::string(NORLO_BINARY_DIR) + "/install_manifest.txt";
    bool had_;
    std::string text_;
};

TEST(InstallTest, InstalledCommandAndApplicationRunFromThePrefix) {
    ManifestKept buildManifest;
    test::TempDir dir;
    const std::string prefix = dir.file("prefix");
    auto install = test::Process::run(
        {NORLO_CMAKE_COMMAND, "--install", NORLO_BINARY_DIR, "--prefix", prefix}, test::Process::inherit({}));
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const std::string norlo = prefix + "/bin/norlo";
    ASSERT_TRUE(std::filesystem::exists(norlo));
    EXPECT_TRUE(std::filesystem::is_symlink(norlo));
    EXPECT_TRUE(std::filesystem::exists(prefix + "/libexec/norlo/libnorlo-app.so"));
    for (int size : {16, 32, 48, 64, 128, 256, 512}) {
        std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/norlo.png";
        EXPECT_TRUE(std::filesystem::exists(icon)) << icon;
    }
    EXPECT_TRUE(std::filesystem::exists(prefix + "/share/metainfo/app.norlo.Norlo.metainfo.xml"));
    EXPECT_TRUE(std::filesystem::exists(prefix + "/share/man/man1/norlo.1.gz"));
    std::string entry = readFile(prefix + "/share/applications/norlo.desktop");
    for (const std::string& line :
         {"Exec=" + norlo + " %u", std::string("Icon=norlo"), std::string("MimeType=x-scheme-handler/norlo;"),
          std::string("GenericName=Fan Control"),
          std::string("Keywords=fan;fans;temperature;thermal;sensor;cooling;SMC;Mac;")}) {
        EXPECT_NE(entry.find(line + "\n"), std::string::npos) << line << " in:\n" << entry;
    }

    // The manifest lists exactly what was installed, links and generated files included, each line ended.
    std::string manifest = readFile(std::string(NORLO_BINARY_DIR) + "/install_manifest.txt");
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(manifest.back(), '\n') << "a `while read` loop would miss the last line";
    std::set<std::string> listed;
    std::istringstream lines(manifest);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            listed.insert(line);
        }
    }
    // Besides, the launcher folder's cache names the entry as the norlo:// handler (rebuilt, not installed:
    // the uninstall rebuilds it again).
    const std::string cache = prefix + "/share/applications/mimeinfo.cache";
    if (::access("/usr/bin/update-desktop-database", X_OK) == 0) {
        EXPECT_NE(readFile(cache).find("x-scheme-handler/norlo=norlo.desktop;"), std::string::npos);
    }
    std::set<std::string> installed = filesUnder(prefix);
    installed.erase(cache);
    EXPECT_EQ(listed, installed);
    std::string kept = dir.file("install_manifest.txt");
    test::writeFile(kept, manifest);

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

    // The uninstall removes every file the install wrote, and the folders of Norlo's own.
    auto uninstall = test::Process::run(
        {NORLO_CMAKE_COMMAND, "-DMANIFEST=" + kept, "-P", std::string(NORLO_BINARY_DIR) + "/uninstall.cmake"},
        test::Process::inherit({}));
    EXPECT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    EXPECT_EQ(filesUnder(prefix), std::set<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(prefix + "/libexec/norlo"));
    EXPECT_FALSE(std::filesystem::exists(prefix + "/share/icons/hicolor/48x48"));
}

// A Norlo that finds an installed launcher entry writes none of its own in the user's folder, and takes
// back the entry and icons an earlier run from the build folder wrote there.
TEST(InstallTest, TheApplicationYieldsToAnInstalledEntry) {
    test::TempDir dir;
    std::string run = dir.file("run"), config = dir.file("config"), data = dir.file("data"),
                installed = dir.file("installed/share");
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    std::filesystem::create_directories(config + "/norlo");
    std::ofstream(config + "/norlo/defaults.json")
        << nlohmann::json{{"norlo.remoteControl", true}, {"norlo.hasSeenWelcome", true}}.dump();
    auto env = test::Process::inherit({{"XDG_RUNTIME_DIR", run},
                                       {"XDG_CONFIG_HOME", config},
                                       {"XDG_DATA_HOME", data},
                                       {"HOME", dir.path()},
                                       {"QT_QPA_PLATFORM", "offscreen"},
                                       {"NORLO_SIMULATED", "1"},
                                       {"LANG", "C.UTF-8"},
                                       {"LC_ALL", "C.UTF-8"}});
    auto startAndStop = [&] {
        auto app = test::Process::start({NORLO_EXECUTABLE}, env, dir.file("app"));
        ASSERT_TRUE(app);
        bool answered = false;
        test::waitUntil(
            [&] {
                return !app->running() ||
                       (answered = test::Process::run({NORLO_EXECUTABLE, "status"}, env).status == 0);
            },
            test::processHangGuard, 50ms);
        EXPECT_TRUE(answered) << readFile(dir.file("app.err"));
        app->signal(SIGTERM);
        EXPECT_EQ(app->wait(), 0) << readFile(dir.file("app.err"));
    };
    const std::string entry = data + "/applications/norlo.desktop";
    const std::string icon = data + "/icons/hicolor/48x48/apps/norlo.png";

    // Nothing installed: the run from the build folder lists itself, with its icons.
    env["XDG_DATA_DIRS"] = installed;
    startAndStop();
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(std::filesystem::exists(icon));

    // Installed: its own entry and icons go.
    std::filesystem::create_directories(installed + "/applications");
    test::writeFile(installed + "/applications/norlo.desktop",
                    "[Desktop Entry]\nName=Norlo\nExec=norlo %u\n");
    startAndStop();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(std::filesystem::exists(icon));
}

} // namespace
