#pragma once
// The helper daemon: runs as root, listens on a socket only its owner and root may open, and carries out
// the owner's fan commands on the SMC, one command at a time. The SMC is only ever touched on one
// worker thread, waited for within a bound: a driver call that never returns costs that thread alone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NorloSMC/BoundedWorker.h"
#include "NorloSMC/FanService.h"
#include "NorloSMC/HelperProtocol.h"
#include "NorloSMC/OwnerWatch.h"
#include "NorloSMC/SMCConnection.h"

namespace norlo {

class HelperServer {
public:
    static constexpr const char* socketPath = "/var/run/norlo-helper.sock";
    static constexpr int maxClients = 8;
    static constexpr int backlog = 4;
    static constexpr double idleTimeout = 300; // seconds without a request that close a connection
    // Longest request line kept while waiting for its line feed; a longer one is refused whole.
    static constexpr size_t maxLineBytes = 256;
    static constexpr size_t maxDetailCharacters = 56;
    // How often the daemon looks whether the machine was suspended, in seconds.
    static constexpr double resumeCheckInterval = 2.0;
    // The safety net: while the helper holds a fan and its owner's application is not watching, it looks
    // at the CPU temperature this often (seconds), and hands every fan back at the safety cutoff. A
    // temperature that cannot be read for this many looks in a row counts as too hot: nothing watches.
    // Each look also tries again the hand-backs that have not landed yet.
    static constexpr double heatCheckInterval = 3;
    static constexpr int blindChecksLimit = 4;
    // The owner's application watches while it has said "alive" within this many seconds; it says so
    // about once a second while its model runs.
    static constexpr double aliveBound = 5;
    // How long a command, or a look of the safety net, waits for the SMC: a write that takes longer
    // counts as refused.
    static constexpr std::chrono::milliseconds writeWait{400};
    // How long a look of the safety net waits for the temperature: a read that takes longer counts as
    // unreadable, so that a driver stuck in a read cannot stop the net's schedule.
    static constexpr std::chrono::milliseconds heatReadWait{2000};
    // How long a stop waits for its hand-back, so that the process ends well within the service
    // manager's patience and its hand-back after the stop runs.
    static constexpr std::chrono::milliseconds stopWait{1500};
    // How long the hand-back role waits for the SMC before it gives up, well within the service
    // manager's patience for a stop.
    static constexpr std::chrono::milliseconds handBackRoleWait{5000};
    // The refusal of a command while the SMC does not answer.
    static constexpr const char* notAnswering = "the SMC is not answering";

    struct Options {
        double idleTimeoutSeconds = idleTimeout;
        // The file whose fingerprint answers "build": the path the process was started by.
        std::string executablePath;
        // Where "norlo-helper: " lines go; standard error when not set.
        std::function<void(const std::string& line)> log;
        // The CPU temperature the application's own safety revert watches (°C, absent when it cannot be
        // read). Without it the safety net cannot see the heat, which it treats as too hot.
        std::function<std::optional<double>()> cpuTemperature;
        double heatCheckSeconds = heatCheckInterval;
        double aliveSeconds = aliveBound;
        std::chrono::milliseconds writeWait = HelperServer::writeWait;
    };

    // The daemon role of the process: opens this machine's SMC and serves the owner on path. Returns only
    // with the exit status of a failure: 1 when the SMC is unreachable or the socket cannot be set up.
    static int runDaemon(uint32_t ownerUID, const std::string& executablePath,
                         const std::string& path = socketPath);
    // The hand-back role, which the service manager runs after the daemon ended however it ended (and the
    // installer before a new daemon starts): every fan found held at a fixed speed goes back to the
    // system, and the wake switch is released. Safe at any time and idempotent. Exit status 0 when every
    // fan found forced is with the system now; 1 when the SMC is unreachable, or a fan may still be
    // forced (its mode or its hand-back failed), each such fan named in the log.
    static int runHandBack();
    // The hand-back on smc, waited for at most wait: a hand-back the SMC does not answer in time is
    // said, with the fan it was writing, and fails.
    static int handBackWithin(const std::shared_ptr<SMCConnection>& smc,
                              const std::function<void(const std::string& line)>& log,
                              std::chrono::milliseconds wait);
    // current, when given, holds the index of the fan being written (-1 between fans).
    static int handBack(SMCConnection& smc, const std::function<void(const std::string& line)>& log,
                        std::atomic<int>* current = nullptr);
    // The application's control temperature, read over a connection of the helper's own: the safety net
    // watches exactly what the application's safety revert watches. Absent when no SMC answers.
    static std::function<std::optional<double>()> applicationCpuTemperature();
    // Whether a peer of this user id may use the helper: its owner and root, no one else (a peer whose id
    // could not be learnt is -1).
    static bool mayConnect(int64_t peerUID, uint32_t ownerUID);

