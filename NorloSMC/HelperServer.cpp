#include "NorloSMC/HelperServer.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "NorloCore/SafetyRule.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/SuspendClock.h"
#include "NorloSMC/UnixSocket.h"

namespace norlo {

namespace {

// The first n Unicode scalars of a UTF-8 text (never a broken sequence).
std::string firstCharacters(const std::string& text, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < n; ++count) {
        ++i;
        while (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return text.substr(0, i);
}

void sendLine(int fd, const std::string& line) {
    UnixSocket::sendAll(fd, line + "\n");
}

void toStandardError(const std::string& line) {
    std::string text = "norlo-helper: " + line + "\n";
    // One write per line, so lines of different threads never mix.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, text.data(), text.size());
}

std::optional<double> decoded(SMCConnection& smc, const std::string& key) {
    auto reading = smc.read(key);
    return reading ? reading->value() : std::nullopt;
}

std::string fansText(int count) {
    return std::to_string(count) + (count == 1 ? " fan" : " fans");
}

// A temperature with one decimal, whatever the C locale says.
std::string degrees(double celsius) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, celsius, std::chars_format::fixed, 1).ptr;
    return std::string(text, end) + " \xC2\xB0"
                                    "C";
}

} // namespace

std::unique_ptr<HelperServer> HelperServer::make(uint32_t ownerUID, std::string path,
                                                 std::unique_ptr<SMCConnection> smc, Options options) {
    if (!smc)
        return nullptr;
    return std::unique_ptr<HelperServer>(
        new HelperServer(ownerUID, std::move(path), std::move(smc), std::move(options)));
}

int HelperServer::runDaemon(uint32_t ownerUID, const std::string& executablePath, const std::string& path) {
    Options options;
    options.executablePath = executablePath;
    options.cpuTemperature = applicationCpuTemperature();
    auto server = make(ownerUID, path, SMCConnection::open(), std::move(options));
    if (!server) {
        toStandardError("the SMC is unreachable");
        return 1;
    }
    server->handBackFansOnStop();
    server->reassertFansAfterSuspend();
    server->run();
    server->stop("stopping: the socket failed");
    return 1;
}

int HelperServer::runHandBack() {
    auto smc = SMCConnection::open();
    if (!smc) {
        toStandardError("hand-back: the SMC is unreachable");
        return 1;
    }
    return handBack(*smc, toStandardError);
}

int HelperServer::handBack(SMCConnection& smc, const std::function<void(const std::string& line)>& log) {
    auto fans = RealFanService::discoverFans(smc);
    // Where the driver shows no mode (Apple silicon), this connection's own says nothing of a helper that
    // was killed: every fan is handed back, which leaves one with the system as it was.
    const bool modesRead = smc.readsFanModes();
    int handedBack = 0;
    bool failed = false;
    for (const auto& fan : fans) {
        if (smc.fanLeftToSystem(fan.index))
            continue; // never forced, and a hand-back could stop it
        auto mode = modesRead ? decoded(smc, fanKey(fan.index, "Md")) : std::optional<double>(1.0);
        if (mode == 0.0)
            continue; // with the system already
        // A mode that does not read is handed back all the same: that is safe whatever it held.
        try {
            RealFanService::writeAuto(fan.index, smc);
            if (mode)
                ++handedBack;
        } catch (const std::exception& e) {
            log("hand-back: could not hand fan " + std::to_string(fan.index) + " back: " + detail(e));
            failed = true;
        }
    }
    RealFanService::releaseWake(std::nullopt, fans, smc);
    log(handedBack == 0 ? std::string("hand-back: no fan was held")
                        : "hand-back: " + fansText(handedBack) + " handed back to the system");
    return failed ? 1 : 0;
}

std::function<std::optional<double>()> HelperServer::applicationCpuTemperature() {
    RealFanService::Environment environment;
    environment.isRoot = [] { return true; };
    std::shared_ptr<RealFanService> service = RealFanService::make(SMCConnection::open(), environment);
    if (!service)
        return {};
    return [service] { return service->readTemperature(); };
}

