/*
 * Checks the desktop entry from its text through to the files it leaves on disk.
 * DesktopEntry::text() serves as the yardstick: its result is inspected directly, fed to isOwn(),
 * and used both as a file already in place and as the expected outcome. The table tests build a
 * new temporary directory for each case, lay down the earlier files, call reconcile() once, and
 * only then compare the outcome flags and the folder. The cache tests look at mimeinfo.cache
 * beside the per-user entry in the same way.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <unistd.h>

#include "Norlo/AppCore/Platform/DesktopEntry.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a text
// mismatch in the comparisons below.
std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on file before
    // reconcile() looks at it. The folders come first because ofstream does not create them.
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
    // A path with spaces has to be quoted, and a percent sign doubled because Exec reads a single
    // one as a field code: 100% becomes 100%%. The %u stays outside the quotes so that it is still
    // expanded.
    EXPECT_NE(DesktopEntry::text("/opt/My Apps/100%/norlo").find("Exec=\"/opt/My Apps/100%%/norlo\" %u\n"),
              std::string::npos);

    test::TempDir dir;
    std::string path = dir.file("applications/norlo.desktop");
    ASSERT_TRUE(DesktopEntry::ensure(path, "/opt/norlo/norlo"));
    EXPECT_EQ(read(path), t);
    // The file now holds the entry for another program path, which is what makes it stale.
    ASSERT_TRUE(DesktopEntry::ensure(path, "/usr/bin/norlo"));
    EXPECT_NE(read(path).find("Exec=/usr/bin/norlo %u"), std::string::npos);
}

TEST(DesktopEntryTest, KnowsItsOwnEntriesFromInstalledOnes) {
    EXPECT_TRUE(DesktopEntry::isOwn(DesktopEntry::text("/opt/norlo/norlo")));
    EXPECT_TRUE(DesktopEntry::isOwn(earlierEntry));
    std::string installed = DesktopEntry::text("/usr/bin/norlo");
    // Erasing from the marker's position cuts everything to the end of the text. If the marker
    // were absent, find() would give npos and erase() would throw, so the check below cannot pass
    // on an unchanged entry.
    installed.erase(installed.find(DesktopEntry::ownMarker));
    EXPECT_FALSE(DesktopEntry::isOwn(installed)) << "an installed entry carries no marker";
    // One added line is enough to make an unmarked entry foreign, so a match on its beginning
    // would not do.
    EXPECT_FALSE(DesktopEntry::isOwn(std::string(earlierEntry) + "NoDisplay=true\n")) << "a user's own edit";
}

// The per-user entry never hides an installed one, and never outlives it: it is written only while no
// entry is installed, and taken back (with its icons) once one is.
TEST(DesktopEntryTest, YieldsToAnInstalledEntry) {
    struct Case {
        const char* name;
        std::string perUserBefore; // empty: none
        bool systemEntry;
        // Taken back describes the end state, not a deletion: the case with an installed entry and
        // no per-user file expects it to be true as well.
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
        // An entry in the user's own folder that is not ours counts as installed too: the last
        // case has no system entry, yet expects true here.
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

// gio open and xdg-open find the norlo:// handler through the folder's mimeinfo.cache: whatever the per-user
// entry becomes, the cache agrees with it afterwards, including a cache an earlier build left stale.
TEST(DesktopEntryTest, TheHandlerCacheFollowsTheEntry) {
    if (::access(DesktopEntry::cacheProgram, X_OK) != 0) {
        GTEST_SKIP() << DesktopEntry::cacheProgram << " is not installed (desktop-file-utils)";
    }
    // It names the entry from the start, so the case that takes the entry back passes only if the
    // cache itself is brought up to date; removing the entry alone would leave this line behind.
    const std::string staleCache = "[MIME Cache]\nx-scheme-handler/norlo=norlo.desktop;\n";
    struct Case {
        const char* name;
        std::string perUserBefore;
        std::string cacheBefore;
        bool systemEntry;
        // True even for the entry that is already current: having nothing to rewrite must not skip
        // building a cache that is absent.
        bool cacheNamesNorlo;
    } cases[] = {
        {"written: named", "", "", false, true},
        {"already current, no cache yet: named", DesktopEntry::text("/build/norlo"), "", false, true},
        {"taken back for an installed entry: no longer named", DesktopEntry::text("/build/norlo"), staleCache,
         true, false},
        {"installed in the user's folder: named",
         "[Desktop Entry]\nType=Application\nName=Norlo\nExec=norlo %u\n"
         "MimeType=x-scheme-handler/norlo;\n",
         "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string perUser = dir.file("home/applications/norlo.desktop");
        std::filesystem::create_directories(dir.file("home/applications"));
        if (!c.perUserBefore.empty()) {
            write(perUser, c.perUserBefore);
        }
        if (!c.cacheBefore.empty()) {
            write(dir.file("home/applications/mimeinfo.cache"), c.cacheBefore);
        }
        if (c.systemEntry) {
            write(dir.file("usr/share/applications/norlo.desktop"), "[Desktop Entry]\nName=Norlo\n");
        }
        auto outcome = DesktopEntry::reconcile(perUser, {dir.file("usr/share")}, "/build/norlo");
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(DesktopEntry::cacheNamesEntry(perUser), c.cacheNamesNorlo);
    }
}

// Without the cache program the entry is still written and nothing fails; the refresh says it could not.
TEST(DesktopEntryTest, AMissingCacheProgramLosesNothing) {
    test::TempDir dir;
    std::string perUser = dir.file("applications/norlo.desktop");
    std::filesystem::create_directories(dir.file("applications"));
    // With no folders to search, no installed entry can be found, so the per-user one is due. The
    // last argument replaces the default cache program with a path where nothing exists.
    auto outcome = DesktopEntry::reconcile(perUser, {}, "/build/norlo", dir.file("no-such-program"));
    EXPECT_TRUE(outcome.ownInPlace);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(DesktopEntry::refreshCache(perUser, dir.file("no-such-program")));
    EXPECT_FALSE(DesktopEntry::cacheNamesEntry(perUser));
}
