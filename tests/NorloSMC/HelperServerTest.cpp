// The helper daemon as a child process of the test, on norlo-smc-emu, spoken to over its socket.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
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
        double aliveSeconds = HelperServer::aliveBound;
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
        Setup& aliveFor(double seconds) {
            aliveSeconds = seconds;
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
            options.aliveSeconds = setup.aliveSeconds;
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
    // Sends `signal` and waits for the daemon to end; its exit status, or -1 when it did not exit (or
    // still ran when the hang guard ran out: then it is killed).
    int stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        bool ended = test::waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                     processWaitGuard, std::chrono::milliseconds(10));
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid() const { return pid_; }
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
    // Reads the temperature in place of `celsius` where set.
    std::function<std::optional<double>()> reader;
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
        options.cpuTemperature = [this] { return reader ? reader() : celsius; };
        server.reset();
        server = HelperServer::make(owner, "/tmp/unused.sock", connection(), options);
    }
    std::unique_ptr<SMCConnection> connection() const {
        return SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc));
    }
    std::optional<double> value(const char* key) const { return smc->value(key); }
};

// An emulated SMC whose writes of one key never return until let through: a driver stuck in a write.
class HangingTransport : public EmulatedSmcTransport {
public:
    HangingTransport(std::shared_ptr<EmulatedSmc> smc, std::shared_ptr<struct Gate> gate)
        : EmulatedSmcTransport(std::move(smc)), gate_(std::move(gate)) {}
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const SMCParamStruct& input,
                             SMCParamStruct& output) override;

private:
    std::shared_ptr<struct Gate> gate_;
};

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    std::string key; // writes of this key hang while closed
    bool closed = false;
    int waiting = 0; // writes hanging now
    void close(const std::string& k) {
        std::lock_guard lock(mutex);
        key = k;
        closed = true;
    }
    void open() {
        std::lock_guard lock(mutex);
        closed = false;
        changed.notify_all();
    }
    bool someoneHangs() {
        std::lock_guard lock(mutex);
        return waiting > 0;
    }
};

int32_t HangingTransport::callStructMethod(uint32_t connection, uint32_t selector,
                                           const SMCParamStruct& input, SMCParamStruct& output) {
    if (input.command() == SMCParamStruct::writeBytes) {
        std::unique_lock lock(gate_->mutex);
        if (gate_->closed && input.keyCode() == SMCConnection::fourCC(gate_->key)) {
            ++gate_->waiting;
            gate_->changed.wait(lock, [&] { return !gate_->closed; });
            --gate_->waiting;
        }
    }
    return EmulatedSmcTransport::callStructMethod(connection, selector, input, output);
}

// Waits for a call that must not hang; a hang fails the case instead of the whole run.
template <typename F> std::optional<std::invoke_result_t<F>> withoutHanging(F call) {
    auto result = std::async(std::launch::async, std::move(call));
    if (result.wait_for(processWaitGuard) != std::future_status::ready) {
        ADD_FAILURE() << "the call hangs";
        std::abort(); // the call still runs on a thread that cannot be ended
    }
    return result.get();
}

