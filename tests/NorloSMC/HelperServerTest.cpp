// The helper daemon as a child process of the test, on norlo-smc-emu, spoken to over its socket.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/sockios.h>
#include <sstream>
#include <sys/ioctl.h>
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
    struct Setup {
        double idleSeconds = HelperServer::idleTimeout;
        bool plantStaleFile = false;
        bool handBackOnStop = false;
        // The safety net looks this often; by default not within any test.
        double heatCheckSeconds = 1e6;
        std::function<std::optional<double>()> cpuTemperature;

        Setup& idleAfter(double seconds) {
            idleSeconds = seconds;
            return *this;
        }
        Setup& withStaleFile() {
            plantStaleFile = true;
            return *this;
        }
        Setup& handingBackOnStop() {
            handBackOnStop = true;
            return *this;
        }
        Setup& watchingHeat(double seconds, std::function<std::optional<double>()> reader) {
            heatCheckSeconds = seconds;
            cpuTemperature = std::move(reader);
            return *this;
        }
    };

    explicit Daemon(const std::string& profile)
        : Daemon(std::make_shared<EmulatorProcess>(profile), Setup{}) {}
    Daemon(const std::string& profile, const Setup& setup)
        : Daemon(std::make_shared<EmulatorProcess>(profile), setup) {}
    // A daemon on an emulator another daemon used before it: what a restart finds.
    Daemon(std::shared_ptr<EmulatorProcess> emu, const Setup& setup) : emu_(std::move(emu)) {
        path_ = dir_.file("helper.sock");
        log_ = dir_.file("helper.log");
        if (setup.plantStaleFile)
            std::ofstream(path_) << "left over";
        if (!emu_->ready())
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, STDERR_FILENO);
            HelperServer::Options options;
            options.idleTimeoutSeconds = setup.idleSeconds;
            options.executablePath = "/proc/self/exe";
            options.heatCheckSeconds = setup.heatCheckSeconds;
            options.cpuTemperature = setup.cpuTemperature;
            auto server = HelperServer::make(
                owner, path_, SMCConnection::open(std::make_unique<SocketSmcTransport>(emu_->socket())),
                options);
            if (server && setup.handBackOnStop)
                server->handBackFansOnStop();
            if (server)
                server->run();
            ::_exit(1);
        }
        // The log's line, not a probe connection: a probe would hold one of the daemon's slots until its
        // thread ends, and a test that fills every slot could find it still taken.
        ready_ = pid_ > 0 && logHas("norlo-helper: listening on ");
        idleSockets_ = openSockets();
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
    const EmulatorProcess& emu() const { return *emu_; }
    const std::shared_ptr<EmulatorProcess>& sharedEmu() const { return emu_; }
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
    // Sockets the daemon has open: its listener and its SMC's while no client is connected.
    int openSockets() const {
        int count = 0;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
            std::error_code linkError;
            auto target = std::filesystem::read_symlink(entry.path(), linkError);
            if (!linkError && target.string().starts_with("socket:"))
                ++count;
        }
        return count;
    }
    // Whether every client connection the daemon served has ended.
    bool servesNoClient() const { return openSockets() == idleSockets_; }
    // What the emulated SMC holds now.
    std::optional<double> value(const std::string& key) const {
        auto smc = SMCConnection::open(std::make_unique<SocketSmcTransport>(emu_->socket()));
        auto reading = smc ? smc->read(key) : std::nullopt;
        return reading ? reading->value() : std::nullopt;
    }

private:
    std::shared_ptr<EmulatorProcess> emu_;
    TempDir dir_;
    std::string path_, log_;
    pid_t pid_ = -1;
    bool ready_ = false;
    int idleSockets_ = 0;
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
    // Bytes sent that the daemon has not read yet.
    int unread() const {
        int queued = -1;
        ::ioctl(fd_, SIOCOUTQ, &queued);
        return queued;
    }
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
    Daemon daemon("laptop2", Daemon::Setup().withStaleFile());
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
    // A request split in transit is put together, never run as "set 0 40": the rest is sent only once
    // the daemon has read the first part.
    c.send("set 0 40");
    ASSERT_TRUE(test::waitUntil([&] { return c.unread() == 0; }, processWaitGuard));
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
    Daemon daemon("laptop2", Daemon::Setup().idleAfter(0.3));
    ASSERT_TRUE(daemon.ready());
    HelperClient client(daemon.path());
    EXPECT_TRUE(client.isAvailable());
    // The client's connection, silent since, is closed by the daemon: then the next request reconnects.
    ASSERT_TRUE(test::waitUntil([&] { return daemon.servesNoClient(); }, processWaitGuard));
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
        Daemon daemon("laptop2", Daemon::Setup().handingBackOnStop());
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

