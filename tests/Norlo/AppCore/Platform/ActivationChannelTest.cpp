#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/socket.h>

#include "Norlo/AppCore/Platform/ActivationChannel.h"
#include "NorloSMC/UnixSocket.h"
#include "support/TempDir.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until done() holds; the bound only guards against a hang.
template <typename Predicate> bool pumpUntil(Predicate done, std::chrono::milliseconds bound = 20s) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// True once the channel has closed its side of the connection.
bool closedByPeer(int fd) {
    char c = 0;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

struct Fixture {
    test::TempDir dir;
    std::vector<std::string> lines;
    std::string path = dir.file("activate.sock");
    std::chrono::milliseconds deadline;
    ActivationChannel channel{path,
                              [this](const std::string& l) {
                                  lines.push_back(l);
                                  return std::string();
                              },
                              nullptr, deadline};
    explicit Fixture(std::chrono::milliseconds d) : deadline(d) {}
};

} // namespace

// A launch that sends its line slowly, or not at all, must not hold the main thread: another launch's line
// is acted on while the slow one is still connected, and the slow one's line still counts once it ends.
TEST(ActivationChannelTest, SlowPeersNeverHoldOtherLaunches) {
    struct Case {
        const char* name;
        std::string sentFirst;
        std::string sentLater; // after the other launch got through; empty: nothing more
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"silent", "", "", {"activate"}},
        {"one byte", "u", "", {"activate"}},
        {"a line in two writes", "url norlo://st", "atus\n", {"activate", "url norlo://status"}},
        {"a line in many writes", "a", "ctivate\n", {"activate", "activate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(60s); // far beyond this test: the slow launch is never dropped while it runs
        ASSERT_TRUE(f.channel.listening());
        int slow = UnixSocket::connect(f.path, 5);
        ASSERT_GE(slow, 0);
        if (!c.sentFirst.empty()) {
            ASSERT_TRUE(UnixSocket::sendAll(slow, c.sentFirst));
        }
        QCoreApplication::processEvents();
        int quick = UnixSocket::connect(f.path, 5);
        ASSERT_GE(quick, 0);
        ASSERT_TRUE(UnixSocket::sendAll(quick, "activate\n"));
        EXPECT_TRUE(pumpUntil([&] { return !f.lines.empty(); }));
        EXPECT_FALSE(closedByPeer(slow));
        if (!c.sentLater.empty()) {
            ASSERT_TRUE(UnixSocket::sendAll(slow, c.sentLater));
            EXPECT_TRUE(pumpUntil([&] { return f.lines.size() == c.expected.size(); }));
        }
        EXPECT_EQ(f.lines, c.expected);
        UnixSocket::close(slow);
        UnixSocket::close(quick);
    }
}

// A peer whose line does not end in time is dropped unheard, and a flood of idle connections is drained:
// the launch behind them still gets through.
TEST(ActivationChannelTest, DropsPeersPastTheDeadlineAndSurvivesAFlood) {
    Fixture f(100ms);
    ASSERT_TRUE(f.channel.listening());
    std::vector<int> idle;
    for (int i = 0; i < ActivationChannel::maxPending + 2; ++i) { // more than are read at once
        int fd = UnixSocket::connect(f.path, 5);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(UnixSocket::sendAll(fd, "activ"));
        idle.push_back(fd);
        QCoreApplication::processEvents();
    }
    int late = UnixSocket::connect(f.path, 5);
    ASSERT_GE(late, 0);
    ASSERT_TRUE(UnixSocket::sendAll(late, "url norlo://boost\n"));
    EXPECT_TRUE(pumpUntil([&] { return !f.lines.empty(); }));
    EXPECT_TRUE(pumpUntil([&] {
        for (int fd : idle) {
            if (!closedByPeer(fd)) {
                return false;
            }
        }
        return true;
    }));
    // Ending the line after being dropped does nothing.
    UnixSocket::sendAll(idle.front(), "ate\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.lines, std::vector<std::string>{"url norlo://boost"});
    for (int& fd : idle) {
        UnixSocket::close(fd);
    }
    UnixSocket::close(late);
}

// An over-long line is never acted on, and neither is one the peer abandons.
TEST(ActivationChannelTest, IgnoresOverlongAndAbandonedLines) {
    Fixture f(60s);
    int longPeer = UnixSocket::connect(f.path, 5);
    ASSERT_TRUE(UnixSocket::sendAll(longPeer, std::string(ActivationChannel::maxLine + 10, 'x') + "\n"));
    int abandon = UnixSocket::connect(f.path, 5);
    ASSERT_TRUE(UnixSocket::sendAll(abandon, "activate"));
    UnixSocket::close(abandon);
    EXPECT_TRUE(pumpUntil([&] { return closedByPeer(longPeer); }));
    int good = UnixSocket::connect(f.path, 5);
    ASSERT_TRUE(UnixSocket::sendAll(good, "activate\n"));
    EXPECT_TRUE(pumpUntil([&] { return !f.lines.empty(); }));
    EXPECT_EQ(f.lines, std::vector<std::string>{"activate"});
    UnixSocket::close(longPeer);
    UnixSocket::close(good);
}