// A write that never returns costs the helper nothing but that write: it counts as refused, every
// command after it is refused at once while it hangs, the safety net keeps looking and the stop ends,
// and the fans go back once the SMC answers again.
TEST(HelperServerTest, AWriteThatNeverReturnsHoldsOnlyItself) {
    auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    auto gate = std::make_shared<Gate>();
    std::vector<std::string> log;
    std::mutex logMutex;
    HelperServer::Options options;
    options.log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
    std::optional<double> celsius = 99;
    options.cpuTemperature = [&] { return celsius; };
    options.writeWait = std::chrono::milliseconds(50);
    auto server =
        HelperServer::make(owner, "/tmp/unused.sock",
                           SMCConnection::open(std::make_unique<HangingTransport>(smc, gate)), options);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->perform(HelperCommand::set(1, 3000)), HelperReply::ok("3000"));
    gate->close("F0Tg");
    EXPECT_EQ(withoutHanging([&] { return server->perform(HelperCommand::set(0, 3000)); }),
              HelperReply::err("the SMC is not answering"));
    ASSERT_TRUE(gate->someoneHangs());
    // While it hangs: SMC commands refused at once, questions answered.
    EXPECT_EQ(withoutHanging([&] { return server->perform(HelperCommand::autoMode(1)); }),
              HelperReply::err("the SMC is not answering"));
    EXPECT_EQ(server->perform(HelperCommand::hello(1)), HelperReply::ok("1"));
    EXPECT_EQ(server->perform(HelperCommand::alive()), HelperReply::ok());
    // The safety net looks and returns; at 99 °C with nobody watching, both fans are due to go back.
    withoutHanging([&] {
        server->checkHeat(false);
        return 0;
    });
    EXPECT_EQ(server->takenFans(), (std::set<int>{0, 1}));
    EXPECT_EQ(smc->value("F1Md"), 1);
    // The SMC answers again: the late target lands, and the next look hands both fans back.
    gate->open();
    ASSERT_TRUE(test::waitUntil([&] { return !gate->someoneHangs(); }, processWaitGuard));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            server->checkHeat(false);
            return server->takenFans().empty();
        },
        processWaitGuard, std::chrono::milliseconds(10)));
    EXPECT_EQ(smc->value("F0Md"), 0);
    EXPECT_EQ(smc->value("F1Md"), 0);
    {
        std::lock_guard lock(logMutex);
        EXPECT_NE(std::find(log.begin(), log.end(),
                            "norlo-helper: the control temperature reached 99.0 \xC2\xB0"
                            "C with no application watching; 0 fans handed back to the system; still held, "
                            "tried again every few seconds: fan 0 (the SMC is not answering), fan 1 (the SMC "
                            "is not answering)"),
                  log.end())
            << ::testing::PrintToString(log);
        EXPECT_EQ(log.back(), "norlo-helper: on a later try, 2 fans handed back to the system");
    }
    // A stop during a hang ends, and names what it could not hand back.
    EXPECT_EQ(server->perform(HelperCommand::set(0, 2000)), HelperReply::ok("2000"));
    gate->close("F0Md");
    withoutHanging([&] {
        server->stop("stopping on TERM");
        return 0;
    });
    {
        std::lock_guard lock(logMutex);
        EXPECT_EQ(log.back(), "norlo-helper: stopping on TERM; 0 fans handed back to the system; not handed "
                              "back: fan 0 (the SMC is not answering)");
    }
    gate->open();
}

// A hand-back the SMC refused is not forgotten: the net tries it again on each look until it lands, or
// until the fan reads back as with the system; the log counts only what landed and names the rest.
TEST(HelperServerTest, AHandBackThatFailedIsTriedAgainUntilItLands) {
    struct Case {
        const char* what;
        std::function<void(EmulatedSmc&)> recover;
    } cases[] = {
        {"the write is let through again", [](EmulatedSmc& smc) { smc.clearFailures(); }},
        {"the fan is back with the system by other means", [](EmulatedSmc& smc) { smc.setValue("F0Md", 0); }},
    };
    for (const auto& c : cases) {
        InProcessHelper h;
        ASSERT_TRUE(h.server);
        EXPECT_EQ(h.server->perform(HelperCommand::set(0, 1100)), HelperReply::ok("1100"));
        EXPECT_EQ(h.server->perform(HelperCommand::set(1, 1300)), HelperReply::ok("1300"));
        h.smc->failOn("F0Md", 6, {IOKitReturn::notPrivileged, 0, -1});
        h.celsius = 99;
        h.server->checkHeat(false);
        EXPECT_EQ(h.log.back(),
                  "norlo-helper: the control temperature reached 99.0 \xC2\xB0"
                  "C with no application watching; 1 fan handed back to the system; still held, "
                  "tried again every few seconds: fan 0 (not permitted by the SMC)")
            << c.what;
        EXPECT_EQ(h.server->takenFans(), std::set<int>{0}) << c.what;
        h.celsius = 60; // cooler now: the hand-back is due all the same
        h.server->checkHeat(false);
        EXPECT_EQ(h.value("F0Md"), 1) << c.what;
        EXPECT_EQ(h.server->takenFans(), std::set<int>{0}) << c.what;
        c.recover(*h.smc);
        h.server->checkHeat(true);
        EXPECT_TRUE(h.server->takenFans().empty()) << c.what;
        EXPECT_EQ(h.value("F0Md"), 0) << c.what;
        EXPECT_EQ(h.log.back(), "norlo-helper: on a later try, 1 fan handed back to the system") << c.what;
    }
    // A stop counts what landed and names what did not.
    InProcessHelper h;
    EXPECT_EQ(h.server->perform(HelperCommand::set(0, 1100)), HelperReply::ok("1100"));
    EXPECT_EQ(h.server->perform(HelperCommand::set(1, 1300)), HelperReply::ok("1300"));
    h.smc->failOn("F1Md", 6, {IOKitReturn::notPrivileged, 0, -1});
    h.server->stop("stopping on TERM");
    EXPECT_EQ(h.log.back(), "norlo-helper: stopping on TERM; 1 fan handed back to the system; not handed "
                            "back: fan 1 (not permitted by the SMC)");
}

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