bool HelperServer::mayConnect(int64_t peerUID, uint32_t ownerUID) {
    return peerUID >= 0 && (peerUID == int64_t(ownerUID) || peerUID == 0);
}

int HelperServer::handBackTaken() {
    int handedBack = 0;
    for (int index : taken_) {
        try {
            RealFanService::writeAuto(index, *smc_);
            ++handedBack;
        } catch (const std::exception& e) {
            log("could not hand fan " + std::to_string(index) + " back: " + detail(e));
        }
    }
    if (!taken_.empty())
        RealFanService::releaseWake(std::nullopt, fans_, *smc_);
    taken_.clear();
    return handedBack;
}

void HelperServer::stop(const std::string& why) {
    std::lock_guard hardware(hardware_);
    if (stopped_)
        return;
    stopped_ = true;
    int handedBack = handBackTaken();
    log(why + "; " + fansText(handedBack) + " handed back to the system");
}

void HelperServer::checkHeat(bool ownerConnected) {
    {
        std::lock_guard hardware(hardware_);
        if (stopped_ || taken_.empty()) {
            blindChecks_ = 0;
            return;
        }
    }
    // Read on a connection of its own, outside the hardware lock: a slow sensor delays no command. Read
    // while the application watches too, so that its vetting is current when it leaves.
    auto celsius = options_.cpuTemperature ? options_.cpuTemperature() : std::nullopt;
    if (ownerConnected) {
        blindChecks_ = 0;
        return;
    }
    std::string why;
    if (celsius && std::isfinite(*celsius)) {
        blindChecks_ = 0;
        if (!SafetyRule::shouldRevert(*celsius, true))
            return;
        why = "the control temperature reached " + degrees(*celsius) + " with no application watching";
    } else {
        if (++blindChecks_ < blindChecksLimit)
            return;
        blindChecks_ = 0;
        why = "the control temperature cannot be read with no application watching";
    }
    std::lock_guard hardware(hardware_);
    if (stopped_ || taken_.empty())
        return;
    int handedBack = handBackTaken();
    log(why + "; " + fansText(handedBack) + " handed back to the system");
}

void HelperServer::watchHeat() {
    std::unique_lock lock(heatMutex_);
    const auto interval = std::chrono::duration<double>(options_.heatCheckSeconds);
    while (!heatWake_.wait_for(lock, interval, [this] { return heatEnding_; })) {
        lock.unlock();
        bool connected = false;
        {
            std::lock_guard clients(clients_);
            connected = ownerConnections_ > 0;
        }
        checkHeat(connected);
        lock.lock();
    }
}

HelperServer::~HelperServer() {
    {
        std::lock_guard lock(heatMutex_);
        heatEnding_ = true;
    }
    heatWake_.notify_all();
    if (heatThread_.joinable())
        heatThread_.join();
}

int HelperServer::reassertAfterSuspend() {
    std::lock_guard hardware(hardware_);
    if (stopped_ || taken_.empty())
        return 0;
    smc_->reassertAfterSuspend();
    int held = int(taken_.size());
    log("resumed from suspend; " + std::to_string(held) + (held == 1 ? " fan" : " fans") + " held at " +
        (held == 1 ? "its speed" : "their speeds") + " again");
    return held;
}

void HelperServer::reassertFansAfterSuspend() {
    std::thread([this] {
        double suspended = SuspendClock::suspendedSeconds();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::duration<double>(resumeCheckInterval));
            double now = SuspendClock::suspendedSeconds();
            if (now - suspended > SuspendClock::resumeThreshold)
                reassertAfterSuspend();
            suspended = now;
        }
    }).detach();
}

std::set<int> HelperServer::takenFans() {
    std::lock_guard hardware(hardware_);
    return taken_;
}

