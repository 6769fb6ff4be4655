/*
 * Carries out fan commands arriving over a Unix socket and tracks the fans it has forced, so that
 * they can go back to the system on a stop, on heat or after an unanswered write. run() accepts
 * clients, serve() cuts their bytes into lines and perform() answers, giving SMC writes to the
 * hardware_ worker with a bounded wait. Under state_, taken_ holds the forced fans, due_ those
 * awaiting hand-back, and stopped_ bars new writes. Heat, suspend and signal threads share that
 * state. handBackFansOnStop() belongs before the other threads start, as they inherit its signal
 * mask.
 */
#include "NorloSMC/HelperServer.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <future>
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
    // Each round takes a lead byte and the continuation bytes after it. For "a°b" and n = 2 this
    // keeps three bytes: one for "a" and two for the degree sign.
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

// Absent both when the key does not read and when the reading has no numeric value; callers cannot
// tell the two apart.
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
    // The literal is split because a hex escape takes every hex digit that follows: "\xB0C" would
    // be read as one oversized escape.
    return std::string(text, end) + " \xC2\xB0"
                                    "C";
}

} // namespace

std::unique_ptr<HelperServer> HelperServer::make(uint32_t ownerUID, std::string path,
                                                 std::unique_ptr<SMCConnection> smc, Options options) {
    // The constructor uses the connection at once, so a missing one has to be caught here.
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
    // Returns just when the socket cannot be set up or accepting fails. A stop by signal ends the
    // process from the signal thread with status 0, so reaching the lines below is a failure and
    // gives 1.
    server->run();
    server->stop("stopping: the socket failed");
    return 1;
}

int HelperServer::runHandBack() {
    std::shared_ptr<SMCConnection> smc = SMCConnection::open();
    if (!smc) {
        toStandardError("hand-back: the SMC is unreachable");
        return 1;
    }
    return handBackWithin(smc, toStandardError, handBackRoleWait);
}

int HelperServer::handBackWithin(const std::shared_ptr<SMCConnection>& smc,
                                 const std::function<void(const std::string& line)>& log,
                                 std::chrono::milliseconds wait) {
    // On a thread of its own, which a driver that never answers may keep: the process ends without it.
    auto done = std::make_shared<std::promise<int>>();
    auto result = done->get_future();
    // Names the fan being written, or -1 for none, so that a timeout can say where the SMC hung.
    // It is shared, like the promise, because the detached thread may still use both after this
    // function has returned.
    auto current = std::make_shared<std::atomic<int>>(-1);
    std::thread([smc, log, done, current] { done->set_value(handBack(*smc, log, current.get())); }).detach();
    if (result.wait_for(wait) == std::future_status::ready)
        return result.get();
    int fan = current->load();
    log("hand-back: the SMC did not answer" +
        (fan >= 0 ? " while fan " + std::to_string(fan) + " was being handed back" : std::string()) +
        "; fans may still be held");
    return 1;
}

int HelperServer::handBack(SMCConnection& smc, const std::function<void(const std::string& line)>& log,
                           std::atomic<int>* current) {
    // Works fan by fan and goes on after a failure, so one refusing fan does not keep the others
    // forced. The result is an exit status: 1 when a fan may still be held, else 0.
    if (auto why = smc.fanControlUnavailable()) {
        // Nobody can have forced a fan the driver takes no speed for.
        log("hand-back: no fan was held (" + *why + ")");
        return 0;
    }
    auto fans = RealFanService::discoverFans(smc);
    const bool modesRead = smc.readsFanModes();
    // Written back while forced, while their mode did not read, or where no mode says (every fan then).
    int handedBack = 0;
    bool failed = false;
    for (const auto& fan : fans) {
        const std::string name = "fan " + std::to_string(fan.index);
        std::optional<double> mode;
        if (modesRead) {
            // An unreadable mode is an empty optional, which never equals 0.0, so such a fan is
            // not skipped as one already with the system.
            mode = decoded(smc, fanKey(fan.index, "Md"));
            if (mode == 0.0)
                continue; // with the system already
            if (!mode)
                log("hand-back: " + name + "'s mode does not read; it is handed back all the same");
        } else if (smc.fanLeftToSystem(fan.index)) {
            continue; // never forced, and a hand-back could stop it
        }
        if (current)
            current->store(fan.index);
        try {
            RealFanService::writeAuto(fan.index, smc);
            ++handedBack;
        } catch (const std::exception& e) {
            // The write said no; the fan may be with the system all the same.
            if (modesRead && decoded(smc, fanKey(fan.index, "Md")) == 0.0)
                continue;
            log("hand-back: could not hand " + name + " back: " + detail(e));
            failed = true;
        }
    }
    if (current)
        current->store(-1);
    try {
        // Comes after all the fans. A failure here is logged but leaves the exit status alone,
        // which speaks just of held fans.
        RealFanService::releaseWake(std::nullopt, fans, smc);
    } catch (const std::exception& e) {
        log("hand-back: could not release the wake switch: " + detail(e));
    }
    std::string summary = handedBack == 0 ? std::string("no fan was held")
                                          : fansText(handedBack) + " handed back to the system";
    if (failed)
        summary += "; a fan may still be held";
    log("hand-back: " + summary);
    return failed ? 1 : 0;
}

