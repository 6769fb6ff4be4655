#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <mutex>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "NorloCore/RemoteWire.h"
#include "NorloSMC/ControlClient.h"
#include "NorloSMC/ControlListener.h"
#include "NorloSMC/UnixSocket.h"
#include "support/RootOnly.h"
#include "support/UnreadBytes.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

// A read waits this long for the listener's answer: only a guard against a hang, far beyond any run.
constexpr double replyHangGuardSeconds = 60;

// A short folder under /tmp for a control socket, whose path must fit the 107 bytes of an address.
struct SocketDir {
    std::string path;
    SocketDir() {
        char pattern[] = "/tmp/norlo-cs-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~SocketDir() { std::filesystem::remove_all(path); }
    std::string socket() const { return path + "/norlo-control.sock"; }
};

// Polls until the condition holds; false after 10 s (a hang, not a timing expectation).
template <typename F> bool eventually(F condition) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

RemoteCommand statusCommand(bool json = false) {
    return RemoteCommand{RemoteVerb::status, std::nullopt, false, std::nullopt,
                         std::nullopt,       std::nullopt, json};
}

RemoteCommand boostFor(double seconds) {
    return RemoteCommand{RemoteVerb::boost, seconds, false, std::nullopt, std::nullopt, std::nullopt, false};
}

RemoteStatus sampleStatus() {
    return RemoteStatus{"sensor",
                        "Cool",
                        RemoteStatus::Lease{"boost", 30, false},
                        {{0, "Left", 2400, 5800}},
                        RemoteStatus::Hottest{"CPU", 61.5}};
}

// Answers every command with its verb and seconds, and records what it was given.
struct RecordingHandler {
    std::mutex mutex;
    std::vector<RemoteCommand> commands;

    ControlListener::Handler handler() {
        return [this](const RemoteCommand& command) {
            std::lock_guard guard(mutex);
            commands.push_back(command);
            std::string message = std::string(toString(command.verb));
            if (command.seconds) {
                message += " " + std::to_string(static_cast<int>(*command.seconds));
            }
            return RemoteReply(true, std::nullopt, message, sampleStatus());
        };
    }
    std::size_t count() {
        std::lock_guard guard(mutex);
        return commands.size();
    }
};

ControlListener::Log quietLog(std::vector<std::string>* lines = nullptr) {
    auto mutex = std::make_shared<std::mutex>();
    return [lines, mutex](const std::string& line) {
        std::lock_guard guard(*mutex);
        if (lines != nullptr) {
            lines->push_back(line);
        }
    };
}

void startAndWait(ControlListener& listener) {
    listener.start();
    ASSERT_TRUE(eventually([&] { return listener.listening(); }));
}

enum class Then { stopSending, keepSilent };

// Connects, writes the bytes, and reads until the listener closes the connection. Unless told to keep
// silent, it then stops sending, so the listener reads a request without a line feed as soon as it has it.
std::string rawExchange(const std::string& path, const std::string& bytes, Then then = Then::stopSending) {
    int fd = UnixSocket::connect(path);
    if (fd < 0) {
        return "<no connection>";
    }
    UnixSocket::setTimeouts(fd, replyHangGuardSeconds);
    UnixSocket::sendAll(fd, bytes);
    if (then == Then::stopSending) {
        ::shutdown(fd, SHUT_WR);
    }
    std::string answer;
    char buffer[8192];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    UnixSocket::close(fd);
    return answer;
}

std::string line(const RemoteReply& reply) {
    return RemoteWire::encode(reply);
}

ControlClientError errorOf(const std::variant<RemoteReply, ControlClientError>& result) {
    if (const auto* error = std::get_if<ControlClientError>(&result)) {
        return *error;
    }
    ADD_FAILURE() << "got a reply: " << std::get<RemoteReply>(result).message;
    return ControlClientError::unreadable;
}

RemoteReply replyOf(const std::variant<RemoteReply, ControlClientError>& result) {
    if (const auto* reply = std::get_if<RemoteReply>(&result)) {
        return *reply;
    }
    ADD_FAILURE() << "got no reply: " << toString(std::get<ControlClientError>(result));
    return RemoteReply(false, std::nullopt, "");
}

TEST(ControlSocketTest, ClientAndListenerExchangeCommands) {
    SocketDir dir;
    RecordingHandler recording;
    ControlListener listener(dir.socket(), recording.handler(), quietLog());
    startAndWait(listener);

    ControlClient client(dir.socket());
    EXPECT_EQ(replyOf(client.send(boostFor(300))),
              RemoteReply(true, std::nullopt, "boost 300", sampleStatus()));
    EXPECT_EQ(replyOf(client.send(statusCommand(true))).message, "status");

    std::vector<std::thread> clients;
    std::vector<std::string> messages(8);
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&, i] {
            auto result = ControlClient(dir.socket()).send(boostFor(10 + i));
            if (const auto* reply = std::get_if<RemoteReply>(&result)) {
                messages[i] = reply->message;
            }
        });
    }
    for (auto& thread : clients) {
        thread.join();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(messages[i], "boost " + std::to_string(10 + i));
    }
    ASSERT_EQ(recording.count(), 10u);
    EXPECT_EQ(recording.commands[0], boostFor(300));
    EXPECT_EQ(recording.commands[1], statusCommand(true));
}

