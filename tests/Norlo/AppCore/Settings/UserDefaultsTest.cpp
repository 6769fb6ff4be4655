/*
 * Exercises a JSON-backed settings store, mostly through real files in temporary folders. A test
 * sets keys or plants a file, flushes, and often opens another store on the same path to see what
 * reached the disk rather than what is in memory. Damaged, too deep or oversized files must be
 * moved aside and replaced at the next flush, while anything that is not a regular file stays in
 * place and makes the flush fail. Planted files have to exist before the store is constructed,
 * because reading, moving aside and clearing stale temporary files show their results right after
 * construction.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "support/Files.h"

using namespace norlo;

namespace {

using test::readFile;
using test::writeFile;

// QTemporaryDir deletes the folder and its contents when it is destroyed, so an instance must
// outlive the stores that use its paths.
struct TempDir {
    QTemporaryDir dir;
    // Only builds the name inside the folder; neither the file nor a subfolder is created.
    std::string path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
};

TEST(UserDefaultsTest, EveryFormSurvivesAFileRoundTripAndOtherFormsReadAsNothing) {
    TempDir tmp;
    std::string path = tmp.path("sub/norlo/defaults.json"); // folders are created on the first write
    {
        UserDefaults d(path);
        d.setBool("b", true);
        d.setInteger("i", -42);
        EXPECT_TRUE(d.setNumber("n", 1.25));
        d.setString("s", "Grüße");
        d.setStringList("list", {"a", "b"});
        d.setStringList("empty", {});
        EXPECT_TRUE(d.setNumberList("curve", {40, 1200.5, 80, 5000}));
        d.setStringMap("map", {{"icon", "left"}});
        // The explicit length of 11 is needed: nine printable bytes, a NUL and 0xff. Without it
        // the string would end at the NUL, and the test would no longer cover bytes that JSON text
        // cannot hold as they are.
        d.setData("data", std::string("[{\"x\":1}]\0\xff", 11));
        ASSERT_TRUE(d.flush()) << d.lastError();
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    UserDefaults d(path);
    EXPECT_EQ(d.boolValue("b"), true);
    EXPECT_EQ(d.integer("i"), -42);
    EXPECT_EQ(d.number("n"), 1.25);
    EXPECT_EQ(d.number("i"), -42.0); // an integer is also a number
    EXPECT_EQ(d.string("s"), "Grüße");
    EXPECT_EQ(d.stringList("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.stringList("empty"), std::vector<std::string>{}); // stored empty, not missing
    EXPECT_EQ(d.numberList("curve"), (std::vector<double>{40, 1200.5, 80, 5000}));
    EXPECT_EQ(d.stringMap("map"), (std::map<std::string, std::string>{{"icon", "left"}}));
    EXPECT_EQ(d.data("data"), std::string("[{\"x\":1}]\0\xff", 11));

    // A read in another form than the stored one gives nothing.
    EXPECT_FALSE(d.boolValue("s"));
    // 1.25 has a fractional part, so it does not read as an integer, although the integer -42
    // above does read as a number.
    EXPECT_FALSE(d.integer("n"));
    EXPECT_FALSE(d.string("b"));
    EXPECT_FALSE(d.stringList("curve"));
    EXPECT_FALSE(d.numberList("list"));
    EXPECT_FALSE(d.stringMap("data"));
    EXPECT_FALSE(d.data("map"));
    EXPECT_FALSE(d.boolValue("missing"));
}

TEST(UserDefaultsTest, MixedListsAndMapsReadAsNothing) {
    UserDefaults d;
    // setValue puts raw JSON under the key, which gets shapes into the store that the typed
    // setters would not produce. One element of the wrong type makes the whole list or map read as
    // nothing, not just that element.
    d.setValue("list", nlohmann::json::parse(R"(["a", 1])"));
    d.setValue("map", nlohmann::json::parse(R"({"icon": "left", "rail": 2})"));
    // An object with a $data member is the stored form of binary data; text that does not decode
    // must give nothing instead of partial bytes.
    d.setValue("data", nlohmann::json::parse(R"({"$data": "!!not base64!!"})"));
    EXPECT_FALSE(d.stringList("list"));
    EXPECT_FALSE(d.stringMap("map"));
    EXPECT_FALSE(d.data("data"));
}

TEST(UserDefaultsTest, NonFiniteNumbersAreRefusedAndLeaveTheKey) {
    UserDefaults d;
    d.setNumber("n", 3);
    EXPECT_FALSE(d.setNumber("n", std::numeric_limits<double>::quiet_NaN()));
    // One infinite element refuses the whole list. The list aims at the key that already holds 3,
    // so a refused write that cleared or replaced the key would show in the next check.
    EXPECT_FALSE(d.setNumberList("n", {1, std::numeric_limits<double>::infinity()}));
    EXPECT_EQ(d.number("n"), 3.0);
}

TEST(UserDefaultsTest, TextThatIsNotUtf8DoesNotStopTheWrite) {
    TempDir tmp;
    std::string path = tmp.path("defaults.json");
    UserDefaults d(path);
    // 0xe9 opens a three-byte UTF-8 sequence, but no continuation bytes follow. By default
    // nlohmann::json throws when it prints such a string, which would lose the good key along with
    // the bad one.
    d.setString("bad", "caf\xe9");
    d.setString("good", "kept");
    ASSERT_TRUE(d.flush()) << d.lastError();
    UserDefaults reread(path);
    EXPECT_EQ(reread.string("good"), "kept");
    EXPECT_EQ(reread.string("bad"), "caf\xef\xbf\xbd"); // U+FFFD in place of the stray byte
    // Nothing was moved aside on rereading, so the file written with the replacement character is
    // valid JSON.
    EXPECT_FALSE(reread.keptAsidePath());
}

TEST(UserDefaultsTest, InMemoryStoreWritesNothing) {
    UserDefaults d;
    d.setBool("b", true);
    EXPECT_TRUE(d.isInMemory());
    // With no path there is nothing to write, yet flush reports success and clears the unsaved
    // state, so callers need no special case for a store in memory.
    EXPECT_TRUE(d.flush());
    EXPECT_FALSE(d.hasUnsavedChanges());
    EXPECT_EQ(d.boolValue("b"), true);
}

TEST(UserDefaultsTest, RemoveAndUnchangedWrites) {
    TempDir tmp;
    UserDefaults d(tmp.path("defaults.json"));
    d.setString("k", "v");
    // This flush has to come first: the first set leaves a change pending, which would hide
    // whether the repeated set adds one.
    ASSERT_TRUE(d.flush());
    d.setString("k", "v"); // same value: nothing to write
    EXPECT_FALSE(d.hasUnsavedChanges());
    d.remove("k");
    EXPECT_TRUE(d.hasUnsavedChanges());
    ASSERT_TRUE(d.flush());
    // A new store reads the file again, so this proves the removal reached the disk and not just
    // the memory of d.
    EXPECT_FALSE(UserDefaults(tmp.path("defaults.json")).contains("k"));
}

// A damaged file is moved aside byte for byte, the members that were complete are kept, and the next write
// produces a clean file.
TEST(UserDefaultsTest, DamagedFileIsKeptAsideAndItsReadableMembersSurvive) {
    // The kept member lists the top-level keys expected to survive, in the order keys() returns
    // them, since the vectors are compared element by element.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kept;
    };
    // A member counts only when its whole value was read. In the first case a and b are complete,
    // while c is dropped entirely even though its element "one" was closed. In the last case a
    // survives, but the text after the closing brace still makes the file damaged.
    const std::vector<Case> cases = {
        {"truncated in a list", R"({"a": true, "b": "x", "c": ["one", "tw)", {"a", "b"}},
        {"truncated after a key", R"({"a": true, "b": )", {"a"}},
        {"truncated in a nested object", R"({"a": 1, "m": {"icon": "left", )", {"a"}},
        {"missing comma", R"({"a": 1 "b": 2})", {"a"}},
        {"not JSON", "this is not json", {}},
        {"empty file", "", {}},
        {"array at the top", R"(["a", "b"])", {}},
        {"trailing garbage", R"({"a": 1} xyz)", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        std::string path = tmp.path("defaults.json");
        writeFile(path, c.text);
        UserDefaults d(path);
        ASSERT_TRUE(d.keptAsidePath());
        EXPECT_EQ(*d.keptAsidePath(), path + ".corrupt");
        EXPECT_EQ(readFile(*d.keptAsidePath()), c.text);
        EXPECT_EQ(d.keys(), c.kept);
        d.setBool("fresh", true);
        ASSERT_TRUE(d.flush()) << d.lastError();
        // parse throws on malformed text, so this checks both that the new file is valid JSON and
        // that its top level is an object.
        EXPECT_TRUE(nlohmann::json::parse(readFile(path)).is_object());
        // Checked again after the flush, because writing the new file must not touch the copy set
        // aside.
        EXPECT_EQ(readFile(*d.keptAsidePath()), c.text);
    }
}

TEST(UserDefaultsTest, ASecondDamagedFileDoesNotReplaceTheFirst) {
    TempDir tmp;
    std::string path = tmp.path("defaults.json");
    writeFile(path, "first {");
    UserDefaults first(path);
    // The first store has already moved its file away, so this plants a new damaged file at the
    // same path while the .corrupt name is taken.
    writeFile(path, "second {");
    UserDefaults second(path);
    EXPECT_EQ(readFile(path + ".corrupt"), "first {");
    ASSERT_TRUE(second.keptAsidePath());
    EXPECT_EQ(readFile(*second.keptAsidePath()), "second {");
    EXPECT_NE(*second.keptAsidePath(), path + ".corrupt");
}

TEST(UserDefaultsTest, UnreadableFileIsNeverOverwritten) {
    TempDir tmp;
    std::string path = tmp.path("defaults.json");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))); // a folder where the file should be
    UserDefaults d(path);
    d.setBool("b", true);
    EXPECT_FALSE(d.flush());
    EXPECT_FALSE(d.lastError().empty());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir());
}

// Wraps inner in depth opening and closing characters: nested(3, '[', ']') gives [[[1]]].
std::string nested(int depth, char open, char close, const std::string& inner = "1") {
    std::string out(std::size_t(depth), open);
    out += inner;
    out += std::string(std::size_t(depth), close);
    return out;
}

// Nesting beyond what any setting needs, or a file far larger than any settings file, is damaged: kept
// aside, never built into memory (copying or printing a document 20,000 deep recurses as deep), and Norlo
// starts from what was whole before it. A document just within the limits is read as it is.
TEST(UserDefaultsTest, TooDeepOrTooLargeDocumentsAreKeptAsideUnread) {
    // The top-level object counts as a level. nested(limit) inside it makes limit + 1 levels and
    // is refused; nested(limit - 1) makes exactly limit and is read.
    const int limit = UserDefaults::maxDepth;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kept; // empty with whole: nothing kept aside
        bool whole;
    };
    // The padding alone fills the size limit, so the text around it pushes the file over. Unlike a
    // file that is too deep, an oversized one yields no keys, not even the complete a at its
    // start.
    std::string big = R"({"a": true, "pad": ")" + std::string(UserDefaults::maxFileBytes, ' ') + "\"}";
    std::string fits = R"({"a": true, "pad": ")";
    // The text so far is 20 bytes and the closing quote and brace take 2, so the padding of
    // maxFileBytes - 22 brings the file to exactly the limit.
    fits += std::string(UserDefaults::maxFileBytes - fits.size() - 2, ' ') + "\"}";
    const std::vector<Case> cases = {
        {"arrays 20,000 deep", R"({"a": true, "deep": )" + nested(20000, '[', ']') + "}", {"a"}, false},
        {"objects 20,000 deep",
         R"({"a": true, "deep": )" + nested(20000, '{', '}', R"("k": 1)") + "}",
         {"a"},
         false},
        {"deep at the top", nested(20000, '[', ']'), {}, false},
        {"one level beyond", R"({"a": true, "deep": )" + nested(limit, '[', ']') + "}", {"a"}, false},
        {"at the limit", R"({"a": true, "deep": )" + nested(limit - 1, '[', ']') + "}", {"a", "deep"}, true},
        {"beyond the size limit", big, {}, false},
        {"at the size limit", fits, {"a", "pad"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        std::string path = tmp.path("defaults.json");
        writeFile(path, c.text);
        UserDefaults d(path);
        EXPECT_EQ(d.keys(), c.kept);
        if (c.whole) {
            EXPECT_FALSE(d.keptAsidePath());
            continue;
        }
        ASSERT_TRUE(d.keptAsidePath());
        EXPECT_EQ(*d.keptAsidePath(), path + ".corrupt");
        EXPECT_EQ(readFile(*d.keptAsidePath()).size(), c.text.size());
        d.setBool("fresh", true);
        ASSERT_TRUE(d.flush()) << d.lastError();
        // The new file holds at most a and fresh, so a small size shows that none of the deep or
        // padded content was written back.
        EXPECT_LT(readFile(path).size(), 100u);
        UserDefaults again(path);
        EXPECT_FALSE(again.keptAsidePath());
        EXPECT_EQ(again.boolValue("fresh"), true);
    }
}

// A FIFO, a device or a folder in the file's place is refused at once, with a line that says so: never
// read (a FIFO would wait for ever, /dev/zero would never end) and never replaced.
TEST(UserDefaultsTest, WhatIsNoRegularFileIsRefusedUnreadAndLeftAlone) {
    struct Case {
        const char* name;
        // ASSERT_EQ inside a lambda returns from the lambda alone and needs a void return type. If
        // the set-up fails, nothing exists at the path and the lstat in the loop stops the test.
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
        {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        std::string path = tmp.path("defaults.json");
        c.make(path);
        struct stat before {};
        // lstat describes the link itself, where stat would follow it to /dev/zero and miss a
        // replaced link.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        UserDefaults d(path);
        // The error is already set by the constructor, before any write is tried.
        EXPECT_NE(d.lastError().find("not a regular file"), std::string::npos) << d.lastError();
        d.setBool("b", true);
        EXPECT_FALSE(d.flush());
        EXPECT_EQ(d.reloadOutsideChanges().changed, std::vector<std::string>{});
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        // The inode shows that the entry was not swapped for another, and the mode, which includes
        // the file type, that it is still the same kind.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

// Temporary files of writes a crash never finished are removed at start: only stale ones of this file.
TEST(UserDefaultsTest, StaleTemporaryFilesOfThisFileAreRemovedAtStart) {
    TempDir tmp;
    std::string path = tmp.path("defaults.json");
    auto make = [&](const std::string& name, bool stale) {
        std::string file = tmp.path(name.c_str());
        writeFile(file, "{}");
        if (stale) {
            // Sets access and modification time to a billion seconds after the epoch, decades in
            // the past, so the file counts as stale without any waiting.
            timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ::utimensat(AT_FDCWD, file.c_str(), old, 0);
        }
        return file;
    };
    std::string stale1 = make("defaults.json.tmp-Ab12Cd", true);
    std::string stale2 = make("defaults.json.tmp-zzzzzz", true);
    std::string fresh = make("defaults.json.tmp-Xy34Zw", false); // a write under way
    std::string other = make("other.json.tmp-Ab12Cd", true);
    // Old enough, but with more text after the six-character suffix, so it is not one of this
    // file's temporary names and must stay.
    std::string longer = make("defaults.json.tmp-Ab12Cd.keep", true);
    writeFile(path, R"({"a": 1})");
    UserDefaults d(path);
    EXPECT_EQ(d.integer("a"), 1);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(stale1)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(stale2)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(fresh)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(other)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(longer)));
}

TEST(UserDefaultsTest, StandardPathFollowsXdgConfigHome) {
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // An unset variable and an empty one both read as empty, so this flag decides between
    // restoring the value and unsetting it.
    bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/conf");
    EXPECT_EQ(UserDefaults::standardPath(), "/somewhere/conf/norlo/defaults.json");
    // The XDG rules ignore a relative path, so the result falls back to .config in the home
    // folder. Only the end of the path is checked, as the home folder differs between machines.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_NE(UserDefaults::standardPath().find("/.config/norlo/defaults.json"), std::string::npos);
    if (had) {
        qputenv("XDG_CONFIG_HOME", saved);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
