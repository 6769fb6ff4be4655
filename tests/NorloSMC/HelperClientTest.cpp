/*
 * Runs the helper client against scripted servers on a local socket, each playing a daemon that
 * answers, stays silent, closes early or talks nonsense. The replies show what the client sent and
 * how it parsed the answer, while the server's connection count shows whether it kept its
 * connection or opened a fresh one. A failed exchange is tried once more on a new connection, so a
 * count of 1 means that no retry took place and 2 means one did.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "NorloSMC/HelperClient.h"
#include "SmcTestSupport.h"
#include "support/UnreadBytes.h"
#include "support/WaitUntil.h"

using namespace norlo;

namespace {

// The bound for exchanges that must succeed: far beyond any stall. Under the product's one second, a reply
// held up on a loaded machine (a full sanitizer run) makes the client try again on a fresh connection, as
// it should, and the connection counts below would read that as a fault.
constexpr double hangGuard = 60;

// Answers each request line with reply(line) until the client goes away.
ScriptedServer::Handler answering(std::function<std::string(const std::string&)> reply) {
    // The reply function is moved into the handler, which therefore owns it for as long as the
    // server runs. The loop ends when no further line can be read or a reply cannot be sent.
    return [reply = std::move(reply)](int, int fd) {
        while (auto line = ScriptedServer::readLine(fd))
            if (!UnixSocket::sendAll(fd, reply(*line)))
                return;
    };
}

TEST(HelperClientTest, NoDaemonGivesAbsentAndFalse) {
    TempDir dir;
    HelperClient client(dir.file("none.sock"));
    EXPECT_FALSE(client.send(HelperCommand::ping()));
    EXPECT_FALSE(client.isAvailable());
    EXPECT_FALSE(client.handshake());
    EXPECT_FALSE(client.reportedBuild());
    // A path longer than a socket address holds is refused, never cut short.
    HelperClient longPath(dir.path() + "/" + std::string(120, 'x'));
    EXPECT_FALSE(longPath.send(HelperCommand::ping()));
}

TEST(HelperClientTest, KeepsOneConnectionAcrossExchanges) {
    ScriptedServer server(answering([](const std::string& line) {
        if (line == "hello 1")
            return std::string("ok 1\n");
        if (line == "build")
            return std::string("ok 0123456789ab\n");
        // Echoing the request lets the test see the encoded line: a speed of 2400.4 goes out as
        // 2400.
        return "ok " + line + "\n";
    }));
    HelperClient client(server.path(), hangGuard);
    EXPECT_TRUE(client.isAvailable());
    EXPECT_EQ(client.handshake(), 1);
    EXPECT_EQ(client.reportedBuild(), "0123456789ab");
    EXPECT_EQ(client.send(HelperCommand::set(1, 2400.4)), HelperReply::ok("set 1 2400"));
    // Four calls in a row, of different kinds, have used the same connection.
    EXPECT_EQ(server.connections(), 1);
}

TEST(HelperClientTest, ReconnectsTransparentlyAfterTheDaemonClosedAnIdleConnection) {
    // The first connection answers once and is then closed, as the daemon does after its idle time-out.
    ScriptedServer server([](int index, int fd) {
        // The two connections answer differently, so the 4200 expected below can have come only
        // from the second one.
        if (auto line = ScriptedServer::readLine(fd))
            UnixSocket::sendAll(fd, index == 0 ? "ok\n" : "ok 4200\n");
        if (index > 0)
            while (ScriptedServer::readLine(fd)) {
            }
    });
    HelperClient client(server.path(), hangGuard);
    EXPECT_EQ(client.send(HelperCommand::ping()), HelperReply::ok());
    // The second request must not go out before the first connection is closed, or it would not
    // meet the dead connection this case is about.
    while (server.closed() < 1)
        std::this_thread::yield();
    EXPECT_EQ(client.send(HelperCommand::set(0, 4200)), HelperReply::ok("4200"));
    EXPECT_EQ(server.connections(), 2);
}

TEST(HelperClientTest, SilentDaemonGivesAbsentAfterTheTimeOutsAndTwoAttempts) {
    ScriptedServer server([](int, int fd) {
        while (ScriptedServer::readLine(fd)) {
        }
    });
    // The client keeps its default time-out here, since this exchange is meant to fail; with
    // hangGuard each attempt would wait for a minute.
    HelperClient client(server.path());
    EXPECT_FALSE(client.send(HelperCommand::ping()));
    EXPECT_EQ(server.connections(), 2);
}

TEST(HelperClientTest, JunkReplyCountsAsFailureAndIsRetriedOnAFreshConnection) {
    ScriptedServer server([](int index, int fd) {
        if (!ScriptedServer::readLine(fd))
            return;
        // The first answer starts with neither ok nor err, so it cannot be parsed, and the version
        // comes from the second connection.
        UnixSocket::sendAll(fd, index == 0 ? "hello there\n" : "ok 1\n");
        while (ScriptedServer::readLine(fd)) {
        }
    });
    HelperClient client(server.path(), hangGuard);
    EXPECT_EQ(client.handshake(), 1);
    EXPECT_EQ(server.connections(), 2);
}

TEST(HelperClientTest, ReadsAWholeLineEvenWhenTheReplyArrivesInPieces) {
    ScriptedServer split([](int, int fd) {
        while (ScriptedServer::readLine(fd)) {
            // The reply begins with an empty line and breaks off inside a word. The client has to
            // skip the empty line, join the two pieces into err waking, and not take the ok stale
            // that follows for the answer.
            UnixSocket::sendAll(fd, "\nerr wak");
            // The rest goes once the client has read this much alone.
            test::waitUntil([&] { return test::unreadBytes(fd) == 0; }, std::chrono::seconds(60),
                            std::chrono::milliseconds(1));
            UnixSocket::sendAll(fd, "ing\nok stale\n");
        }
    });
    HelperClient client(split.path(), hangGuard);
    EXPECT_EQ(client.send(HelperCommand::set(0, 3000)), HelperReply::err("waking"));
    EXPECT_EQ(split.connections(), 1);
}

TEST(HelperClientTest, HandshakeAndBuildFollowTheReplies) {
    struct Case {
        const char* helloReply;
        bool available;
        // The version is reported even when the client cannot work with it: ok 2 gives 2 but
        // counts as unavailable. Availability is stricter than the number, as ok +1 reads as 1 and
        // is still unavailable. Trailing characters, as in 1x, give no version.
        std::optional<int64_t> handshake;
    } cases[] = {{"ok 1\n", true, 1},   {"err version 1\n", false, std::nullopt},
                 {"ok 2\n", false, 2},  {"ok\n", false, std::nullopt},
                 {"ok +1\n", false, 1}, {"ok 1x\n", false, std::nullopt},
                 {"ok -4\n", false, -4}};
    for (const auto& c : cases) {
        ScriptedServer server(answering([&](const std::string& line) {
            return line == "build" ? std::string("ok unknown\n") : std::string(c.helloReply);
        }));
        HelperClient client(server.path(), hangGuard);
        EXPECT_EQ(client.isAvailable(), c.available) << c.helloReply;
        EXPECT_EQ(client.handshake(), c.handshake) << c.helloReply;
        // The build is passed on as plain text, whatever the handshake said; an err reply, as
        // below, makes it absent.
        EXPECT_EQ(client.reportedBuild(), "unknown");
    }
    ScriptedServer refusing(answering([](const std::string&) { return std::string("err nope\n"); }));
    EXPECT_FALSE(HelperClient(refusing.path(), hangGuard).reportedBuild());
}

TEST(HelperClientTest, UnencodableSpeedIsNotSent) {
    ScriptedServer server(answering([](const std::string&) { return std::string("ok\n"); }));
    HelperClient client(server.path(), hangGuard);
    EXPECT_FALSE(client.send(HelperCommand::set(0, std::nan(""))));
    // The server would have said ok, so the count of zero shows that the speed was rejected before
    // the client even connected.
    EXPECT_EQ(server.connections(), 0);
}

TEST(HelperClientTest, TwoThreadsEachGetTheirOwnReply) {
    ScriptedServer server(answering([&](const std::string& line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // widen the window for interleaving
        return "ok " + line + "\n";
    }));
    HelperClient client(server.path(), hangGuard);
    // Sized in advance so that the threads never resize it: fan 0 fills slots 0 to 9 and fan 1
    // slots 10 to 19, which needs no lock.
    std::vector<std::optional<HelperReply>> replies(2 * 10);
    auto run = [&](int fan) {
        for (int i = 0; i < 10; ++i)
            replies[size_t(fan) * 10 + size_t(i)] = client.send(HelperCommand::set(fan, 1000 + i));
    };
    std::thread a(run, 0), b(run, 1);
    // Both threads must have finished before the replies are read.
    a.join();
    b.join();
    for (int fan = 0; fan < 2; ++fan)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(replies[size_t(fan * 10 + i)],
                      HelperReply::ok("set " + std::to_string(fan) + " " + std::to_string(1000 + i)));
    // Both threads shared one connection, so the client has to finish one exchange before it
    // starts the next; otherwise an echo could reach the wrong thread.
    EXPECT_EQ(server.connections(), 1);
}

} // namespace