TEST(ControlSocketTest, SocketIsPrivateReplacesLeftoversAndBindsOnce) {
    SocketDir dir;
    std::ofstream(dir.socket()) << "left behind";
    RecordingHandler recording;
    ControlListener listener(dir.socket(), recording.handler(), quietLog());
    startAndWait(listener);

    struct stat first {};
    ASSERT_EQ(::lstat(dir.socket().c_str(), &first), 0);
    EXPECT_TRUE(S_ISSOCK(first.st_mode));
    EXPECT_EQ(first.st_mode & 0777, 0600u);

    listener.start();
    EXPECT_EQ(replyOf(ControlClient(dir.socket()).send(statusCommand())).message, "status");
    struct stat again {};
    ASSERT_EQ(::lstat(dir.socket().c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, first.st_ino);
}

TEST(ControlSocketTest, StopWakesTheAcceptThreadAndRemovesTheSocket) {
    SocketDir dir;
    RecordingHandler recording;
    ControlListener listener(dir.socket(), recording.handler(), quietLog());
    startAndWait(listener);
    listener.stop();
    EXPECT_FALSE(listener.listening());
    EXPECT_FALSE(std::filesystem::exists(dir.socket()));
    EXPECT_EQ(errorOf(ControlClient(dir.socket()).send(statusCommand())), ControlClientError::notRunning);

    // A stopped listener can be started again.
    startAndWait(listener);
    EXPECT_EQ(replyOf(ControlClient(dir.socket()).send(statusCommand())).message, "status");
}

TEST(ControlSocketTest, StopBeforeTheThreadHasBoundLeavesNothingBehind) {
    SocketDir dir;
    RecordingHandler recording;
    for (int i = 0; i < 25; ++i) {
        ControlListener listener(dir.socket(), recording.handler(), quietLog());
        listener.start();
        listener.stop();
        EXPECT_FALSE(listener.listening());
        EXPECT_FALSE(std::filesystem::exists(dir.socket())) << "round " << i;
    }
}

TEST(ControlSocketTest, ClientFindsNothingToTalkTo) {
    SocketDir dir;
    ControlClient client(dir.socket());
    EXPECT_EQ(errorOf(client.send(statusCommand())), ControlClientError::notRunning);

    std::ofstream(dir.socket()) << "not a socket";
    EXPECT_EQ(errorOf(client.send(statusCommand())), ControlClientError::notRunning);
    std::filesystem::remove(dir.socket());

    std::filesystem::create_directory(dir.socket());
    EXPECT_EQ(errorOf(client.send(statusCommand())), ControlClientError::notRunning);
    std::filesystem::remove(dir.socket());

    // The socket of an application that has quit: ours, but nobody accepts.
    int fd = UnixSocket::listen(dir.socket(), 1);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(std::filesystem::exists(dir.socket()));
    EXPECT_EQ(errorOf(client.send(statusCommand())), ControlClientError::notRunning);
}

// A peer that is alive but never accepts (a hung application) fills its queue; a connect with a
// time-out then fails instead of waiting for ever.
TEST(ControlSocketTest, ConnectToAFullQueueGivesUpAtTheTimeOut) {
    SocketDir dir;
    int listener = UnixSocket::listen(dir.socket(), 0);
    ASSERT_GE(listener, 0);
    std::vector<int> queued;
    int fd = -1;
    for (int i = 0; i < 64; ++i) {
        fd = UnixSocket::connect(dir.socket(), 0.05);
        if (fd < 0) {
            break;
        }
        queued.push_back(fd);
    }
    EXPECT_LT(fd, 0) << "the queue never filled";
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
    for (int q : queued) {
        ::close(q);
    }
    ::close(listener);
}

// A directory inside dir whose socket path is exactly the given length.
std::string socketPathOfLength(const SocketDir& dir, std::size_t length) {
    std::string name = "/norlo-control.sock";
    std::size_t folder = length - dir.path.size() - 1 - name.size();
    std::string path = dir.path + "/" + std::string(folder, 'd');
    std::filesystem::create_directories(path);
    return path + name;
}

TEST(ControlSocketTest, PathsThatDoNotFitTheAddressAreRefusedNotTruncated) {
    SocketDir dir;
    ASSERT_EQ(UnixSocket::maxPathLength(), 107u);

    std::string longest = socketPathOfLength(dir, 107);
    RecordingHandler recording;
    {
        ControlListener listener(longest, recording.handler(), quietLog());
        startAndWait(listener);
        EXPECT_EQ(replyOf(ControlClient(longest).send(statusCommand())).message, "status");
    }

    std::string tooLong = socketPathOfLength(dir, 108);
    std::vector<std::string> lines;
    ControlListener listener(tooLong, recording.handler(), quietLog(&lines));
    listener.start();
    listener.start();
    listener.stop();
    EXPECT_FALSE(listener.listening());
    EXPECT_FALSE(std::filesystem::exists(tooLong));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(tooLong), std::string::npos) << lines[0];

    // A socket file at that long path (bound through a short alias of its folder) is still
    // never reached by a cut-down path.
    std::string folder = std::filesystem::path(tooLong).parent_path();
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    int fd = UnixSocket::listen("/proc/self/fd/" + std::to_string(dirFd) + "/norlo-control.sock", 1);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(std::filesystem::exists(tooLong));
    EXPECT_EQ(errorOf(ControlClient(tooLong).send(statusCommand())), ControlClientError::notRunning);
    ::close(fd);
    ::close(dirFd);
}

