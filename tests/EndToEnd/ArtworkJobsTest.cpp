// The artwork jobs as people run them: the executable with a switch set, no display needed.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/CatalogueStems.h"
#include "support/Process.h"
#include "support/TempDir.h"

using namespace norlo::test;

namespace {

// The whole snapshot catalogue draws every view in both schemes: half a minute in a normal build, many
// minutes under the sanitizers on a loaded machine. Its guard only catches a hang.
constexpr std::chrono::seconds catalogueHangGuard{3000};

ProcessResult runJob(const TempDir& home, const std::string& name, const std::string& folder,
                     std::chrono::milliseconds hangGuard = processHangGuard) {
    return Process::run({NORLO_EXECUTABLE},
                        Process::inherit({{name, folder},
                                          {"DISPLAY", ""},
                                          {"WAYLAND_DISPLAY", ""},
                                          {"QT_QPA_PLATFORM", ""},
                                          {"XDG_CONFIG_HOME", home.file("config")},
                                          {"XDG_DATA_HOME", home.file("data")},
                                          {"XDG_RUNTIME_DIR", ""},
                                          {"NORLO_SMC_SOCKET", home.file("none.sock")}}),
                        hangGuard);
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

// Width and height from a PNG's header chunk; none when the file is not a PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()) || head[1] != 'P' || head[12] != 'I') {
        return std::nullopt;
    }
    auto be = [&](std::size_t at) {
        return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 |
               std::uint32_t(head[at + 2]) << 8 | std::uint32_t(head[at + 3]);
    };
    return std::pair{be(16), be(20)};
}

// The file of a window screen is named by the screen's label in the chosen language, lower-cased.
std::string inGerman(std::string_view stem) {
    static const std::map<std::string_view, std::string_view> labels = {
        {"window-overview", "window-\u00FCbersicht"}, {"window-fans", "window-l\u00FCfter"},
        {"window-presets", "window-profile"},         {"window-sensors", "window-sensoren"},
        {"window-history", "window-verlauf"},         {"window-settings", "window-einstellungen"}};
    auto it = labels.find(stem);
    return std::string(it == labels.end() ? stem : it->second);
}

TEST(ArtworkJobsTest, SnapshotToolWritesTheWholeCatalogueAndTheIconsInTheChosenLanguage) {
    TempDir home;
    std::filesystem::create_directories(home.file("config/norlo"));
    std::ofstream(home.file("config/norlo/defaults.json")) << R"({"norlo.language": "de"})";
    std::string out = home.file("shots");
    ProcessResult r = runJob(home, "NORLO_SNAPSHOT", out, catalogueHangGuard);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("snapshots written to " + out + "\n")) << r.out;
    EXPECT_EQ(lines(r.out, "snapshots written to "), 1);
    EXPECT_EQ(lines(r.out, "failed to render "), 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(out + "/icon/norlo-1024.png"));
    EXPECT_TRUE(std::filesystem::exists(out + "/icon/Norlo.iconset/icon_512x512@2x.png"));

    // Exactly the catalogue in both schemes, the icon sheet and the icon folder: nothing more.
    std::set<std::string> expected = {"app-icons.png", "icon"};
    for (std::string_view stem : catalogueStems) {
        for (const char* scheme : {"dark", "light"}) {
            expected.insert(inGerman(stem) + "-" + scheme + ".png");
        }
    }
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(expected.size(), 2 * 66 + 2);

    // Sizes at double scale: the window at 1200 x 820 (1290 tall for settings), the welcome at its own
    // 620 x 470, the long sensors list 2500 tall.
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    const std::vector<std::pair<std::string, Size>> sizes = {
        {"window-overview", {2400, 1640}},        {"window-fans-waking", {2400, 1640}},
        {"window-chassis-neutral", {2400, 1640}}, {"window-settings", {2400, 2580}},
        {"welcome-ready", {1240, 940}},           {"welcome-needs-helper", {1240, 940}},
        {"window-sensors-many", {2400, 5000}}};
    for (const auto& [stem, size] : sizes) {
        for (const char* scheme : {"dark", "light"}) {
            const std::string file = out + "/" + inGerman(stem) + "-" + scheme + ".png";
            EXPECT_EQ(pngSize(file), std::optional<Size>(size)) << file;
        }
    }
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