std::function<std::optional<double>()> HelperServer::applicationCpuTemperature() {
    RealFanService::Environment environment;
    environment.isRoot = [] { return true; };
    std::shared_ptr<RealFanService> service = RealFanService::make(SMCConnection::open(), environment);
    // An empty function tells readHeat that there is no sensor, and each look then counts as
    // unreadable.
    if (!service)
        return {};
    // The shared pointer keeps the service and its own SMC connection alive for as long as a copy
    // of the function exists.
    return [service] { return service->readTemperature(); };
}

bool HelperServer::mayConnect(int64_t peerUID, uint32_t ownerUID) {
    // The comparison is made in 64 bits, so a peer of -1 cannot match an owner of 4294967295
    // through wrap-around; a negative uid is refused outright.
    return peerUID >= 0 && (peerUID == int64_t(ownerUID) || peerUID == 0);
}

// Lists as missing each tried fan that did not land. With fans 0 and 1 tried, 0 landed and 1
// failed, it gives "1 fan handed back to the system; not handed back: fan 1 (write failed)".
std::string HelperServer::outcomeText(const HandBackOutcome& outcome, const std::set<int>& tried,
                                      bool triedAgain) {
    std::string text = fansText(int(outcome.landed.size())) + " handed back to the system";
    std::string missing;
    for (int index : tried) {
        if (outcome.landed.contains(index))
            continue;
        // A fan that neither landed nor failed was not reported on in time, hence the "not
        // answering" reason.
        auto why = outcome.failed.find(index);
        missing += (missing.empty() ? "" : ", ") + ("fan " + std::to_string(index)) + " (" +
                   (why != outcome.failed.end() ? why->second : std::string(notAnswering)) + ")";
    }
    if (!missing.empty())
        text +=
            (triedAgain ? "; still held, tried again every few seconds: " : "; not handed back: ") + missing;
    return text;
}

// Hands back the fans in due_, after moving the taken ones there when takenToo is set. A fan
// leaves due_ just when it has landed, so after a failure or a timeout it stays for the next heat
// check to retry. The outcome's answered flag is false when the worker was stuck or did not finish
// in time.
HelperServer::HandBackOutcome HelperServer::handBackDue(bool takenToo, std::chrono::milliseconds wait) {
    std::set<int> fans;
    {
        std::lock_guard state(state_);
        if (takenToo) {
            due_.insert(taken_.begin(), taken_.end());
            taken_.clear();
        }
        fans = due_;
    }
    HandBackOutcome outcome;
    if (fans.empty()) {
        outcome.answered = true;
        return outcome;
    }
    if (hardware_.stuck())
        return outcome;
    // Held jointly with the job, which may still be running when the wait below gives up.
    auto result = std::make_shared<HandBackOutcome>();
    bool finished = hardware_.run(
        [this, result] {
            std::set<int> due;
            {
                std::lock_guard state(state_);
                // Read again when the job starts, since a set or auto command that ran on the
                // worker in the meantime may have removed a fan.
                due = due_;
            }
            for (int index : due) {
                try {
                    RealFanService::writeAuto(index, *smc_);
                    result->landed.insert(index);
                } catch (const std::exception& e) {
                    // A fan the read-back shows with the system is back, whatever the write said.
                    if (smc_->readsFanModes() && decoded(*smc_, fanKey(index, "Md")) == 0.0)
                        result->landed.insert(index);
                    else
                        result->failed[index] = detail(e);
                }
            }
            {
                // state_ is taken just around the set accesses and not during the SMC writes, so a
                // slow driver does not block threads that merely need the lists.
                std::lock_guard state(state_);
                for (int index : result->landed)
                    due_.erase(index);
            }
            if (!result->landed.empty()) {
                try {
                    RealFanService::releaseWake(std::nullopt, fans_, *smc_);
                } catch (const std::exception& e) {
                    log("could not release the wake switch: " + detail(e));
                }
            }
        },
        wait);
    // After a timeout the job may still be filling *result, so it is not read; the empty outcome
    // is returned instead.
    if (!finished)
        return outcome;
    outcome = *result;
    outcome.answered = true;
    return outcome;
}