TEST(ControlSocketTest, ListenerReadsOneRequestLine) {
    SocketDir dir;
    RecordingHandler recording;
    // The listener's wait only guards against a hang here: every request is written at once, and its
    // client stops sending after it.
    ControlListener listener(dir.socket(), recording.handler(), quietLog(), 60s);
    startAndWait(listener);

    std::string request = R"({"v":1,"cmd":{"verb":"boost","seconds":42,"hold":false,"json":false}})";
    std::string padded = request;
    padded.insert(1, RemoteWire::maxBytes - request.size(), ' ');
    ASSERT_EQ(padded.size(), 4096u);
    EXPECT_EQ(rawExchange(dir.socket(), padded + "\n"),
              line(RemoteReply(true, std::nullopt, "boost 42", sampleStatus())));
    EXPECT_EQ(recording.count(), 1u);

    EXPECT_EQ(rawExchange(dir.socket(), std::string(5000, 'x')),
              line(RemoteReply::refusal("unreadable", "the command was too long")));
    EXPECT_EQ(rawExchange(dir.socket(), "{\"v\":1}\n"),
              line(RemoteReply::refusal("unreadable", "the command could not be read")));
    EXPECT_EQ(rawExchange(dir.socket(), R"({"v":7,"cmd":{"verb":"auto","hold":false,"json":false}})"),
              line(RemoteReply::refusal("version", "this copy of norlo does not match the running Norlo")));
    EXPECT_EQ(recording.count(), 1u);

    std::string second = R"({"v":1,"cmd":{"verb":"status","hold":false,"json":false}})";
    EXPECT_EQ(rawExchange(dir.socket(), request + "\n" + second + "\n"),
              line(RemoteReply(true, std::nullopt, "boost 42", sampleStatus())));
    EXPECT_EQ(rawExchange(dir.socket(), second),
              line(RemoteReply(true, std::nullopt, "status", sampleStatus())));
    EXPECT_EQ(recording.count(), 3u);

    // Silence until the listener's wait runs out: no answer, the connection closes. A short wait, which the
    // silent client outlasts whatever the machine's load.
    SocketDir quiet;
    ControlListener waitsBriefly(quiet.socket(), recording.handler(), quietLog(), 100ms);
    startAndWait(waitsBriefly);
    EXPECT_EQ(rawExchange(quiet.socket(), "", Then::keepSilent), "");
    EXPECT_EQ(recording.count(), 3u);
}