// A helper over an in-process emulated SMC, its log lines kept: the daemon's own rules, without root.
struct InProcessHelper {
    std::shared_ptr<EmulatedSmc> smc;
    std::vector<std::string> log;
    std::optional<double> celsius = 60;
    std::unique_ptr<HelperServer> server;

    explicit InProcessHelper(std::shared_ptr<EmulatedSmc> emulated =
                                 std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2")))
        : smc(std::move(emulated)) {
        start();
    }
    // A new helper process on the same SMC; the old one is gone without a word (killed).
    void start() {
        HelperServer::Options options;
        options.log = [this](const std::string& line) { log.push_back(line); };
        options.cpuTemperature = [this] { return celsius; };
        server.reset();
        server = HelperServer::make(owner, "/tmp/unused.sock", connection(), options);
    }
    std::unique_ptr<SMCConnection> connection() const {
        return SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc));
    }
    std::optional<double> value(const char* key) const { return smc->value(key); }
};

// Every speed is held within the fan's own limits, whatever the request asked for.
TEST(HelperServerTest, PerformClampsEverySpeedToTheFansLimits) {
    InProcessHelper h; // fan 0: 1100…5700 RPM, fan 1: 1300…6500 RPM
    ASSERT_TRUE(h.server);
    struct Case {
        int fan;
        double rpm;
        HelperReply reply;
        std::optional<double> target;
    } cases[] = {
        {0, 100, HelperReply::ok("1100"), 1100},
        {0, 9000, HelperReply::ok("5700"), 5700},
        {1, 0, HelperReply::ok("1300"), 1300},
        {1, 12000, HelperReply::ok("6500"), 6500},
        {0, 2345, HelperReply::ok("2345"), 2345},
        {1, 1300, HelperReply::ok("1300"), 1300},
        {5, 2000, HelperReply::err("no fan 5"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(h.server->perform(HelperCommand::set(c.fan, c.rpm)), c.reply) << c.fan << " " << c.rpm;
        if (c.target) {
            EXPECT_EQ(h.value(c.fan == 0 ? "F0Tg" : "F1Tg"), c.target) << c.fan << " " << c.rpm;
        }
    }
}

// Only the owner and root are served; a peer whose id cannot be learnt is no one's.
TEST(HelperServerTest, OnlyTheOwnerAndRootMayConnect) {
    struct Case {
        int64_t peer;
        bool allowed;
    } cases[] = {{owner, true}, {0, true}, {65534, false}, {owner + 1, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(HelperServer::mayConnect(c.peer, owner), c.allowed) << c.peer;
}

// A helper that died without a word (SIGKILL, a crash) left its fans held; the one started after it
// counts them as its own, so that its stop hands them back.
TEST(HelperServerTest, AHelperStartedAfterOneThatDiedTakesTheFansItLeftHeld) {
    InProcessHelper h;
    ASSERT_TRUE(h.server);
    EXPECT_EQ(h.server->perform(HelperCommand::set(0, 4000)), HelperReply::ok("4000"));
    EXPECT_EQ(h.server->perform(HelperCommand::set(1, 2500)), HelperReply::ok("2500"));
    h.start();
    ASSERT_TRUE(h.server);
    EXPECT_EQ(h.server->takenFans(), (std::set<int>{0, 1}));
    EXPECT_EQ(h.log,
              std::vector<std::string>{"norlo-helper: found 2 fans held at a fixed speed; they go back "
                                       "to the system when the helper stops"});
    h.server->stop("stopping on TERM");
    EXPECT_EQ(h.value("F0Md"), 0);
    EXPECT_EQ(h.value("F1Md"), 0);
    EXPECT_EQ(h.log.back(), "norlo-helper: stopping on TERM; 2 fans handed back to the system");
}

// The role the service manager runs after the daemon ended: every held fan back, the wake switch
// released; nothing to do the second time.
TEST(HelperServerTest, TheHandBackRoleReturnsEveryHeldFanAndCanRunAnyTime) {
    auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("parked"));
    smc->setValue("F1Md", 1);
    smc->setValue("Ftst", 1);
    auto connection = SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc));
    ASSERT_TRUE(connection);
    std::vector<std::string> log;
    auto keep = [&](const std::string& line) { log.push_back(line); };
    EXPECT_EQ(HelperServer::handBack(*connection, keep), 0);
    EXPECT_EQ(smc->value("F0Md"), 0);
    EXPECT_EQ(smc->value("F1Md"), 0);
    EXPECT_EQ(smc->value("Ftst"), 0);
    EXPECT_EQ(HelperServer::handBack(*connection, keep), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"hand-back: 1 fan handed back to the system",
                                             "hand-back: no fan was held"}));

    // A fan that cannot be handed back is said so, and the role fails.
    smc->setValue("F0Md", 1);
    smc->failOn("F0Md", 6, {IOKitReturn::notPrivileged, 0, -1});
    log.clear();
    EXPECT_EQ(HelperServer::handBack(*connection, keep), 1);
    EXPECT_EQ(log.front(), "hand-back: could not hand fan 0 back: not permitted by the SMC");
}

