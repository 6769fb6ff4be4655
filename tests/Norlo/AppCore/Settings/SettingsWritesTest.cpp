// Settings reach the disk on a writer thread, a burst of changes in one write, and a hand edit of the file
// made while the store is open is taken in rather than written over.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/AtomicFile.h"
#include "Norlo/AppCore/Settings/CoalescingWriter.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "support/Files.h"
#include "support/Sanitizers.h"
#include "support/SettingsFixture.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

using test::readFile;
using test::writeFile;

TEST(CoalescingWriterTest, RequestsDuringAWriteCostOneMoreWriteAndNoneIsLeftBehind) {
    std::mutex m;
    std::condition_variable cv;
    bool started = false, release = false;
    std::atomic<int> writes = 0;
    CoalescingWriter writer(
        1ms,
        [&] {
            std::unique_lock guard(m);
            started = true;
            cv.notify_all();
            cv.wait(guard, [&] { return release; });
            ++writes;
        },
        "test-writer");

    writer.request();
    {
        std::unique_lock guard(m);
        ASSERT_TRUE(cv.wait_for(guard, 20s, [&] { return started; }));
    }
    for (int i = 0; i < 100; ++i) {
        writer.request(); // all while the first write is still under way
    }
    EXPECT_TRUE(writer.pending());
    {
        std::lock_guard guard(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(test::waitUntil([&] { return writes == 2 && !writer.pending(); }));
    EXPECT_EQ(writes, 2);
}

TEST(CoalescingWriterTest, AWriteNotYetDueIsDroppedAtDestruction) {
    int writes = 0;
    {
        CoalescingWriter writer(
            1h, [&] { ++writes; }, "test-writer");
        writer.request();
        EXPECT_TRUE(writer.pending());
    }
    EXPECT_EQ(writes, 0); // the owner flushes synchronously when it must
}

TEST(SettingsWritesTest, ScheduledChangesReachTheFileWithoutAFlush) {
    QTemporaryDir dir;
    std::string path = dir.filePath("norlo/defaults.json").toStdString();
    UserDefaults d(path, 10ms);
    for (int i = 0; i <= 200; ++i) {
        d.setInteger("n", i);
        d.scheduleFlush();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !d.hasUnsavedChanges(); }));
    EXPECT_EQ(UserDefaults(path).integer("n"), 200);
}

// A writer killed at any moment leaves either the previous file or the next one, never a torn one, and
// what it had written stays readable.
TEST(SettingsWritesTest, AWriterKilledMidStreamLeavesAWholeFile) {
    QTemporaryDir dir;
    if (NORLO_UNDER_TSAN) {
        GTEST_SKIP() << "the thread sanitizer cannot follow a forked writer that starts threads";
    }
    for (int round = 0; round < 5; ++round) {
        // A file of its own each round: the record read back is one this round's writer made.
        std::string path = dir.filePath(QString("defaults-%1.json").arg(round)).toStdString();
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(progress[0]);
            UserDefaults d(path, 1ms);
            for (std::int64_t i = 1;; ++i) {
                // One value, so that any write holds a matching pair.
                d.setValue("record", nlohmann::json{{"n", i},
                                                    {"padding", std::string(64 * 1024 + std::size_t(i % 977),
                                                                            char('a' + i % 26))}});
                d.scheduleFlush();
                if (::write(progress[1], &i, sizeof i) != sizeof i) {
                    ::_exit(1);
                }
            }
        }
        ::close(progress[1]);
        std::int64_t last = 0;
        // Let it run until the file exists and a few hundred changes have gone by, then kill it.
        while (::read(progress[0], &last, sizeof last) == sizeof last) {
            if (last > 300 + 100 * round && std::filesystem::exists(path)) {
                break;
            }
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (std::int64_t more = 0; ::read(progress[0], &more, sizeof more) == sizeof more;) {
            last = more; // what the writer got to before the signal landed
        }
        ::close(progress[0]);

        UserDefaults reloaded(path);
        EXPECT_FALSE(reloaded.keptAsidePath()) << "round " << round << ": the file was torn";
        auto record = reloaded.value("record");
        ASSERT_TRUE(record && record->is_object()) << "round " << round;
        auto n = record->value("n", std::int64_t(0));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, last + 1); // the last record may be written before it is reported
        EXPECT_EQ(record->value("padding", std::string()).size(), 64 * 1024 + std::size_t(n % 977));
    }
}

// Saves an edit the way editors do: a whole new file renamed over the old one.
void editByRename(const std::string& path, const std::string& text) {
    std::string tmp = path + ".editor";
    writeFile(tmp, text);
    ASSERT_EQ(::rename(tmp.c_str(), path.c_str()), 0);
}

// A hand edit that lands while Norlo keeps writing is never written over, even before the file watcher has
// told the store about it: each write first takes in what changed on disk since the last one. Keys edited
// by hand win; keys Norlo changed meanwhile keep Norlo's value; the settings hear of the edit afterwards.
TEST(SettingsWritesTest, AWriteTakesInTheEditsMadeSinceTheLastOne) {
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    UserDefaults d(path, 1h);
    d.setInteger("norlo", 0);
    d.setString("edited", "before");
    ASSERT_TRUE(d.flush());
    for (int i = 1; i <= 40; ++i) {
        auto text = nlohmann::json::parse(readFile(path));
        text["hand-" + std::to_string(i)] = i;
        text["edited"] = "by hand " + std::to_string(i);
        editByRename(path, text.dump());
        d.setInteger("norlo", i);
        ASSERT_TRUE(d.flush()) << d.lastError();
    }
    auto file = nlohmann::json::parse(readFile(path));
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(file.value("hand-" + std::to_string(i), 0), i);
    }
    EXPECT_EQ(file["edited"], "by hand 40");
    EXPECT_EQ(file["norlo"], 40);
    EXPECT_EQ(d.string("edited"), "by hand 40");
    auto reload = d.reloadOutsideChanges();
    EXPECT_NE(std::find(reload.changed.begin(), reload.changed.end(), "hand-40"), reload.changed.end());
    EXPECT_NE(std::find(reload.changed.begin(), reload.changed.end(), "edited"), reload.changed.end());
}