HelperServer::HelperServer(uint32_t ownerUID, std::string path, std::unique_ptr<SMCConnection> smc,
                           Options options)
    : ownerUID_(ownerUID), path_(std::move(path)), smc_(std::move(smc)), options_(std::move(options)) {
    fans_ = RealFanService::discoverFans(*smc_);
    if (!smc_->readsFanModes()) {
        // No mode to read: whatever a helper before this one left held goes back to the system now.
        handBack(*smc_, [this](const std::string& line) { log(line); });
        return;
    }
    // Fans held at a fixed speed now were left so by a helper that did not hand them back (killed, or
    // crashed): they are this helper's to watch and to hand back when it stops.
    for (const auto& fan : fans_)
        if (decoded(*smc_, fanKey(fan.index, "Md")) == 1.0)
            taken_.insert(fan.index);
    if (!taken_.empty())
        log("found " + fansText(int(taken_.size())) +
            " held at a fixed speed; they go back to the system when the helper stops");
}

void HelperServer::log(const std::string& message) const {
    if (options_.log) {
        options_.log("norlo-helper: " + message);
        return;
    }
    toStandardError(message);
}

std::string HelperServer::detail(const std::exception& failure) {
    auto error = dynamic_cast<const FanControlError*>(&failure);
    if (!error)
        return "write failed";
    struct Visitor {
        std::string operator()(const FanControlError::SmcError& e) const {
            return firstCharacters(e.message, maxDetailCharacters);
        }
        std::string operator()(const FanControlError::SmcRefused& e) const {
            return e.key + " SMC result " + std::to_string(e.result);
        }
        std::string operator()(const FanControlError::PermissionDenied&) const {
            return "not permitted by the SMC";
        }
        std::string operator()(const FanControlError::Waking&) const {
            return std::string(HelperProtocol::wakingReason);
        }
    };
    return std::visit(Visitor{}, error->kind());
}

HelperReply HelperServer::perform(const HelperCommand& command) {
    std::lock_guard hardware(hardware_);
    if (stopped_)
        return HelperReply::err("stopping");
    auto findFan = [&](int64_t index) -> const FanInfo* {
        for (const auto& fan : fans_)
            if (fan.index == index)
                return &fan;
        return nullptr;
    };
    auto noFan = [](int64_t index) { return HelperReply::err("no fan " + std::to_string(index)); };
    try {
        if (auto hello = std::get_if<HelperCommand::Hello>(&command.kind)) {
            if (hello->version == HelperProtocol::version)
                return HelperReply::ok(std::to_string(HelperProtocol::version));
            return HelperReply::err("version " + std::to_string(HelperProtocol::version));
        }
        if (auto set = std::get_if<HelperCommand::Set>(&command.kind)) {
            const FanInfo* fan = findFan(set->fan);
            if (!fan)
                return noFan(set->fan);
            double clamped = std::min(fan->maxRPM, std::max(fan->minRPM, set->rpm));
            // Taken from the first write on: a failed target can still leave the mode forced.
            taken_.insert(fan->index);
            RealFanService::writeTarget(fan->index, clamped, *smc_);
            return HelperReply::ok(std::to_string(int64_t(std::trunc(clamped))));
        }
        if (auto fanAuto = std::get_if<HelperCommand::Auto>(&command.kind)) {
            const FanInfo* fan = findFan(fanAuto->fan);
            if (!fan)
                return noFan(fanAuto->fan);
            RealFanService::writeAuto(fan->index, *smc_);
            taken_.erase(fan->index);
            RealFanService::releaseWake(fan->index, fans_, *smc_);
            return HelperReply::ok();
        }
        if (std::holds_alternative<HelperCommand::Build>(command.kind)) {
            auto fingerprint = HelperProtocol::fingerprint(options_.executablePath);
            if (!fingerprint)
                fingerprint = HelperProtocol::fingerprint("/proc/self/exe");
            return HelperReply::ok(fingerprint.value_or("unknown"));
        }
        return HelperReply::ok(); // ping
    } catch (const std::exception& e) {
        return HelperReply::err(detail(e));
    }
}