// The safety net: with a fan held and the owner's application gone, the CPU at the safety cutoff, or
// unreadable for too long, sends every fan back; while the application is connected nothing changes.
TEST(HelperServerTest, TheSafetyNetHandsBackAtTheCutoffOnlyWhileNoApplicationWatches) {
    struct Look {
        std::optional<double> celsius;
        bool connected;
        bool handedBack;
    };
    struct Case {
        const char* what;
        std::vector<Look> looks;
        const char* line; // the log line of the hand-back
    } cases[] = {
        {"just below the cutoff", {{94.9, false, false}, {94.9, false, false}}, nullptr},
        {"at the cutoff",
         {{95.0, false, true}},
         "the control temperature reached 95.0 \xC2\xB0"
         "C with no application watching"},
        {"hot while the application watches", {{99, true, false}, {120, true, false}}, nullptr},
        {"blind for a while",
         {{std::nullopt, false, false},
          {std::nullopt, false, false},
          {std::nullopt, false, false},
          {std::nullopt, false, true}},
         "the control temperature cannot be read with no application watching"},
        {"blind, but not in a row",
         {{std::nullopt, false, false},
          {std::nullopt, false, false},
          {std::nullopt, false, false},
          {60, false, false},
          {std::nullopt, false, false}},
         nullptr},
        {"not a number",
         {{NAN, false, false}, {NAN, false, false}, {NAN, false, false}, {NAN, false, true}},
         "the control temperature cannot be read with no application watching"},
    };
    for (const auto& c : cases) {
        InProcessHelper h;
        ASSERT_TRUE(h.server);
        EXPECT_EQ(h.server->perform(HelperCommand::set(0, 1100)), HelperReply::ok("1100"));
        EXPECT_EQ(h.server->perform(HelperCommand::set(1, 1300)), HelperReply::ok("1300"));
        for (const auto& look : c.looks) {
            h.celsius = look.celsius;
            h.server->checkHeat(look.connected);
            EXPECT_EQ(h.server->takenFans().empty(), look.handedBack) << c.what;
        }
        bool handedBack = c.line != nullptr;
        EXPECT_EQ(h.value("F0Md"), handedBack ? 0 : 1) << c.what;
        EXPECT_EQ(h.value("F1Md"), handedBack ? 0 : 1) << c.what;
        if (handedBack) {
            EXPECT_EQ(h.log.back(),
                      "norlo-helper: " + std::string(c.line) + "; 2 fans handed back to the system")
                << c.what;
        } else {
            EXPECT_TRUE(h.log.empty()) << c.what << ": " << ::testing::PrintToString(h.log);
        }
        // The helper serves on: a new hold is taken and watched again.
        EXPECT_EQ(h.server->perform(HelperCommand::set(0, 2000)), HelperReply::ok("2000")) << c.what;
    }
    // Nothing held: nothing to watch, whatever the heat.
    InProcessHelper idle;
    idle.celsius = 110;
    idle.server->checkHeat(false);
    EXPECT_TRUE(idle.log.empty());
}