// An edit that replaces the file between Norlo reading it and Norlo's file taking its place is put back,
// and the write reports that it must start again; with the file as expected the write goes through.
TEST(SettingsWritesTest, AReplacementThatLandsAtTheLastMomentIsPutBack) {
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    writeFile(path, R"({"read": true})");
    struct stat read {};
    ASSERT_EQ(::stat(path.c_str(), &read), 0);
    auto sameAsRead = [&](const std::string* old) {
        struct stat st {};
        return old && ::stat(old->c_str(), &st) == 0 && st.st_ino == read.st_ino;
    };
    editByRename(path, R"({"edit": true})");

    bool replaced = false;
    std::string error;
    EXPECT_FALSE(replaceFileIfUnchanged(path, R"({"norlo": true})", sameAsRead, replaced, error));
    EXPECT_TRUE(replaced) << error;
    EXPECT_EQ(readFile(path), R"({"edit": true})");

    ASSERT_EQ(::stat(path.c_str(), &read), 0);
    EXPECT_TRUE(replaceFileIfUnchanged(path, R"({"norlo": true})", sameAsRead, replaced, error)) << error;
    EXPECT_FALSE(replaced);
    EXPECT_EQ(readFile(path), R"({"norlo": true})");
    // No temporary file is left either way.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"defaults.json"});
}

TEST(SettingsWritesTest, OutsideEditsWinTheirKeysAndMemoryKeepsTheRest) {
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    UserDefaults d(path, 1h); // no background write gets in the way
    d.setString("edited", "before");
    d.setString("removed", "x");
    d.setString("kept", "file");
    ASSERT_TRUE(d.flush());

    // Our own write read back is no change.
    EXPECT_TRUE(d.reloadOutsideChanges().changed.empty());

    d.setString("kept", "memory"); // not yet written
    d.setString("edited", "memory too");
    writeFile(path, R"({"edited": "by hand", "kept": "file", "added": true})");
    auto reload = d.reloadOutsideChanges();
    EXPECT_EQ(reload.outcome, UserDefaults::Reload::Outcome::read);
    std::sort(reload.changed.begin(), reload.changed.end());
    EXPECT_EQ(reload.changed, (std::vector<std::string>{"added", "edited", "removed"}));
    EXPECT_EQ(d.string("edited"), "by hand");
    EXPECT_EQ(d.string("kept"), "memory");
    EXPECT_EQ(d.boolValue("added"), true);
    EXPECT_FALSE(d.contains("removed"));

    ASSERT_TRUE(d.flush());
    UserDefaults after(path);
    EXPECT_EQ(after.string("edited"), "by hand");
    EXPECT_EQ(after.string("kept"), "memory");
    EXPECT_EQ(after.boolValue("added"), true);
}

TEST(SettingsWritesTest, AFileUnreadableAtReloadIsKeptAsideNotOverwritten) {
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    UserDefaults d(path, 1h);
    d.setBool("a", true);
    ASSERT_TRUE(d.flush());

    writeFile(path, R"({"a": false, "b")"); // an editor midway, or a slip of the hand
    EXPECT_EQ(d.reloadOutsideChanges().outcome, UserDefaults::Reload::Outcome::unreadable);
    EXPECT_EQ(d.boolValue("a"), true); // memory untouched

    d.setBool("c", true);
    ASSERT_TRUE(d.flush());
    ASSERT_TRUE(d.keptAsidePath());
    EXPECT_EQ(readFile(*d.keptAsidePath()), R"({"a": false, "b")");
    EXPECT_EQ(UserDefaults(path).boolValue("c"), true);
}

TEST(SettingsWritesTest, SettingsTakeInAHandEditAndKeepItThroughTheNextSave) {
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    UserDefaults file(path, 1h);
    test::SettingsFixture f;
    auto settings = f.makeOver(file);
    settings->setRemoteControl(false);
    ASSERT_TRUE(file.flush());

    auto text = nlohmann::json::parse(readFile(path));
    text["norlo.remoteControl"] = true;
    text["norlo.temperatureUnit"] = "fahrenheit";
    writeFile(path, text.dump());

    int remote = 0, unit = 0, dock = 0;
    QObject::connect(settings.get(), &AppSettings::remoteControlChanged, [&] { ++remote; });
    QObject::connect(settings.get(), &AppSettings::temperatureUnitChanged, [&] { ++unit; });
    QObject::connect(settings.get(), &AppSettings::showDockChanged, [&] { ++dock; });
    EXPECT_EQ(settings->takeOutsideChanges(), UserDefaults::Reload::Outcome::read);
    EXPECT_TRUE(settings->remoteControl());
    EXPECT_EQ(settings->temperatureUnit(), TemperatureUnit::fahrenheit);
    EXPECT_EQ(remote, 1);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(dock, 0); // only what changed is announced

    settings->setSafetyCutoff(false); // the next save writes the whole set
    ASSERT_TRUE(file.flush());
    UserDefaults after(path);
    EXPECT_EQ(after.boolValue("norlo.remoteControl"), true);
    EXPECT_EQ(after.string("norlo.temperatureUnit"), "fahrenheit");
    EXPECT_EQ(after.boolValue("norlo.safetyCutoff"), false);
}

} // namespace
