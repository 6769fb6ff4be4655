// The helper daemon as a child process of the test, on norlo-smc-emu, spoken to over its socket.

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/HelperServer.h"
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/SocketSmcTransport.h"
#include "SmcTestSupport.h"
#include "support/RootOnly.h"

using namespace norlo;

namespace {

constexpr uint32_t owner = 4242;

class Daemon {
public:
    explicit Daemon(const std::string& profile, double idleSeconds = HelperServer::idleTimeout,
                    bool plantStaleFile = false, bool handBackOnStop = false)
        : emu_(profile) {
        path_ = dir_.file("helper.sock");
        log_ = dir_.file("helper.log");
        if (plantStaleFile)
            std::ofstream(path_) << "left over";
        if (!emu_.ready())
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, STDERR_FILENO);
            HelperServer::Options options;
            options.idleTimeoutSeconds = idleSeconds;
            options.executablePath = "/proc/self/exe";
            auto server = HelperServer::make(
                owner, path_, SMCConnection::open(std::make_unique<SocketSmcTransport>(emu_.socket())),
                options);
            if (server && handBackOnStop)
                server->handBackFansOnStop();
            if (server)
                server->run();
            ::_exit(1);
        }
        // The log's line, not a probe connection: a probe would hold one of the daemon's slots until its
        // thread ends, and a test that fills every slot could find it still taken.
        ready_ = pid_ > 0 && logHas("norlo-helper: listening on ");
    }
    // Sends `signal` and waits for the daemon to end; its exit status, or -1 when it did not exit.
    int stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Daemon() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }
    const EmulatorProcess& emu() const { return emu_; }
    const TempDir& dir() const { return dir_; }
    std::string log() const {
        std::ifstream file(log_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The daemon writes its log line just after its socket appears: wait for it.
    bool logHas(const std::string& line) const {
        return test::waitUntil([&] { return log().find(line) != std::string::npos; }, processWaitGuard,
                               std::chrono::milliseconds(20));
    }
    // What the emulated SMC holds now.
    std::optional<double> value(const std::string& key) const {
        auto smc = SMCConnection::open(std::make_unique<SocketSmcTransport>(emu_.socket()));
        auto reading = smc ? smc->read(key) : std::nullopt;
        return reading ? reading->value() : std::nullopt;
    }

private:
    EmulatorProcess emu_;
    TempDir dir_;
    std::string path_, log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A raw connection that writes bytes and reads reply lines.
class Connection {
public:
    explicit Connection(const std::string& path) : fd_(UnixSocket::connect(path)) {
        UnixSocket::setTimeouts(fd_, double(processWaitGuard.count())); // only a hang guard
    }
    ~Connection() { UnixSocket::close(fd_); }
    bool ok() const { return fd_ >= 0; }
    void send(const std::string& bytes) { UnixSocket::sendAll(fd_, bytes); }
    std::optional<std::string> line() { return ScriptedServer::readLine(fd_); }
    std::string exchange(const std::string& request) {
        send(request + "\n");
        return line().value_or("<closed>");
    }
    void close() { UnixSocket::close(fd_); }

private:
    int fd_;
};

#define REQUIRE_ROOT() NORLO_REQUIRE_ROOT("the daemon hands its socket to another user and writes the SMC")

TEST(HelperServerTest, ListensForItsOwnerOnASocketOnlyTheOwnerMayOpen) {
    REQUIRE_ROOT();
    Daemon daemon("laptop2", HelperServer::idleTimeout, /*plantStaleFile=*/true);
    ASSERT_TRUE(daemon.ready());
    struct stat st;
    ASSERT_EQ(::lstat(daemon.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode)); // the stale file was replaced
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_TRUE(daemon.logHas("norlo-helper: listening on " + daemon.path() + " for uid 4242, 2 fans\n"))
        << daemon.log();
}

TEST(HelperServerTest, AnswersRequestsInOrderAndClampsSpeeds) {
    REQUIRE_ROOT();
    Daemon daemon("laptop2");
    ASSERT_TRUE(daemon.ready());
    Connection c(daemon.path());
    c.send("ping\nbuild\n");
    EXPECT_EQ(c.line(), "ok");
    auto build = c.line();
    ASSERT_TRUE(build);
    EXPECT_EQ(*build, "ok " + HelperProtocol::fingerprint("/proc/self/exe").value());
    struct Case {
        const char* request;
        const char* reply;
    } cases[] = {{"hello 1", "ok 1"},        {"hello 2", "err version 1"}, {"set 0 100", "ok 1100"},
                 {"set 1 9000", "ok 6500"},  {"set 0 2345", "ok 2345"},    {"set 5 2000", "err no fan 5"},
                 {"auto 5", "err no fan 5"}, {"SET 1 2000", "ok 2000"},    {"set 0 20000", "err bad command"},
                 {"jump", "err bad command"}};
    for (const auto& k : cases)
        EXPECT_EQ(c.exchange(k.request), k.reply) << k.request;
    EXPECT_EQ(daemon.value("F0Tg"), 2345.0);
    EXPECT_EQ(daemon.value("F0Md"), 1.0);
    EXPECT_EQ(daemon.value("F1Tg"), 2000.0);
    EXPECT_EQ(c.exchange("auto 1"), "ok");
    EXPECT_EQ(daemon.value("F1Md"), 0.0);
}

TEST(HelperServerTest, CarriesOutOnlyWholeLines) {
    REQUIRE_ROOT();
    Daemon daemon("laptop2");
    ASSERT_TRUE(daemon.ready());
    Connection c(daemon.path());
    // A request split in transit is put together, never run as "set 0 40".
    c.send("set 0 40");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.send("00\n");
    EXPECT_EQ(c.line(), "ok 4000");
    // An over-long line is refused once, and no part of it runs.
    c.send("ping" + std::string(300, ' ') + "set 0 5000\n");
    EXPECT_EQ(c.line(), "err bad command");
    EXPECT_EQ(c.exchange("ping"), "ok");
    EXPECT_EQ(daemon.value("F0Tg"), 4000.0);
    // Empty lines get no reply.
    c.send("\n\nping\n");
    EXPECT_EQ(c.line(), "ok");
}

TEST(HelperServerTest, WakesParkedFansAndReleasesTheSwitchAfterTheLastAuto) {
    REQUIRE_ROOT();
    Daemon daemon("parked");
    ASSERT_TRUE(daemon.ready());
    Connection c(daemon.path());
    EXPECT_EQ(c.exchange("set 0 2000"), "err waking");
    EXPECT_EQ(daemon.value("Ftst"), 1.0);
    EXPECT_EQ(c.exchange("set 0 2000"), "ok 2000");
    EXPECT_EQ(c.exchange("set 1 2000"), "ok 2000");
    EXPECT_EQ(c.exchange("auto 0"), "ok");
    EXPECT_EQ(daemon.value("Ftst"), 1.0); // fan 1 is still forced
    EXPECT_EQ(c.exchange("auto 1"), "ok");
    EXPECT_EQ(daemon.value("Ftst"), 0.0);
}

TEST(HelperServerTest, RefusesTheNinthConnectionAndServesOnceASlotFrees) {
    REQUIRE_ROOT();
    Daemon daemon("laptop2");
    ASSERT_TRUE(daemon.ready());
    std::vector<std::unique_ptr<Connection>> open;
    for (int i = 0; i < HelperServer::maxClients; ++i) {
        open.push_back(std::make_unique<Connection>(daemon.path()));
        ASSERT_EQ(open.back()->exchange("ping"), "ok") << i;
    }
    Connection ninth(daemon.path());
    EXPECT_EQ(ninth.line(), "err busy");
    EXPECT_EQ(ninth.line(), std::nullopt); // closed
    EXPECT_TRUE(daemon.logHas("norlo-helper: refused a connection: 8 already open\n")) << daemon.log();
    open.front()->close();
    // The slot comes back when the daemon's thread for it has ended.
    std::string reply;
    test::waitUntil(
        [&] {
            Connection next(daemon.path());
            reply = next.exchange("ping");
            return reply == "ok";
        },
        processWaitGuard, std::chrono::milliseconds(20));
    EXPECT_EQ(reply, "ok");
}

TEST(HelperServerTest, ServesOwnerAndRootAndRefusesAnyOtherUser) {
    REQUIRE_ROOT();
    Daemon daemon("laptop2");
    ASSERT_TRUE(daemon.ready());
    // The socket is the owner's alone; opened up here so that a third user reaches the peer check.
    ::chmod(daemon.dir().path().c_str(), 0755);
    ::chmod(daemon.path().c_str(), 0666);
    // The first reply line of a ping and, when asked, whether the connection then ends.
    auto replyAs = [&](uid_t uid, bool thenClosed) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(2);
            Connection c(daemon.path());
            std::string reply = c.ok() ? c.exchange("ping") : "<no connection>";
            if (thenClosed)
                reply += "|" + c.line().value_or("<closed>");
            [[maybe_unused]] auto n = ::write(pipeFds[1], reply.data(), reply.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string out;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, size_t(n));
        ::close(pipeFds[0]);
        int status;
        ::waitpid(child, &status, 0);
        return out;
    };
    EXPECT_EQ(replyAs(65534, true), "err not permitted|<closed>");
    EXPECT_TRUE(daemon.logHas("norlo-helper: refused a connection from another user\n")) << daemon.log();
    Connection root(daemon.path());
    EXPECT_EQ(root.exchange("ping"), "ok");
    EXPECT_EQ(replyAs(owner, false), "ok");
}

TEST(HelperServerTest, IdleConnectionIsClosedAndTheClientReconnects) {
    REQUIRE_ROOT();
    Daemon daemon("laptop2", /*idleSeconds=*/0.3);
    ASSERT_TRUE(daemon.ready());
    HelperClient client(daemon.path());
    EXPECT_TRUE(client.isAvailable());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(client.send(HelperCommand::set(0, 3000)), HelperReply::ok("3000"));
}

TEST(HelperServerTest, RealFanServiceCommandsGoThroughTheDaemon) {
    REQUIRE_ROOT();
    Daemon daemon("laptop2");
    ASSERT_TRUE(daemon.ready());
    HelperClient client(daemon.path());
    RealFanService::Environment env;
    env.isRoot = [] { return false; };
    env.helper = &client;
    auto service = RealFanService::make(
        SMCConnection::open(std::make_unique<SocketSmcTransport>(daemon.emu().socket())), env);
    ASSERT_TRUE(service);
    ASSERT_EQ(service->fans().size(), 2u);
    EXPECT_EQ(service->fans()[1].name, "Right fan");
    EXPECT_TRUE(service->canControl());
    service->setTarget(0, 100); // the daemon clamps
    EXPECT_EQ(daemon.value("F0Tg"), 1100.0);
    service->setTarget(1, 3333.4);
    EXPECT_EQ(daemon.value("F1Tg"), 3333.0);
    try {
        service->setTarget(5, 2000);
        ADD_FAILURE() << "fan 5 was set";
    } catch (const FanControlError& e) {
        EXPECT_EQ(e, FanControlError::smcError("no fan 5"));
    }
    service->setAuto(1);
    EXPECT_EQ(daemon.value("F1Md"), 0.0);
    auto t = service->readTemperature();
    ASSERT_TRUE(t);
    EXPECT_GT(*t, 20);
}

TEST(HelperServerTest, ReasonTextsOfFailedWrites) {
    EXPECT_EQ(HelperServer::detail(FanControlError::smcError(std::string(70, 'x'))), std::string(56, 'x'));
    EXPECT_EQ(HelperServer::detail(FanControlError::smcError("key F9Md not writable at 1 bytes")),
              "key F9Md not writable at 1 bytes");
    // Cut by characters, never inside one.
    std::string umlauts;
    for (int i = 0; i < 60; ++i)
        umlauts += "\xC3\xBC";
    EXPECT_EQ(HelperServer::detail(FanControlError::smcError(umlauts)), umlauts.substr(0, 112));
    EXPECT_EQ(HelperServer::detail(FanControlError::smcRefused("F0Md", 132)), "F0Md SMC result 132");
    EXPECT_EQ(HelperServer::detail(FanControlError::permissionDenied()), "not permitted by the SMC");
    EXPECT_EQ(HelperServer::detail(FanControlError::waking()), "waking");
    EXPECT_EQ(HelperServer::detail(std::runtime_error("disk on fire")), "write failed");
}

// A helper that stops hands back exactly the fans it holds, and carries out nothing after that.
TEST(HelperServerTest, StoppingHandsTheTakenFansBack) {
    auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    std::vector<std::string> log;
    HelperServer::Options options;
    options.log = [&](const std::string& line) { log.push_back(line); };
    auto server = HelperServer::make(
        owner, "/tmp/unused.sock", SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc)), options);
    ASSERT_TRUE(server);
    auto mode = [&](const char* key) { return smc->value(key); };
    EXPECT_EQ(server->perform(HelperCommand::set(0, 3000)), HelperReply::ok("3000"));
    EXPECT_EQ(server->perform(HelperCommand::set(1, 3000)), HelperReply::ok("3000"));
    EXPECT_EQ(server->perform(HelperCommand::autoMode(1)), HelperReply::ok());
    EXPECT_EQ(server->takenFans(), std::set<int>{0});
    // Fan 1 is forced by someone else since: not the helper's to hand back.
    RealFanService::writeTarget(1, 2500, *SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc)));

    server->stop("stopping on TERM");
    EXPECT_EQ(mode("F0Md"), 0);
    EXPECT_EQ(mode("F1Md"), 1);
    EXPECT_EQ(log,
              std::vector<std::string>{"norlo-helper: stopping on TERM; 1 fan handed back to the system"});
    EXPECT_EQ(server->perform(HelperCommand::set(0, 3000)), HelperReply::err("stopping"));
    EXPECT_EQ(mode("F0Md"), 0);
    server->stop("again");
    EXPECT_EQ(log.size(), 1u);
}

