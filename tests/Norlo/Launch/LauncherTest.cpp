#include "Norlo/Launch/Launcher.h"

#include <thread>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include "Norlo/Launch/MallocArenas.h"
#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteWire.h"
#include "NorloSMC/UnixSocket.h"
#include "support/TempDir.h"

using norlo::Launcher;

namespace {

// A running copy's activation socket that takes one line and answers it (or closes without a word).
class FakeRunningCopy {
public:
    FakeRunningCopy(const std::string& path, std::string answer) : answer_(std::move(answer)) {
        listener_ = norlo::UnixSocket::listen(path, 4);
        thread_ = std::thread([this] {
            int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0) {
                return;
            }
            char c = 0;
            while (::recv(peer, &c, 1, 0) == 1 && c != '\n') {
                line_ += c;
            }
            if (!answer_.empty()) {
                norlo::UnixSocket::sendAll(peer, answer_);
            }
            norlo::UnixSocket::close(peer);
        });
    }
    ~FakeRunningCopy() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        norlo::UnixSocket::close(listener_);
    }
    // The line it received; valid once the exchange is over (after handOverURL returns, or the join).
    const std::string& line() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return line_;
    }

private:
    std::string answer_;
    std::string line_;
    int listener_ = -1;
    std::thread thread_;
};

} // namespace

TEST(LauncherTest, RecognisesNorloURLsInAnyCase) {
    struct Case {
        const char* arg;
        bool url;
    } cases[] = {
        {"norlo://boost?for=30s", true}, {"NORLO://status", true}, {"Norlo:x", true}, {"status", false},
        {"norlox://a", false},           {"--helper", false},      {"", false},       {":norlo", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Launcher::isNorloURL(c.arg), c.url) << c.arg;
    }
}

TEST(LauncherTest, TheApplicationLibraryLiesBesideTheExecutable) {
    EXPECT_EQ(Launcher::appLibraryPath("/opt/norlo/bin/norlo"), "/opt/norlo/bin/libnorlo-app.so");
    EXPECT_EQ(Launcher::appLibraryPath("norlo"), "./libnorlo-app.so");
}

// A URL the command grammar refuses is answered where it was typed, with the grammar's own words; a good
// one goes on to the application as before.
// A URL too long to be handed to a running copy whole is a usage error, never dropped in silence.
TEST(LauncherTest, AURLTooLongToHandOverIsRefused) {
    const std::string head = "norlo://boost?for=5s&hold=false";
    std::string fits = head + std::string(Launcher::maxURLBytes - head.size(), 'x');
    std::string over = fits + "x";
    EXPECT_EQ(fits.size() + std::string("url \n").size(), std::size_t(norlo::ActivationAddress::maxLine));
    EXPECT_FALSE(Launcher::urlError(fits).value_or("").find("too long") != std::string::npos);
    EXPECT_EQ(Launcher::urlError(over), "norlo: the URL is too long (4092 bytes; at most 4091)");
}

TEST(LauncherTest, URLsAreReadWithTheCommandGrammarBeforeTheyAreHandedOver) {
    struct Case {
        const char* url;
        std::optional<std::string> error;
    } cases[] = {
        {"norlo://boost?for=5s", std::nullopt},
        {"NORLO://auto", std::nullopt},
        {"norlo://set?rpm=3000&fan=0", std::nullopt},
        {"norlo://frobnicate", "norlo: " + norlo::RemoteUsageError::unknownVerb("frobnicate").message()},
        {"norlo://boost?for=banana", "norlo: " + norlo::RemoteUsageError::badDuration("banana").message()},
        {"norlo://a b", "norlo: not a URL Norlo understands: norlo://a b"},
        {"norlo://a\x1b[2Jb", "norlo: not a URL Norlo understands: norlo://a\\x1b[2Jb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Launcher::urlError(c.url), c.error) << c.url;
    }
}

// The application keeps its threads to one allocator arena unless the user set a limit of their own.
TEST(LauncherTest, TheUsersOwnArenaLimitWins) {
    using norlo::MallocArenas;
    struct Case {
        std::optional<std::string_view> arenaMax;
        std::optional<std::string_view> tunables;
        bool own;
    } cases[] = {
        {std::nullopt, std::nullopt, true},
        {"4", std::nullopt, false},
        {"", std::nullopt, false},
        {std::nullopt, "glibc.malloc.arena_max=8", false},
        {std::nullopt, "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=2", false},
        {std::nullopt, "glibc.malloc.hugetlb=1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MallocArenas::ownLimit(c.arenaMax, c.tunables), c.own)
            << c.arenaMax.value_or("(unset)") << " / " << c.tunables.value_or("(unset)");
    }
}

// A link handed to a running copy prints its answer as the command line prints a reply; one that does not
// read is refused where it was typed and still handed over, so the running copy shows its panel.
TEST(LauncherTest, AURLHandedOverPrintsTheRunningCopysAnswer) {
    using norlo::RemoteReply;
    using norlo::RemoteWire;
    struct Case {
        const char* name;
        std::string url;
        std::string answer; // what the running copy sends back; empty: it closes without a word
        std::optional<int> status;
        std::string out, errStart, sent;
    } cases[] = {
        {"carried out", "norlo://boost?for=30s",
         RemoteWire::encode(RemoteReply(true, std::nullopt, "Every fan to maximum, for 30s.")), 0,
         "Every fan to maximum, for 30s.\n", "", "url norlo://boost?for=30s"},
        {"refused by the settings", "norlo://boost",
         RemoteWire::encode(RemoteReply::refusal("disabled", "Control from other apps is off.")), 3, "",
         "norlo: Control from other apps is off.\n  turn on", "url norlo://boost"},
        {"no fan control", "norlo://auto",
         RemoteWire::encode(RemoteReply::refusal("no_control", "No control.")), 4, "", "norlo: No control.\n",
         "url norlo://auto"},
        {"no answer", "norlo://auto", "", 5, "", "norlo: Norlo did not answer in time", "url norlo://auto"},
        {"does not read", "norlo://frobnicate", RemoteWire::encode(RemoteReply::refusal("refused", "x")), 1,
         "", "norlo: unknown command \"frobnicate\"", "url norlo://frobnicate"},
        {"too long to hand over", "norlo://boost?for=5s&x=" + std::string(Launcher::maxURLBytes, 'x'), "", 1,
         "", "norlo: the URL is too long", "activate"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        norlo::test::TempDir dir;
        std::string path = dir.file("activate.sock");
        FakeRunningCopy copy(path, c.answer);
        std::string out, err;
        auto status = Launcher::handOverURL(c.url, path, out, err);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err.rfind(c.errStart, 0), 0u) << err;
        EXPECT_EQ(copy.line(), c.sent);
    }
}

// With no copy running, a URL that reads starts the application (which performs it); one that does not is
// refused at once and starts nothing.
TEST(LauncherTest, AURLWithNoCopyRunning) {
    norlo::test::TempDir dir;
    std::string out, err;
    EXPECT_EQ(Launcher::handOverURL("norlo://boost", dir.file("none.sock"), out, err), std::nullopt);
    EXPECT_EQ(out + err, "");
    EXPECT_EQ(Launcher::handOverURL("norlo://frobnicate", dir.file("none.sock"), out, err), 1);
    EXPECT_EQ(err.rfind("norlo: unknown command", 0), 0u) << err;
}