// A stand-in for the application: accepts one connection, reads the request and does what the
// test says.
class FakeApplication {
public:
    FakeApplication(const std::string& path, std::function<void(int)> answer) {
        fd_ = UnixSocket::listen(path, 1);
        thread_ = std::thread([this, answer = std::move(answer)] {
            int connection = ::accept(fd_, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            char buffer[8192];
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            request_.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            answer(connection);
            ::close(connection);
        });
    }
    ~FakeApplication() { finish(); }
    // Stops accepting and waits for the answer to be done.
    void finish() {
        if (thread_.joinable()) {
            ::shutdown(fd_, SHUT_RDWR);
            thread_.join();
            ::close(fd_);
        }
    }
    // Valid after finish().
    const std::string& request() const { return request_; }

private:
    int fd_ = -1;
    std::string request_;
    std::thread thread_;
};

// A request written in pieces (a client that writes the envelope and the command apart, or a byte at a
// time) is read whole: the listener reads until the line ends, not just what the first read brings.
TEST(ControlSocketTest, ARequestInSeveralWritesIsReadWhole) {
    SocketDir dir;
    RecordingHandler recording;
    ControlListener listener(dir.socket(), recording.handler(), quietLog(), 20s); // never reached here
    startAndWait(listener);
    const std::string request = R"({"v":1,"cmd":{"verb":"boost","seconds":42,"hold":false,"json":false}})"
                                "\n";
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts; // where the request is split
    } cases[] = {
        {"two writes", {10}},
        {"line feed alone", {request.size() - 1}},
        {"three writes", {1, 40}},
        {"byte by byte", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cuts.empty()) {
            for (std::size_t i = 1; i < request.size(); ++i) {
                c.cuts.push_back(i);
            }
        }
        int fd = UnixSocket::connect(dir.socket());
        ASSERT_GE(fd, 0);
        UnixSocket::setTimeouts(fd, replyHangGuardSeconds);
        std::size_t from = 0;
        for (std::size_t cut : c.cuts) {
            ASSERT_TRUE(UnixSocket::sendAll(fd, request.substr(from, cut - from)));
            from = cut;
            // The next piece goes once the listener has read what came so far.
            ASSERT_TRUE(eventually([&] { return test::unreadBytes(fd) == 0; })) << test::unreadBytes(fd);
        }
        ASSERT_TRUE(UnixSocket::sendAll(fd, request.substr(from)));
        std::string answer;
        char buffer[8192];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        UnixSocket::close(fd);
        EXPECT_EQ(answer, line(RemoteReply(true, std::nullopt, "boost 42", sampleStatus())));
    }
    EXPECT_EQ(recording.count(), 4u);
}