// Acts once: the first caller sets stopped_, later ones return. The flag is set before the
// hand-back so that a set command still waiting for the worker sees it and forces no fan
// afterwards.
void HelperServer::stop(const std::string& why) {
    std::set<int> tried;
    {
        std::lock_guard state(state_);
        if (stopped_)
            return;
        stopped_ = true;
        // Remembered before handBackDue changes both sets, so the log can name the fans that did
        // not land.
        tried = taken_;
        tried.insert(due_.begin(), due_.end());
    }
    auto outcome = handBackDue(true, options_.writeWait > stopWait ? options_.writeWait : stopWait);
    log(why + "; " + outcomeText(outcome, tried, false));
}

// One round of the heat thread: first retry fans still due, then, if fans are held, read the
// temperature and decide. Without an owner watching, too much heat hands the fans back at once,
// while an unreadable sensor does so after blindChecksLimit checks in a row.
void HelperServer::checkHeat(bool ownerWatching) {
    bool holding = false;
    std::set<int> retry;
    {
        std::lock_guard state(state_);
        if (stopped_) {
            blindChecks_ = 0;
            return;
        }
        holding = !taken_.empty();
        retry = due_;
    }
    if (!retry.empty()) {
        auto outcome = handBackDue(false, options_.writeWait);
        // The landed fans are passed as the tried ones too, so just successes are reported; fans
        // that keep failing do not fill the log at each check.
        if (!outcome.landed.empty())
            log("on a later try, " + outcomeText(outcome, outcome.landed, true));
    }
    if (!holding) {
        blindChecks_ = 0;
        return;
    }
    // Read on a connection of its own, off the worker: a slow sensor delays no command. Read while the
    // application watches too, so that its vetting is current when it leaves.
    auto celsius = readHeat();
    if (ownerWatching) {
        blindChecks_ = 0;
        return;
    }
    std::string why;
    // NaN and infinity count as unreadable, because a comparison with a limit would say nothing
    // useful about them.
    if (celsius && std::isfinite(*celsius)) {
        blindChecks_ = 0;
        if (!SafetyRule::shouldRevert(*celsius, true))
            return;
        why = "the control temperature reached " + degrees(*celsius) + " with no application watching";
    } else {
        // Counts consecutive failures: a good reading, a watching owner or no held fan resets it.
        // With a limit of 3, two blind checks would pass and the third would act.
        if (++blindChecks_ < blindChecksLimit)
            return;
        blindChecks_ = 0;
        why = "the control temperature cannot be read with no application watching";
    }
    std::set<int> tried;
    {
        // The reading was taken without the lock, so a stop or an auto command may have emptied
        // the list since; look again before acting.
        std::lock_guard state(state_);
        if (stopped_ || taken_.empty())
            return;
        tried = taken_;
        tried.insert(due_.begin(), due_.end());
    }
    auto outcome = handBackDue(true, options_.writeWait);
    log(why + "; " + outcomeText(outcome, tried, true));
}

std::optional<double> HelperServer::readHeat() {
    if (!options_.cpuTemperature || heatReader_.stuck())
        return std::nullopt;
    // The job may outlive this look (a read that never returns): it shares the result, never this.
    auto reading = std::make_shared<std::optional<double>>();
    // The function is copied into the job, so it stays valid even if the job outlasts this call.
    // Exceptions end inside the job and become an absent reading.
    const bool read = heatReader_.run(
        [reading, temperature = options_.cpuTemperature] {
            try {
                *reading = temperature();
            } catch (const std::exception&) {
                *reading = std::nullopt;
            }
        },
        heatReadWait);
    // On a timeout the shared value is left alone, since the job may still write it.
    return read ? *reading : std::nullopt;
}