// Removing the helper stops its service: the fans it holds must go back to the system first.
TEST(HelperServerTest, AStopRequestGivesEveryFanBackBeforeTheDaemonEnds) {
    REQUIRE_ROOT();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        Daemon daemon("laptop2", HelperServer::idleTimeout, false, true);
        ASSERT_TRUE(daemon.ready());
        Connection c(daemon.path());
        EXPECT_EQ(c.exchange("set 0 3000"), "ok 3000");
        EXPECT_EQ(c.exchange("set 1 4000"), "ok 4000");
        ASSERT_EQ(daemon.value("F0Md"), 1.0);
        EXPECT_EQ(daemon.stop(signal), 0) << signal;
        EXPECT_EQ(daemon.value("F0Md"), 0.0) << signal;
        EXPECT_EQ(daemon.value("F1Md"), 0.0) << signal;
        EXPECT_NE(daemon.log().find(std::string("stopping on ") + sigabbrev_np(signal) +
                                    "; 2 fans handed back to the system"),
                  std::string::npos)
            << daemon.log();
    }
}

TEST(HelperServerTest, NoSmcNoServer) {
    EXPECT_FALSE(HelperServer::make(owner, "/tmp/unused.sock", nullptr, {}));
}

// The daemon role as start-up runs it, in a child with its standard error in a file.
TEST(HelperServerTest, DaemonRoleFindsTheSmcThroughTheEnvironment) {
    REQUIRE_ROOT();
    EmulatorProcess emu("mini1");
    ASSERT_TRUE(emu.ready());
    TempDir dir;
    auto readLog = [&] {
        std::ifstream file(dir.file("stderr"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    auto runRole = [&](const std::string& smcSocket, bool wait) {
        std::string path = dir.file(smcSocket.empty() ? "a.sock" : "b.sock");
        pid_t child = ::fork();
        if (child == 0) {
            int fd = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, STDERR_FILENO);
            ::setenv(SmcSocketFraming::socketVariable,
                     smcSocket.empty() ? dir.file("none").c_str() : smcSocket.c_str(), 1);
            ::_exit(HelperServer::runDaemon(owner, "/proc/self/exe", path));
        }
        int status = -1;
        if (wait) {
            ::waitpid(child, &status, 0);
            return WEXITSTATUS(status);
        }
        bool up = waitForSocket(path);
        // The listening line follows the socket's appearance: let it be written before the kill.
        if (up) {
            test::waitUntil([&] { return readLog().find("listening on " + path) != std::string::npos; },
                            processWaitGuard, std::chrono::milliseconds(20));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return up ? 0 : -1;
    };
    EXPECT_EQ(runRole("", true), 1);
    EXPECT_EQ(runRole(emu.socket(), false), 0);
    EXPECT_EQ(readLog(), "norlo-helper: the SMC is unreachable\nnorlo-helper: listening on " +
                             dir.file("b.sock") + " for uid 4242, 1 fans\n");
}

} // namespace