    // Absent when the SMC cannot be opened (smc is null).
    static std::unique_ptr<HelperServer> make(uint32_t ownerUID, std::string path,
                                              std::unique_ptr<SMCConnection> smc, Options options);
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    // Serves for the rest of the process's life. Returns only when the socket cannot be set up (logged),
    // so that the caller can end the process and the service manager start it again.
    void run();

    // From now on a stop request (SIGTERM from the service manager, SIGINT, SIGHUP) ends the process with
    // status 0 after `stop`: removing or stopping the helper must never leave a fan held at a speed that
    // nothing will ever change again. Call before `run`, on the main thread.
    void handBackFansOnStop();

    // From now on a resume from suspend puts the fans a "set" holds back at their speeds within
    // resumeCheckInterval: neither kernel driver restores them. Call before `run`.
    void reassertFansAfterSuspend();
    // Writes again, under the hardware lock, whatever the SMC lost of what this daemon wrote: the held fans
    // forced at their targets. Returns how many fans were held.
    int reassertAfterSuspend();

    // One command, as a connection would have it carried out. Commands that touch the SMC run one at a
    // time on the worker and are answered notAnswering when it does not answer within the write wait.
    HelperReply perform(const HelperCommand& command);
    // The owner's application said "alive" (now, by the steady clock).
    void ownerAlive(OwnerWatch::Clock::time_point now = OwnerWatch::Clock::now());
    bool ownerWatching(OwnerWatch::Clock::time_point now = OwnerWatch::Clock::now());
    // Hands every fan a "set" took back to the firmware and carries out no command after it, so that a
    // helper that stops never leaves a fan held at a fixed speed with nobody watching. Waits at most
    // stopWait; the log counts the fans handed back and names those that were not. Idempotent.
    void stop(const std::string& why);
    // One look of the safety net, as its thread takes one every few seconds: hand-backs that did not land
    // are tried again; with a fan held and the owner's application not watching, the CPU temperature at
    // the safety cutoff (or unreadable too long) hands every fan back. While the application watches its
    // own safety revert rules.
    void checkHeat(bool ownerWatching);
    // The fans the helper holds, by index: those a "set" took, those found held when it started (a
    // helper killed before has left them so, and they are nobody else's to hand back), and those whose
    // hand-back has not landed yet.
    std::set<int> takenFans();
    // The reason text of a failed key write.
    static std::string detail(const std::exception& failure);
    const std::vector<FanInfo>& fans() const { return fans_; }

    ~HelperServer();

private:
    HelperServer(uint32_t ownerUID, std::string path, std::unique_ptr<SMCConnection> smc, Options options);
    int makeListener();
    void serve(int fd, bool owner);
    void log(const std::string& message) const;
    // What one hand-back found, fan by fan.
    struct HandBackOutcome {
        std::set<int> landed;
        std::map<int, std::string> failed; // fan index -> why
        bool answered = false;             // the SMC answered within the wait
    };
    // Moves every taken fan to the hand-backs due, then tries every due one on the worker, waiting at
    // most wait. A fan counts as handed back when its write lands, or when its mode reads back as with
    // the system.
    HandBackOutcome handBackDue(bool takenToo, std::chrono::milliseconds wait);
    // "N fans handed back to the system" and the names of the tried fans that were not (which the
    // safety net tries again, or not, as triedAgain says).
    static std::string outcomeText(const HandBackOutcome& outcome, const std::set<int>& tried,
                                   bool triedAgain);
    void watchHeat();
    // The temperature the safety net watches, waited for at most heatReadWait; absent when it cannot be
    // read or the read before it has not returned.
    std::optional<double> readHeat();

    const uint32_t ownerUID_;
    const std::string path_;
    std::unique_ptr<SMCConnection> smc_;
    std::vector<FanInfo> fans_;
    Options options_;
    std::mutex clients_; // guards clientCount_ and watch_ only
    int clientCount_ = 0;
    OwnerWatch watch_;
    std::timed_mutex commands_; // one command at the worker at a time
    std::mutex state_;          // guards taken_, due_ and stopped_; never held while waiting on the worker
    std::set<int> taken_;       // forced by this helper (or found so), watched and handed back at the stop
    std::set<int> due_;         // decided to go back to the system, the hand-back not landed yet
    bool stopped_ = false;
    int blindChecks_ = 0; // the safety net's thread only
    // The safety net's thread, woken early only to end.
    std::mutex heatMutex_;
    std::condition_variable heatWake_;
    bool heatEnding_ = false;
    std::thread heatThread_;
    // The safety net's temperature reads, on a thread of their own: one that never returns holds only it.
    BoundedWorker heatReader_{"norlo-heat-read"};
    // Declared last: destroyed (joined) first, while everything its jobs use still exists.
    BoundedWorker hardware_{"norlo-helper-io"};
};

} // namespace norlo
