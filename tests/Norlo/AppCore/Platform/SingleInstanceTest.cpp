#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Norlo/AppCore/Platform/ElevatedSession.h"
#include "Norlo/AppCore/Platform/SingleInstance.h"
#include "NorloSMC/UserPrivateDirectory.h"
#include "support/Files.h"

using namespace norlo;

namespace {

using test::readFile;

// Runs claim() in a child process (a lock held by this process blocks it there) and returns its result:
// 1 claimed, 0 handed off, 2 refused; 10 + that when the activation callback ran.
int claimInChild(const std::string& path) {
    pid_t child = ::fork();
    if (child == 0) {
        bool activated = false;
        auto claim = SingleInstance::claim(path, [&](int) {
            activated = true;
            return true;
        });
        using Outcome = SingleInstance::Claim::Outcome;
        int outcome = claim.outcome == Outcome::run ? 1 : claim.outcome == Outcome::handedOff ? 0 : 2;
        ::_exit((activated ? 10 : 0) + outcome);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WEXITSTATUS(status);
}

TEST(SingleInstanceTest, ParsesPidText) {
    EXPECT_EQ(SingleInstance::parsePid("  4242\n"), 4242);
    EXPECT_EQ(SingleInstance::parsePid("+17"), 17);
    EXPECT_EQ(SingleInstance::parsePid("-3"), -3);
    EXPECT_EQ(SingleInstance::parsePid("12ab"), std::nullopt);
    EXPECT_EQ(SingleInstance::parsePid(""), std::nullopt);
    EXPECT_EQ(SingleInstance::parsePid("99999999999"), std::nullopt);
    EXPECT_EQ(SingleInstance::parsePid("+-1"), std::nullopt);
}

// The lock lives in the private directory the sockets use: a runtime directory that is the user's own,
// never a file another user could create first in the shared /tmp.
TEST(SingleInstanceTest, LockLivesInThePrivateDirectory) {
    EXPECT_EQ(SingleInstance::lockPath(std::nullopt), std::nullopt);
    EXPECT_EQ(SingleInstance::lockPath(std::string("/run/user/1000")), "/run/user/1000/norlo.lock");

    QTemporaryDir dir;
    std::string runtime = dir.filePath("run").toStdString();
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    auto own =
        SingleInstance::lockPath(UserPrivateDirectory::find(runtime.c_str(), dir.path().toStdString()));
    EXPECT_EQ(own, runtime + "/norlo.lock");
    // A runtime directory open to others is not private, and no other folder stands in for it: there is
    // no lock path (the application then refuses to start).
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    EXPECT_EQ(SingleInstance::lockPath(UserPrivateDirectory::find(runtime.c_str(), dir.path().toStdString())),
              std::nullopt);
    // Without a runtime directory, the fallback under the given root.
    auto fallback = SingleInstance::lockPath(UserPrivateDirectory::find(nullptr, dir.path().toStdString()));
    EXPECT_EQ(fallback, dir.path().toStdString() + "/norlo-" + std::to_string(::getuid()) + "/norlo.lock");
}

TEST(SingleInstanceTest, SecondClaimActivatesTheFirstAndStaleFilesAreReplaced) {
    QTemporaryDir dir;
    std::string path = dir.filePath("norlo.lock").toStdString();
    // A file left by a crashed copy with a longer pid: no lock is held, so it is taken over whole.
    std::ofstream(path) << "1234567890\n";

    // Claim in a child that stays alive holding the lock, then try again from a second child.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        bool ok = SingleInstance::claim(path, {}).outcome == SingleInstance::Claim::Outcome::run;
        char c = ok ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    EXPECT_EQ(readFile(path), std::to_string(holder) + "\n");

    EXPECT_EQ(claimInChild(path), 10); // refused, the running copy was asked to come forward
    EXPECT_EQ(readFile(path), std::to_string(holder) + "\n");

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(claimInChild(path), 1); // the lock died with its holder
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SingleInstanceTest, UnreadablePidIsReportedNotActivated) {
    QTemporaryDir dir;
    std::string path = dir.filePath("norlo.lock").toStdString();
    std::ofstream(path) << "not a pid\n";
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // held by this process; the child's own descriptor conflicts
    EXPECT_EQ(claimInChild(path), 0);
    ::close(fd);
}

// A lock that cannot be taken safely refuses the start, with a line that says why: running unlocked would
// let two copies drive the fans. A planted link is never followed.
TEST(SingleInstanceTest, ALockThatCannotBeTakenSafelyRefusesTheStart) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const std::string& dir)> make;
        const char* reason;
    } cases[] = {
        {"symbolic link",
         [](const std::string& lock, const std::string& dir) {
             std::ofstream(dir + "/victim") << "precious";
             ASSERT_EQ(::symlink((dir + "/victim").c_str(), lock.c_str()), 0);
         },
         "symbolic link"},
        {"dangling link",
         [](const std::string& lock, const std::string& dir) {
             ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), lock.c_str()), 0);
         },
         "symbolic link"},
        {"folder",
         [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); },
         "Is a directory"},
        {"fifo",
         [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        std::string path = dir.filePath("norlo.lock").toStdString();
        c.make(path, dir.path().toStdString());
        EXPECT_EQ(claimInChild(path), 2);
        auto claim = SingleInstance::claim(path, {});
        EXPECT_EQ(claim.outcome, SingleInstance::Claim::Outcome::refused);
        EXPECT_NE(claim.reason.find(c.reason), std::string::npos) << claim.reason;
        EXPECT_EQ(claim.reason.find('\n'), std::string::npos);
        if (QFileInfo::exists(dir.filePath("victim"))) {
            EXPECT_EQ(readFile(dir.filePath("victim").toStdString()), "precious");
        }
    }
}

TEST(ElevatedSessionTest, LineFormatAndSafeAppend) {
    auto t = std::chrono::system_clock::from_time_t(1714555800); // 2024-05-01T09:30:00Z
    EXPECT_EQ(ElevatedSession::line(ElevatedSession::Stage::gui, t, 42),
              "[2024-05-01T09:30:00Z] elevated gui reached, pid 42, euid 0\n");
    EXPECT_EQ(ElevatedSession::line(ElevatedSession::Stage::process, t, 7),
              "[2024-05-01T09:30:00Z] elevated process reached, pid 7, euid 0\n");

    QTemporaryDir dir;
    std::string log = dir.filePath("trace.log").toStdString();
    EXPECT_TRUE(ElevatedSession::append(log, "a\n"));
    EXPECT_TRUE(ElevatedSession::append(log, "b\n"));
    EXPECT_EQ(readFile(log), "a\nb\n");
    std::string target = dir.filePath("victim").toStdString();
    std::string link = dir.filePath("link.log").toStdString();
    std::ofstream(target) << "precious";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(ElevatedSession::append(link, "x\n"));
    EXPECT_EQ(readFile(target), "precious");
}

} // namespace