TEST(ControlSocketTest, ClientReadsOneReplyLine) {
    SocketDir dir;
    // The fake answers at once: the client's limit only guards against a hang.
    auto exchange = [&](std::function<void(int)> answer, std::chrono::milliseconds limit = 30s) {
        FakeApplication application(dir.socket(), std::move(answer));
        return ControlClient(dir.socket(), limit).send(boostFor(60));
    };
    auto say = [](std::string bytes) {
        return [bytes = std::move(bytes)](int connection) { UnixSocket::sendAll(connection, bytes); };
    };

    EXPECT_EQ(replyOf(exchange(say("{\"ok\":true,\"message\":\"x\"}\n{garbage after"))),
              RemoteReply(true, std::nullopt, "x"));
    EXPECT_EQ(replyOf(exchange(say(R"({"ok":false,"code":"busy","message":"y"})"))),
              RemoteReply::refusal("busy", "y"));
    EXPECT_EQ(errorOf(exchange([](int) {})), ControlClientError::unreadable);
    EXPECT_EQ(errorOf(exchange(say("{\"ok\":true}\n"))), ControlClientError::unreadable);
    std::string longReply = R"({"ok":true,"message":")" + std::string(4100, 'm') + "\"}\n";
    EXPECT_EQ(errorOf(exchange(say(longReply))), ControlClientError::unreadable);

    std::atomic<bool> release = false;
    auto silent = [&](int) { eventually([&] { return release.load(); }); };
    {
        FakeApplication application(dir.socket(), silent);
        EXPECT_EQ(errorOf(ControlClient(dir.socket(), 100ms).send(boostFor(60))),
                  ControlClientError::timedOut);
        release = true;
        application.finish();
        EXPECT_EQ(RemoteWire::decodeCommand(RemoteWire::firstLine(application.request())),
                  (std::variant<RemoteCommand, RemoteReply>(boostFor(60))));
    }
}

TEST(ControlSocketTest, ASlowCommandTimesOutAtTheClientButStillRuns) {
    SocketDir dir;
    std::atomic<bool> timedOut = false, carriedOut = false;
    ControlListener listener(
        dir.socket(),
        [&](const RemoteCommand&) {
            // Still busy when the client gives up, however slowly either side runs.
            eventually([&] { return timedOut.load(); });
            carriedOut = true;
            return RemoteReply(true, std::nullopt, "late");
        },
        quietLog());
    startAndWait(listener);
    EXPECT_EQ(errorOf(ControlClient(dir.socket(), 100ms).send(boostFor(60))), ControlClientError::timedOut);
    timedOut = true;
    EXPECT_TRUE(eventually([&] { return carriedOut.load(); }));
}

TEST(ControlSocketTest, UnanswerableCommandsLeaveTheListenerServing) {
    SocketDir dir;
    ControlListener listener(
        dir.socket(),
        [](const RemoteCommand& command) {
            if (command.verb == RemoteVerb::auto_) {
                throw std::runtime_error("executor failed");
            }
            RemoteStatus status = sampleStatus();
            status.fans[0].rpm = std::nan("");
            return RemoteReply(true, std::nullopt, "cannot be written", status);
        },
        quietLog());
    startAndWait(listener);
    ControlClient client(dir.socket());
    RemoteCommand handBack{RemoteVerb::auto_, std::nullopt, false, std::nullopt,
                           std::nullopt,      std::nullopt, false};
    EXPECT_EQ(errorOf(client.send(handBack)), ControlClientError::unreadable);
    EXPECT_EQ(errorOf(client.send(statusCommand())), ControlClientError::unreadable);

    RemoteCommand unencodable = boostFor(std::nan(""));
    EXPECT_EQ(errorOf(client.send(unencodable)), ControlClientError::unreadable);
    EXPECT_TRUE(listener.listening());
}

