#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Platform/DesktopEntry.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// What builds before the marker wrote.
const char* earlierEntry = "[Desktop Entry]\nType=Application\nName=Norlo\n"
                           "Comment=Fan control and thermal monitoring\nExec=/old/norlo %u\nIcon=norlo\n"
                           "Terminal=false\nCategories=System;Monitor;\nMimeType=x-scheme-handler/norlo;\n";

} // namespace

TEST(DesktopEntryTest, HandlesTheSchemeAndRewritesOnlyWhenStale) {
    std::string t = DesktopEntry::text("/opt/norlo/norlo");
    EXPECT_NE(t.find("Exec=/opt/norlo/norlo %u\n"), std::string::npos);
    EXPECT_NE(t.find("MimeType=x-scheme-handler/norlo;\n"), std::string::npos);
    EXPECT_NE(t.find("Icon=norlo\n"), std::string::npos) << "the icon the application puts in the icon theme";
    // A launcher search for "fan" or "temperature" finds it.
    EXPECT_NE(t.find("GenericName=Fan Control\n"), std::string::npos);
    EXPECT_NE(t.find("Keywords=fan;fans;temperature;"), std::string::npos);
    EXPECT_NE(DesktopEntry::text("/opt/My Apps/100%/norlo").find("Exec=\"/opt/My Apps/100%%/norlo\" %u\n"),
              std::string::npos);

    test::TempDir dir;
    std::string path = dir.file("applications/norlo.desktop");
    ASSERT_TRUE(DesktopEntry::ensure(path, "/opt/norlo/norlo"));
    EXPECT_EQ(read(path), t);
    ASSERT_TRUE(DesktopEntry::ensure(path, "/usr/bin/norlo"));
    EXPECT_NE(read(path).find("Exec=/usr/bin/norlo %u"), std::string::npos);
}

TEST(DesktopEntryTest, KnowsItsOwnEntriesFromInstalledOnes) {
    EXPECT_TRUE(DesktopEntry::isOwn(DesktopEntry::text("/opt/norlo/norlo")));
    EXPECT_TRUE(DesktopEntry::isOwn(earlierEntry));
    std::string installed = DesktopEntry::text("/usr/bin/norlo");
    installed.erase(installed.find(DesktopEntry::ownMarker));
    EXPECT_FALSE(DesktopEntry::isOwn(installed)) << "an installed entry carries no marker";
    EXPECT_FALSE(DesktopEntry::isOwn(std::string(earlierEntry) + "NoDisplay=true\n")) << "a user's own edit";
}

// The per-user entry never hides an installed one, and never outlives it: it is written only while no
// entry is installed, and taken back (with its icons) once one is.
TEST(DesktopEntryTest, YieldsToAnInstalledEntry) {
    struct Case {
        const char* name;
        std::string perUserBefore; // empty: none
        bool systemEntry;
        bool expectOwnInPlace, expectTakenBack;
        const char* perUserAfter; // "own", "none" or "kept"
    } cases[] = {
        {"nothing installed: written", "", false, true, false, "own"},
        {"nothing installed: an earlier build's entry rewritten", earlierEntry, false, true, false, "own"},
        {"installed: own entry removed", DesktopEntry::text("/build/norlo"), true, false, true, "none"},
        {"installed: an earlier build's entry removed", earlierEntry, true, false, true, "none"},
        {"installed: none of its own, nothing written", "", true, false, true, "none"},
        {"installed in the user's folder: left alone", "[Desktop Entry]\nName=Norlo\nExec=norlo\n", false,
         false, false, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string perUser = dir.file("home/applications/norlo.desktop");
        std::string system = dir.file("usr/share");
        if (!c.perUserBefore.empty()) {
            write(perUser, c.perUserBefore);
        }
        if (c.systemEntry) {
            write(system + "/applications/norlo.desktop", "[Desktop Entry]\nName=Norlo\n");
        }
        auto outcome =
            DesktopEntry::reconcile(perUser, {dir.file("usr/local/share"), system}, "/build/norlo");
        EXPECT_EQ(outcome.ownInPlace, c.expectOwnInPlace);
        EXPECT_EQ(outcome.ownTakenBack, c.expectTakenBack);
        EXPECT_EQ(outcome.installedFound, c.systemEntry || std::string(c.perUserAfter) == "kept");
        EXPECT_FALSE(outcome.failed);
        if (std::string(c.perUserAfter) == "own") {
            EXPECT_EQ(read(perUser), DesktopEntry::text("/build/norlo"));
        } else if (std::string(c.perUserAfter) == "none") {
            EXPECT_FALSE(std::filesystem::exists(perUser));
        } else {
            EXPECT_EQ(read(perUser), c.perUserBefore);
        }
    }
}