// A helper killed outright (SIGKILL) hands nothing back itself. What the service manager runs after it
// (the hand-back role) returns its fans; and a helper started after one that was killed finds the fans
// left held and hands them back when it stops.
TEST(HelperServerTest, FansHeldByAKilledHelperGoBackThroughTheHandBackRoleOrTheNextHelper) {
    REQUIRE_ROOT();
    Daemon killed("laptop2", Daemon::Setup().handingBackOnStop());
    ASSERT_TRUE(killed.ready());
    auto emu = killed.sharedEmu();
    {
        Connection c(killed.path());
        EXPECT_EQ(c.exchange("set 0 4000"), "ok 4000");
    }
    EXPECT_EQ(killed.stop(SIGKILL), -1);
    EXPECT_EQ(killed.value("F0Md"), 1.0);

    // The role, as a process of its own on this SMC.
    TempDir dir;
    pid_t role = ::fork();
    if (role == 0) {
        int fd = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(fd, STDERR_FILENO);
        ::setenv(SmcSocketFraming::socketVariable, emu->socket().c_str(), 1);
        ::_exit(HelperServer::runHandBack());
    }
    int status = -1;
    ::waitpid(role, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(killed.value("F0Md"), 0.0);
    std::ifstream roleLog(dir.file("stderr"));
    std::string line;
    std::getline(roleLog, line);
    EXPECT_EQ(line, "norlo-helper: hand-back: 1 fan handed back to the system");

    // Killed again, and this time restarted: the new helper takes the fan and returns it at its stop.
    Daemon second(emu, Daemon::Setup().handingBackOnStop());
    ASSERT_TRUE(second.ready());
    {
        Connection c(second.path());
        EXPECT_EQ(c.exchange("set 1 3000"), "ok 3000");
    }
    EXPECT_EQ(second.stop(SIGKILL), -1);
    Daemon restarted(emu, Daemon::Setup().handingBackOnStop());
    ASSERT_TRUE(restarted.ready());
    EXPECT_EQ(restarted.value("F1Md"), 1.0);
    EXPECT_EQ(restarted.stop(SIGTERM), 0);
    EXPECT_EQ(restarted.value("F1Md"), 0.0);
    EXPECT_NE(restarted.log().find("norlo-helper: found 1 fan held at a fixed speed"), std::string::npos)
        << restarted.log();
    EXPECT_NE(restarted.log().find("stopping on TERM; 1 fan handed back to the system"), std::string::npos)
        << restarted.log();
}

// The safety net in a running daemon: the owner's application connected keeps it quiet; once it is gone
// the heat sends the fans back.
TEST(HelperServerTest, TheRunningDaemonWatchesTheHeatOnceItsOwnersApplicationIsGone) {
    REQUIRE_ROOT();
    TempDir shared;
    std::string hot = shared.file("hot");
    std::string looks = shared.file("looks");
    // The temperature the daemon reads: 99 °C once the file "hot" exists, else 60 °C; each look leaves a
    // byte in "looks".
    Daemon daemon("laptop2", Daemon::Setup().watchingHeat(0.05, [hot, looks] {
        std::ofstream(looks, std::ios::app) << ".";
        return std::optional<double>(::access(hot.c_str(), F_OK) == 0 ? 99 : 60);
    }));
    ASSERT_TRUE(daemon.ready());
    ::chmod(daemon.dir().path().c_str(), 0755);
    auto looked = [&] { return std::filesystem::exists(looks) ? std::filesystem::file_size(looks) : 0; };
    // The owner's application, connected from a process of the owner's until told to quit.
    int toApp[2], fromApp[2];
    ASSERT_EQ(::pipe(toApp), 0);
    ASSERT_EQ(::pipe(fromApp), 0);
    pid_t app = ::fork();
    if (app == 0) {
        if (::setresgid(owner, owner, owner) != 0 || ::setresuid(owner, owner, owner) != 0)
            ::_exit(2);
        Connection c(daemon.path());
        std::string reply = c.exchange("set 0 1100");
        [[maybe_unused]] auto n = ::write(fromApp[1], reply.data(), reply.size());
        char go;
        [[maybe_unused]] auto r = ::read(toApp[0], &go, 1);
        ::_exit(0);
    }
    char reply[16] = {};
    ASSERT_GT(::read(fromApp[0], reply, sizeof reply - 1), 0);
    EXPECT_STREQ(reply, "ok 1100");
    std::ofstream(hot) << "";
    // Hot, but the application is connected: looks go by and change nothing.
    auto before = looked();
    ASSERT_TRUE(test::waitUntil([&] { return looked() >= before + 3; }, processWaitGuard));
    EXPECT_EQ(daemon.value("F0Md"), 1.0);
    EXPECT_EQ(daemon.log().find("with no application watching"), std::string::npos) << daemon.log();
    // The application quits: the next look at the heat hands the fan back.
    [[maybe_unused]] auto w = ::write(toApp[1], "q", 1);
    int status;
    ::waitpid(app, &status, 0);
    EXPECT_TRUE(daemon.logHas("norlo-helper: the control temperature reached 99.0 \xC2\xB0"
                              "C with no application watching; 1 fan "
                              "handed back to the system\n"))
        << daemon.log();
    EXPECT_EQ(daemon.value("F0Md"), 0.0);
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