// Kills and reaps a child that a failed assertion left waiting.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The listener's own peer check, without a second user: a listener that serves some other user meets this
// process as a stranger. It answers with the refusal at once, without reading the request (a client that
// sends nothing gets it too, long before the wait limit) and without running the handler.
TEST(ControlSocketTest, AProcessOfAnotherUserIsRefusedUnread) {
    SocketDir dir;
    RecordingHandler recording;
    const uid_t someoneElse = ::getuid() + 1;
    ControlListener listener(dir.socket(), recording.handler(), quietLog(), ControlListener::timeout,
                             someoneElse);
    startAndWait(listener);
    const std::string refusal = line(RemoteReply::refusal("refused", "not permitted"));
    EXPECT_EQ(rawExchange(dir.socket(), RemoteWire::encode(statusCommand())), refusal);
    EXPECT_EQ(rawExchange(dir.socket(), ""), refusal);
    EXPECT_EQ(recording.count(), 0u);
}

TEST(ControlSocketTest, AnotherUsersProcessIsRefused) {
    NORLO_REQUIRE_ROOT("the child process runs as another user");
    SocketDir dir;
    ::chmod(dir.path.c_str(), 0711);
    int go[2];
    int result[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(result), 0);
    // Fork before any thread exists, so the child may allocate freely.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(20);
        ::close(go[1]);
        ::close(result[0]);
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
            ::_exit(10);
        }
        char byte;
        if (::read(go[0], &byte, 1) != 1) {
            ::_exit(11);
        }
        // The client refuses a socket that is not its user's, and the file's mode keeps the
        // connection out anyway.
        auto sent = ControlClient(dir.socket()).send(statusCommand());
        auto* error = std::get_if<ControlClientError>(&sent);
        char verdict[2] = {error && *error == ControlClientError::notRunning ? 'n' : 'x', 'x'};
        int fd = UnixSocket::connect(dir.socket());
        verdict[1] = fd < 0 && errno == EACCES ? 'a' : 'x';
        if (::write(result[1], verdict, 2) != 2 || ::read(go[0], &byte, 1) != 1) {
            ::_exit(12);
        }
        // With the file opened up, the listener's own peer check refuses.
        std::string answer = rawExchange(dir.socket(), RemoteWire::encode(statusCommand()));
        bool written =
            ::write(result[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 13);
    }
    ChildGuard guard{pid};
    ::close(go[0]);
    ::close(result[1]);

    RecordingHandler recording;
    ControlListener listener(dir.socket(), recording.handler(), quietLog());
    startAndWait(listener);
    ASSERT_EQ(::write(go[1], "1", 1), 1);
    char verdict[2] = {};
    ASSERT_EQ(::read(result[0], verdict, 2), 2);
    EXPECT_EQ(std::string(verdict, 2), "na");

    ASSERT_EQ(::chmod(dir.socket().c_str(), 0666), 0);
    ASSERT_EQ(::write(go[1], "2", 1), 1);
    std::string answer;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(result[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    guard.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(answer, line(RemoteReply::refusal("refused", "not permitted")));
    EXPECT_EQ(recording.count(), 0u);
    ::close(go[1]);
    ::close(result[0]);
}

} // namespace

namespace {

// After stop() returns no connection thread of the listener runs the handler any more: the owner may
// then destroy what the handler reaches. A client connected but silent does not hold the stop up.
TEST(ControlSocketTest, StopEndsEveryConnectionThread) {
    SocketDir dir;
    std::atomic<bool> stopped = false;
    std::atomic<int> callsAfterStop = 0, calls = 0;
    ControlListener listener(
        dir.socket(),
        [&](const RemoteCommand&) {
            ++calls;
            std::this_thread::sleep_for(5ms);
            if (stopped) {
                ++callsAfterStop;
            }
            return RemoteReply(true, std::nullopt, "ok");
        },
        quietLog());
    startAndWait(listener);
    int silent = UnixSocket::connect(dir.socket()); // sends nothing: its thread waits in recv
    ASSERT_GE(silent, 0);

    std::atomic<bool> sending = true;
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i) {
        clients.emplace_back([&] {
            while (sending) {
                ControlClient(dir.socket(), 500ms).send(statusCommand());
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return calls > 20; }));
    listener.stop();
    stopped = true;
    sending = false;
    for (auto& c : clients) {
        c.join();
    }
    EXPECT_EQ(callsAfterStop, 0);
    UnixSocket::close(silent);
}

} // namespace