// What the kernel's drivers say of some machines and fans, over an emulated SMC.
class DriverSaysTransport : public EmulatedSmcTransport {
public:
    DriverSaysTransport(std::shared_ptr<EmulatedSmc> smc, std::optional<std::string> noControl,
                        std::map<int, std::string> leftToSystem)
        : EmulatedSmcTransport(std::move(smc)), noControl_(std::move(noControl)),
          leftToSystem_(std::move(leftToSystem)) {}
    std::optional<std::string> fanControlUnavailable() const override { return noControl_; }
    std::optional<std::string> fanLeftToSystem(int fanIndex) const override {
        auto it = leftToSystem_.find(fanIndex);
        return it == leftToSystem_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    std::optional<std::string> noControl_;
    std::map<int, std::string> leftToSystem_;
};

// The hand-back role says what it could not read or write, and fails exactly while a fan it should hand
// back may still be forced: status 0 means every fan it found forced is with the system.
TEST(HelperServerTest, TheHandBackRoleSaysWhatItCouldNotReadOrWrite) {
    const EmulatedSmc::Failure broken{IOKitReturn::notResponding, 0, -1};
    struct Case {
        const char* what;
        std::function<void(EmulatedSmc&)> prepare;
        std::optional<std::string> noControl;
        std::map<int, std::string> leftToSystem;
        int status;
        std::vector<std::string> lines;
        double f0Mode, f1Mode;
    } cases[] = {
        {"nobody touched the fans",
         [](EmulatedSmc&) {},
         std::nullopt,
         {},
         0,
         {"hand-back: no fan was held"},
         0,
         0},
        {"a mode that does not read",
         [&](EmulatedSmc& smc) {
             smc.setValue("F0Md", 1);
             smc.failOn("F0Md", SMCParamStruct::readBytes, broken);
         },
         std::nullopt,
         {},
         0,
         {"hand-back: fan 0's mode does not read; it is handed back all the same",
          "hand-back: 1 fan handed back to the system"},
         0,
         0},
        {"a forced fan whose other files do not read",
         [](EmulatedSmc& smc) { smc.setValue("F1Md", 1); },
         std::nullopt,
         {{1, "the kernel's driver offers no speed to set for it"}},
         0,
         {"hand-back: 1 fan handed back to the system"},
         0,
         0},
        {"neither read nor written",
         [&](EmulatedSmc& smc) {
             smc.setValue("F0Md", 1);
             smc.failOn("F0Md", SMCParamStruct::readBytes, broken);
             smc.failOn("F0Md", SMCParamStruct::writeBytes, {IOKitReturn::notPrivileged, 0, -1});
         },
         std::nullopt,
         {},
         1,
         {"hand-back: fan 0's mode does not read; it is handed back all the same",
          "hand-back: could not hand fan 0 back: not permitted by the SMC",
          "hand-back: no fan was held; a fan may still be held"},
         1,
         0},
        {"a driver that takes no speeds",
         [](EmulatedSmc&) {},
         "fan_control is off",
         {},
         0,
         {"hand-back: no fan was held (fan_control is off)"},
         0,
         0},
    };
    for (const auto& c : cases) {
        auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
        c.prepare(*smc);
        auto connection =
            SMCConnection::open(std::make_unique<DriverSaysTransport>(smc, c.noControl, c.leftToSystem));
        ASSERT_TRUE(connection) << c.what;
        std::vector<std::string> log;
        EXPECT_EQ(HelperServer::handBack(*connection, [&](const std::string& line) { log.push_back(line); }),
                  c.status)
            << c.what;
        EXPECT_EQ(log, c.lines) << c.what;
        smc->clearFailures();
        EXPECT_EQ(smc->value("F0Md"), c.f0Mode) << c.what;
        EXPECT_EQ(smc->value("F1Md"), c.f1Mode) << c.what;
    }
}

// A hand-back the SMC never answers ends all the same, naming the fan it was writing.
TEST(HelperServerTest, TheHandBackRoleEndsWhenTheSmcDoesNotAnswer) {
    auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    smc->setValue("F0Md", 1);
    auto gate = std::make_shared<Gate>();
    gate->close("F0Md");
    std::shared_ptr<SMCConnection> connection =
        SMCConnection::open(std::make_unique<HangingTransport>(smc, gate));
    ASSERT_TRUE(connection);
    auto log = std::make_shared<std::vector<std::string>>();
    auto logMutex = std::make_shared<std::mutex>();
    int status = HelperServer::handBackWithin(
        connection,
        [log, logMutex](const std::string& line) {
            std::lock_guard lock(*logMutex);
            log->push_back(line);
        },
        std::chrono::milliseconds(50));
    EXPECT_EQ(status, 1);
    {
        std::lock_guard lock(*logMutex);
        EXPECT_EQ(*log, std::vector<std::string>{"hand-back: the SMC did not answer while fan 0 was being "
                                                 "handed back; fans may still be held"});
    }
    gate->open();
    // The write lands once the SMC answers; the role's thread then ends on its own.
    ASSERT_TRUE(test::waitUntil([&] { return smc->value("F0Md") == 0.0; }, processWaitGuard));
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

// A temperature read that never returns (a driver stuck in a read) holds the read alone: each look of the
// safety net counts it as unreadable and goes on, and enough such looks in a row hand every fan back.
TEST(HelperServerTest, ATemperatureReadThatNeverReturnsCountsAsUnreadable) {
    struct Latch {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        void release() {
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            opened.notify_all();
        }
    };
    auto latch = std::make_shared<Latch>();
    InProcessHelper h;
    ASSERT_TRUE(h.server);
    // Let through before the helper goes, whose reading thread is waited for.
    struct Release {
        std::shared_ptr<Latch> latch;
        ~Release() { latch->release(); }
    } release{latch};
    h.reader = [latch]() -> std::optional<double> {
        std::unique_lock lock(latch->mutex);
        latch->opened.wait(lock, [&] { return latch->open; });
        return 60.0;
    };
    EXPECT_EQ(h.server->perform(HelperCommand::set(0, 1100)), HelperReply::ok("1100"));
    for (int look = 1; look <= HelperServer::blindChecksLimit; ++look) {
        h.server->checkHeat(false);
        EXPECT_EQ(h.value("F0Md"), look < HelperServer::blindChecksLimit ? 1 : 0) << look;
    }
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back(), "norlo-helper: the control temperature cannot be read with no application "
                            "watching; 1 fan handed back to the system");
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

// A process of the owner's on the daemon's socket, in a child: it forces fan 0 to its minimum, then,
// as the application does on each control tick, says "alive" every few milliseconds unless it plays an
// idle connection, until it is killed.
class OwnerProcess {
public:
    OwnerProcess(const std::string& socket, bool setsAndSaysAlive) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setresgid(owner, owner, owner) != 0 || ::setresuid(owner, owner, owner) != 0)
                ::_exit(2);
            Connection c(socket);
            std::string reply = setsAndSaysAlive ? c.exchange("set 0 1100") : "idle";
            [[maybe_unused]] auto n = ::write(ready[1], reply.data(), reply.size());
            for (;;) {
                if (setsAndSaysAlive)
                    c.exchange("alive");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        char text[16] = {};
        if (::read(ready[0], text, sizeof text - 1) > 0)
            firstReply_ = text;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OwnerProcess() { end(); }
    void end() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }
    const std::string& firstReply() const { return firstReply_; }

private:
    pid_t pid_ = -1;
    std::string firstReply_;
};

// The safety net in a running daemon: while the owner's application says it is alive, the heat changes
// nothing; once it falls silent (stopped, or gone while another connection of the owner idles on) the
// next look at the heat sends the fans back. A connection that is merely open is no application.
TEST(HelperServerTest, TheRunningDaemonWatchesTheHeatOnceItsOwnersApplicationFallsSilent) {
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        std::function<void(OwnerProcess& app)> silence;
    } cases[] = {
        {"the application stopped (SIGSTOP), its connection open",
         [](OwnerProcess& app) { ::kill(app.pid(), SIGSTOP); }},
        {"the application gone, an idle connection of its owner open", [](OwnerProcess& app) { app.end(); }},
    };
    for (const auto& c : cases) {
        TempDir shared;
        std::string hot = shared.file("hot");
        std::string looks = shared.file("looks");
        // The temperature the daemon reads: 99 °C once the file "hot" exists, else 60 °C; each look leaves
        // a byte in "looks".
        Daemon daemon("laptop2", Daemon::Setup().aliveFor(0.5).watchingHeat(0.05, [hot, looks] {
            std::ofstream(looks, std::ios::app) << ".";
            return std::optional<double>(::access(hot.c_str(), F_OK) == 0 ? 99 : 60);
        }));
        ASSERT_TRUE(daemon.ready()) << c.what;
        ::chmod(daemon.dir().path().c_str(), 0755);
        auto looked = [&] { return std::filesystem::exists(looks) ? std::filesystem::file_size(looks) : 0; };
        OwnerProcess idle(daemon.path(), false);
        OwnerProcess app(daemon.path(), true);
        EXPECT_EQ(app.firstReply(), "ok 1100") << c.what;
        std::ofstream(hot) << "";
        // Hot, but the application says it is alive: looks go by and change nothing.
        auto before = looked();
        ASSERT_TRUE(test::waitUntil([&] { return looked() >= before + 3; }, processWaitGuard)) << c.what;
        EXPECT_EQ(daemon.value("F0Md"), 1.0) << c.what;
        EXPECT_EQ(daemon.log().find("with no application watching"), std::string::npos) << daemon.log();
        c.silence(app);
        EXPECT_TRUE(daemon.logHas("norlo-helper: the control temperature reached 99.0 \xC2\xB0"
                                  "C with no application watching; 1 fan "
                                  "handed back to the system\n"))
            << c.what << "\n"
            << daemon.log();
        EXPECT_EQ(daemon.value("F0Md"), 0.0) << c.what;
    }
}

// Whether the owner watches, by the time since it last said so.
TEST(HelperServerTest, TheOwnerWatchesOnlyWithinTheBoundOfItsLastWord) {
    using namespace std::chrono_literals;
    const auto t0 = OwnerWatch::Clock::time_point{} + 100s;
    OwnerWatch watch{std::chrono::duration<double>(HelperServer::aliveBound), std::nullopt};
    EXPECT_FALSE(watch.watching(t0)) << "never heard";
    watch.heard(t0);
    struct Case {
        std::chrono::milliseconds after;
        bool watching;
    } cases[] = {{0ms, true}, {4999ms, true}, {5000ms, true}, {5001ms, false}, {60000ms, false}};
    for (const auto& c : cases)
        EXPECT_EQ(watch.watching(t0 + c.after), c.watching) << c.after.count();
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
