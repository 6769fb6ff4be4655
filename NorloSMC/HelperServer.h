#pragma once
// The helper daemon: runs as root, listens on a socket only its owner and root may open, and carries out
// the owner's fan commands on the SMC, one command at a time.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NorloSMC/FanService.h"
#include "NorloSMC/HelperProtocol.h"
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
    // The safety net: while the helper holds a fan and its owner's application is not connected, it looks
    // at the CPU temperature this often (seconds), and hands every fan back at the safety cutoff. A
    // temperature that cannot be read for this many looks in a row counts as too hot: nothing watches.
    static constexpr double heatCheckInterval = 3;
    static constexpr int blindChecksLimit = 4;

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
    };

    // The daemon role of the process: opens this machine's SMC and serves the owner on path. Returns only
    // with the exit status of a failure: 1 when the SMC is unreachable or the socket cannot be set up.
    static int runDaemon(uint32_t ownerUID, const std::string& executablePath,
                         const std::string& path = socketPath);
    // The hand-back role, which the service manager runs after the daemon ended however it ended (and the
    // installer before a new daemon starts): every fan found held at a fixed speed goes back to the
    // system, and the wake switch is released. Safe at any time and idempotent. Exit status 0, or 1 when
    // the SMC is unreachable or a fan could not be handed back.
    static int runHandBack();
    static int handBack(SMCConnection& smc, const std::function<void(const std::string& line)>& log);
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

    // One command under the hardware lock, as a connection would have it carried out.
    HelperReply perform(const HelperCommand& command);
    // Hands every fan a "set" took back to the firmware and carries out no command after it, so that a
    // helper that stops never leaves a fan held at a fixed speed with nobody watching. Idempotent.
    void stop(const std::string& why);
    // One look of the safety net, as its thread takes one every few seconds: with a fan held and the
    // owner's application not connected, the CPU temperature at the safety cutoff (or unreadable too long)
    // hands every fan back. While the application is connected its own safety revert rules.
    void checkHeat(bool ownerConnected);
    // The fans the helper holds, by index: those a "set" took, and those found held when it started (a
    // helper killed before has left them so, and they are nobody else's to hand back).
    std::set<int> takenFans();
    // The reason text of a failed key write.
    static std::string detail(const std::exception& failure);
    const std::vector<FanInfo>& fans() const { return fans_; }

    ~HelperServer();

private:
    HelperServer(uint32_t ownerUID, std::string path, std::unique_ptr<SMCConnection> smc, Options options);
    int makeListener();
    void serve(int fd);
    void log(const std::string& message) const;
    // Under hardware_: every held fan back to the system; the number handed back.
    int handBackTaken();
    void watchHeat();

    const uint32_t ownerUID_;
    const std::string path_;
    std::unique_ptr<SMCConnection> smc_;
    std::vector<FanInfo> fans_;
    Options options_;
    std::mutex clients_; // guards clientCount_ and ownerConnections_ only
    int clientCount_ = 0;
    int ownerConnections_ = 0;
    std::mutex hardware_;  // held for the whole of every command
    std::set<int> taken_;  // under hardware_
    bool stopped_ = false; // under hardware_
    int blindChecks_ = 0;  // the safety net's thread only
    // The safety net's thread, woken early only to end.
    std::mutex heatMutex_;
    std::condition_variable heatWake_;
    bool heatEnding_ = false;
    std::thread heatThread_;
};

} // namespace norlo