int HelperServer::makeListener() {
    // Whatever an earlier run left at the path goes; the socket is then made for the owner alone.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        log("cannot remove " + path_ + ": " + std::strerror(errno));
        return -1;
    }
    int fd = UnixSocket::listen(path_, backlog);
    if (fd < 0) {
        log("cannot listen on " + path_ + ": " + std::strerror(errno));
        return -1;
    }
    if (::chmod(path_.c_str(), 0600) != 0 || ::chown(path_.c_str(), ownerUID_, 0) != 0) {
        log("cannot hand " + path_ + " to uid " + std::to_string(ownerUID_) + ": " + std::strerror(errno));
        UnixSocket::close(fd);
        ::unlink(path_.c_str());
        return -1;
    }
    return fd;
}

void HelperServer::handBackFansOnStop() {
    // A stop (the service manager's TERM, or the helper being removed) hands the fans back first.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // every thread started from here inherits it
    std::thread([this, stopSignals] {
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        stop(std::string("stopping on ") + sigabbrev_np(signal));
        ::_exit(0);
    }).detach();
}

void HelperServer::run() {
    std::signal(SIGPIPE, SIG_IGN);
    {
        std::lock_guard hardware(hardware_);
        RealFanService::releaseWake(std::nullopt, fans_, *smc_);
    }
    int listener = makeListener();
    if (listener < 0)
        return;
    log("listening on " + path_ + " for uid " + std::to_string(ownerUID_) + ", " +
        std::to_string(fans_.size()) + " fans");
    if (!heatThread_.joinable())
        heatThread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "norlo-heat");
            watchHeat();
        });
    for (;;) {
        int fd = UnixSocket::acceptNext(listener);
        if (fd < 0)
            return;
        int64_t uid = UnixSocket::peerUid(fd);
        if (!mayConnect(uid, ownerUID_)) {
            log("refused a connection from another user");
            sendLine(fd, "err not permitted");
            UnixSocket::close(fd);
            continue;
        }
        // The owner's own connection is its application; root's are the installer's questions.
        const bool owner = uid == int64_t(ownerUID_);
        {
            std::unique_lock clients(clients_);
            if (clientCount_ >= maxClients) {
                clients.unlock();
                log("refused a connection: " + std::to_string(maxClients) + " already open");
                sendLine(fd, "err busy");
                UnixSocket::close(fd);
                continue;
            }
            ++clientCount_;
            if (owner)
                ++ownerConnections_;
        }
        timeval tv{};
        tv.tv_sec = time_t(options_.idleTimeoutSeconds);
        tv.tv_usec = suseconds_t((options_.idleTimeoutSeconds - double(tv.tv_sec)) * 1e6);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::thread([this, fd, owner]() mutable {
            serve(fd);
            UnixSocket::close(fd);
            std::lock_guard clients(clients_);
            --clientCount_;
            if (owner)
                --ownerConnections_;
        }).detach();
    }
}

void HelperServer::serve(int fd) {
    // Only whole lines are carried out: a request split across reads is put together first, and a line
    // too long to be a request is refused without any part of it running.
    std::string pending;
    bool discarding = false;
    char buffer[65];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pending.append(buffer, size_t(n));
        size_t lf;
        while ((lf = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            if (discarding) {
                discarding = false;
                continue;
            }
            if (line.empty())
                continue;
            auto command = HelperProtocol::parse(line);
            sendLine(fd, command ? HelperProtocol::encode(perform(*command)) : "err bad command");
        }
        if (!discarding && pending.size() > maxLineBytes) {
            sendLine(fd, "err bad command");
            discarding = true;
        }
        if (discarding)
            pending.clear();
    }
}

} // namespace norlo