void HelperServer::ownerAlive(OwnerWatch::Clock::time_point now) {
    // watch_ is guarded by clients_, not state_: client threads write it and the heat thread reads
    // it.
    std::lock_guard clients(clients_);
    watch_.heard(now);
}

bool HelperServer::ownerWatching(OwnerWatch::Clock::time_point now) {
    std::lock_guard clients(clients_);
    return watch_.watching(now);
}

void HelperServer::watchHeat() {
    std::unique_lock lock(heatMutex_);
    const auto interval = std::chrono::duration<double>(options_.heatCheckSeconds);
    // The wait returns false when an interval passes and true once heatEnding_ is set, which ends
    // the loop. The first check therefore comes one interval after the start.
    while (!heatWake_.wait_for(lock, interval, [this] { return heatEnding_; })) {
        // Released during the check, which can wait on the SMC; the destructor needs this mutex to
        // set heatEnding_.
        lock.unlock();
        checkHeat(ownerWatching());
        lock.lock();
    }
}

HelperServer::~HelperServer() {
    {
        // Set under the mutex so that the change cannot fall between the thread's test and its
        // sleep, where the notification would be lost. The join then waits for a check in
        // progress, which still uses the members.
        std::lock_guard lock(heatMutex_);
        heatEnding_ = true;
    }
    heatWake_.notify_all();
    if (heatThread_.joinable())
        heatThread_.join();
}

// Returns the number of fans held when it began, or 0 when there was nothing to do or the SMC did
// not answer. Fans in due_ alone do not count: they are on their way back to the system.
int HelperServer::reassertAfterSuspend() {
    int held = 0;
    {
        std::lock_guard state(state_);
        if (stopped_ || taken_.empty())
            return 0;
        held = int(taken_.size());
    }
    if (hardware_.stuck() || !hardware_.run([this] { smc_->reassertAfterSuspend(); }, options_.writeWait)) {
        log("resumed from suspend; the SMC is not answering, so the held fans are not written again");
        return 0;
    }
    log("resumed from suspend; " + std::to_string(held) + (held == 1 ? " fan" : " fans") + " held at " +
        (held == 1 ? "its speed" : "their speeds") + " again");
    return held;
}

void HelperServer::reassertFansAfterSuspend() {
    // Detached and endless, and it uses this, so the server has to live until the process ends.
    std::thread([this] {
        double suspended = SuspendClock::suspendedSeconds();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::duration<double>(resumeCheckInterval));
            double now = SuspendClock::suspendedSeconds();
            // Compares the growth of the suspended time since the last look, not its total. Going
            // from 40 to 100 seconds counts as 60 seconds asleep; the baseline moves each time, so
            // small differences do not add up to a false resume.
            if (now - suspended > SuspendClock::resumeThreshold)
                reassertAfterSuspend();
            suspended = now;
        }
    }).detach();
}

// Includes fans awaiting hand-back, since they may still be forced.
std::set<int> HelperServer::takenFans() {
    std::lock_guard state(state_);
    std::set<int> held = taken_;
    held.insert(due_.begin(), due_.end());
    return held;
}

