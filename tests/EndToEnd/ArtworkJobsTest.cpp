// The artwork jobs as people run them: the executable with a switch set, no display needed.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "support/Process.h"
#include "support/TempDir.h"

using namespace norlo::test;

namespace {

ProcessResult runJob(const TempDir& home, const std::string& name, const std::string& folder) {
    return Process::run({NORLO_EXECUTABLE},
                        Process::inherit({{name, folder},
                                          {"DISPLAY", ""},
                                          {"WAYLAND_DISPLAY", ""},
                                          {"QT_QPA_PLATFORM", ""},
                                          {"XDG_CONFIG_HOME", home.file("config")},
                                          {"XDG_DATA_HOME", home.file("data")},
                                          {"XDG_RUNTIME_DIR", ""},
                                          {"NORLO_SMC_SOCKET", home.file("none.sock")}}),
                        std::chrono::seconds(170));
}

int lines(const std::string& text, const std::string& prefix) {
    int count = 0;
    std::size_t at = 0;
    while ((at = text.find(prefix, at)) != std::string::npos) {
        ++count;
        at += prefix.size();
    }
    return count;
}

TEST(ArtworkJobsTest, SnapshotToolWritesIconsAndNamesWhatItCannotDraw) {
    TempDir home;
    std::string out = home.file("shots");
    ProcessResult r = runJob(home, "NORLO_SNAPSHOT", out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("snapshots written to " + out + "\n")) << r.out;
    EXPECT_EQ(lines(r.out, "snapshots written to "), 1);
    EXPECT_TRUE(std::filesystem::exists(out + "/app-icons.png"));
    EXPECT_TRUE(std::filesystem::exists(out + "/icon/norlo-1024.png"));
    EXPECT_TRUE(std::filesystem::exists(out + "/icon/Norlo.iconset/icon_512x512@2x.png"));

    // Every catalogue file of both schemes is either written or named once as not rendered.
    int written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        std::string name = entry.path().filename().string();
        if (name.ends_with("-dark.png") || name.ends_with("-light.png")) {
            ++written;
            EXPECT_EQ(lines(r.out, "failed to render " + name + "\n"), 0) << name;
        }
    }
    std::regex failed("failed to render [A-Za-z0-9+-]+-(dark|light)\\.png\n");
    auto failures =
        std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), failed), std::sregex_iterator());
    EXPECT_EQ(written + failures, 2 * 66) << r.out;
}

TEST(ArtworkJobsTest, ExportsFailLoudlyIntoAnUnwritableFolder) {
    TempDir home;
    std::ofstream(home.file("file")) << "not a folder";
    for (const char* job : {"NORLO_EXPORT_ICON", "NORLO_EXPORT_LOCKUP", "NORLO_EXPORT_DMG_BACKGROUND"}) {
        ProcessResult r = runJob(home, job, home.file("file/out"));
        EXPECT_EQ(r.status, 1) << job;
        EXPECT_NE(r.err.find("norlo: failed to write "), std::string::npos) << job << ": " << r.err;
        EXPECT_NE(r.out.find(" written to "), std::string::npos) << job << ": the summary line stays";
    }
    ProcessResult ok = runJob(home, "NORLO_EXPORT_DMG_BACKGROUND", home.file("dmg"));
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err.find("norlo: failed"), std::string::npos) << ok.err;
    EXPECT_TRUE(std::filesystem::exists(home.file("dmg/dmg-layout.sh")));
}

} // namespace