HelperServer::HelperServer(uint32_t ownerUID, std::string path, std::unique_ptr<SMCConnection> smc,
                           Options options)
    : ownerUID_(ownerUID), path_(std::move(path)), smc_(std::move(smc)), options_(std::move(options)) {
    watch_.bound = std::chrono::duration<double>(options_.aliveSeconds);
    // The SMC is used directly here, without the worker or locks, because no thread of this server
    // is serving yet. Fans must be known before the checks below go through them.
    fans_ = RealFanService::discoverFans(*smc_);
    if (!smc_->readsFanModes()) {
        // No mode to read: whatever a helper before this one left held goes back to the system now.
        handBack(
            *smc_, [this](const std::string& line) { log(line); }, nullptr);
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
    // The prefix is added just for a custom log, because toStandardError puts the same one in
    // front itself.
    if (options_.log) {
        options_.log("norlo-helper: " + message);
        return;
    }
    toStandardError(message);
}

std::string HelperServer::detail(const std::exception& failure) {
    // An exception of another type gets a fixed text, so its own message does not reach the client
    // or the log.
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

// Answers one command, called from each client's own thread. Hello, build, ping and alive return
// before any lock is taken; set and auto wait up to writeWait for their turn and up to writeWait
// again for the worker.
HelperReply HelperServer::perform(const HelperCommand& command) {
    // Questions the SMC plays no part in are answered whatever it does.
    if (auto hello = std::get_if<HelperCommand::Hello>(&command.kind)) {
        if (hello->version == HelperProtocol::version)
            return HelperReply::ok(std::to_string(HelperProtocol::version));
        return HelperReply::err("version " + std::to_string(HelperProtocol::version));
    }
    if (std::holds_alternative<HelperCommand::Build>(command.kind)) {
        // Computed at each request from the file now at executablePath. The running image is the
        // fallback, and "unknown" is still an ok reply.
        auto fingerprint = HelperProtocol::fingerprint(options_.executablePath);
        if (!fingerprint)
            fingerprint = HelperProtocol::fingerprint("/proc/self/exe");
        return HelperReply::ok(fingerprint.value_or("unknown"));
    }
    if (std::holds_alternative<HelperCommand::Ping>(command.kind) ||
        std::holds_alternative<HelperCommand::Alive>(command.kind))
        return HelperReply::ok();

    auto findFan = [&](int64_t index) -> const FanInfo* {
        for (const auto& fan : fans_)
            if (fan.index == index)
                return &fan;
        return nullptr;
    };
    auto noFan = [](int64_t index) { return HelperReply::err("no fan " + std::to_string(index)); };
    // One command at the worker at a time; one still waiting for it holds the SMC at most a write wait.
    std::unique_lock commands(commands_, std::defer_lock);
    if (!commands.try_lock_for(options_.writeWait))
        return HelperReply::err(notAnswering);
    {
        std::lock_guard state(state_);
        if (stopped_)
            return HelperReply::err("stopping");
    }
    if (hardware_.stuck())
        return HelperReply::err(notAnswering);
    // Starts as "not answering" and is shared with the job, which may finish after this call has
    // returned.
    auto reply = std::make_shared<HelperReply>(HelperReply::err(notAnswering));
    int fanIndex = -1;
    std::function<void()> job;
    if (auto set = std::get_if<HelperCommand::Set>(&command.kind)) {
        const FanInfo* fan = findFan(set->fan);
        if (!fan)
            return noFan(set->fan);
        fanIndex = fan->index;
        // Brings the speed into the fan's own range, narrower or wider than the protocol's. For a
        // fan of 1200 to 5900 rpm, a request for 800 writes 1200, and the reply reports 1200
        // rather than what was asked.
        double clamped = std::min(fan->maxRPM, std::max(fan->minRPM, set->rpm));
        job = [this, reply, index = fan->index, clamped] {
            {
                // Taken from the first write on: a failed target can still leave the mode forced.
                std::lock_guard state(state_);
                // Tested again inside the job, because a stop may have begun after the check
                // above.
                if (stopped_) {
                    *reply = HelperReply::err("stopping");
                    return;
                }
                taken_.insert(index);
                // A new speed replaces a pending hand-back; left in due_, the fan would be
                // returned to the system at the next heat check.
                due_.erase(index);
            }
            try {
                RealFanService::writeTarget(index, clamped, *smc_);
                *reply = HelperReply::ok(std::to_string(int64_t(std::trunc(clamped))));
            } catch (const std::exception& e) {
                *reply = HelperReply::err(detail(e));
            }
        };
    } else {
        const auto& fanAuto = std::get<HelperCommand::Auto>(command.kind);
        const FanInfo* fan = findFan(fanAuto.fan);
        if (!fan)
            return noFan(fanAuto.fan);
        fanIndex = fan->index;
        job = [this, reply, index = fan->index] {
            try {
                // The fan is struck off after the write succeeds. If it throws, the erasing is
                // skipped and the fan stays watched, to be handed back on a stop.
                RealFanService::writeAuto(index, *smc_);
                {
                    std::lock_guard state(state_);
                    taken_.erase(index);
                    due_.erase(index);
                }
                RealFanService::releaseWake(index, fans_, *smc_);
                *reply = HelperReply::ok();
            } catch (const std::exception& e) {
                *reply = HelperReply::err(detail(e));
            }
        };
    }
    if (hardware_.run(std::move(job), options_.writeWait))
        return *reply;
    // Refused: and so that a late write never lands unwatched, the fan goes back to the system once the
    // SMC answers again.
    {
        // Applies to a late auto as well as a late set: the fan moves to due_, where checkHeat
        // retries it even while the application is watching.
        std::lock_guard state(state_);
        taken_.erase(fanIndex);
        due_.insert(fanIndex);
    }
    log("the SMC did not answer a write to fan " + std::to_string(fanIndex) +
        " in time; it goes back to the system once the SMC answers");
    return HelperReply::err(notAnswering);
}

// Returns the listening descriptor, or -1 after logging the reason. Removing the old path comes
// first because binding to an existing one fails.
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
        // The message is built before the clean-up calls below, which could overwrite errno.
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
    // Signals must be blocked for sigwait to collect them. A thread started earlier with them
    // unblocked could receive one and end the process by default action, with no hand-back.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // every thread started from here inherits it
    std::thread([this, stopSignals] {
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        // _exit skips destructors and exit handlers, as client and heat threads may still be using
        // the server.
        stop(std::string("stopping on ") + sigabbrev_np(signal));
        ::_exit(0);
    }).detach();
}

void HelperServer::run() {
    // A client that closes early would otherwise end the whole daemon on the next send; now the
    // send just fails.
    std::signal(SIGPIPE, SIG_IGN);
    // A timeout here is not fatal: the listener is opened even if the SMC does not answer.
    hardware_.run(
        [this] {
            try {
                RealFanService::releaseWake(std::nullopt, fans_, *smc_);
            } catch (const std::exception& e) {
                log("could not release the wake switch: " + detail(e));
            }
        },
        options_.writeWait);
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
        // Only the owner's application says it is alive; root's connections are the installer's questions.
        const bool owner = uid == int64_t(ownerUID_);
        {
            // Counted here, before the client's thread starts, so a burst of connections cannot
            // pass the limit. The lock is dropped before the refusal is sent, so client threads
            // need not wait for it.
            std::unique_lock clients(clients_);
            if (clientCount_ >= maxClients) {
                clients.unlock();
                log("refused a connection: " + std::to_string(maxClients) + " already open");
                sendLine(fd, "err busy");
                UnixSocket::close(fd);
                continue;
            }
            ++clientCount_;
        }
        timeval tv{};
        tv.tv_sec = time_t(options_.idleTimeoutSeconds);
        // Splits the seconds: 2.5 gives 2 seconds and 500000 microseconds. When the time runs out,
        // recv fails and serve() ends the connection.
        tv.tv_usec = suseconds_t((options_.idleTimeoutSeconds - double(tv.tv_sec)) * 1e6);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::thread([this, fd, owner]() mutable {
            serve(fd, owner);
            // The descriptor is closed before the slot is given back, so a newcomer is admitted
            // after the old connection is gone.
            UnixSocket::close(fd);
            std::lock_guard clients(clients_);
            --clientCount_;
        }).detach();
    }
}

void HelperServer::serve(int fd, bool owner) {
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
        // One read may complete several lines, and each is answered in order. Bytes after the last
        // line feed wait for the next read, or are dropped if the connection ends.
        while ((lf = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            // This is the tail of a line already refused, so it gets no second answer; normal
            // service resumes with the next line.
            if (discarding) {
                discarding = false;
                continue;
            }
            if (line.empty())
                continue;
            auto command = HelperProtocol::parse(line);
            if (owner && command && std::holds_alternative<HelperCommand::Alive>(command->kind))
                ownerAlive();
            sendLine(fd, command ? HelperProtocol::encode(perform(*command)) : "err bad command");
        }
        // Looks at an unfinished line. Clearing it from here until its line feed arrives keeps
        // memory bounded, however much a client sends without one.
        if (!discarding && pending.size() > maxLineBytes) {
            sendLine(fd, "err bad command");
            discarding = true;
        }
        if (discarding)
            pending.clear();
    }
}

} // namespace norlo
