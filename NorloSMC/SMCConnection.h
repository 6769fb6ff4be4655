#pragma once
// One connection to the System Management Controller, turned into typed key operations.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NorloSMC/FanKeyWriting.h"
#include "NorloSMC/SmcTransport.h"

namespace norlo {

class SMCConnection : public FanKeyWriting {
public:
    struct KeyInfo {
        int dataSize = 0;
        std::string dataType; // four characters, trailing blank kept ("ui8 ")
        bool operator==(const KeyInfo&) const = default;
    };
    using Reading = SMCReading;
    using SMCParamStruct = norlo::SMCParamStruct;

    // The SMC's key count; a connection whose count does not read is no SMC.
    static constexpr const char* keyCountKey = "#KEY";
    static constexpr int maxKeyCount = 8191;
    static constexpr const char* classNames[] = {"AppleSMC", "AppleSMCKeysEndpoint"};
    // A connection the device dropped (it restarted, or stopped answering) is opened again: at once on
    // the next call, then no more often than this back-off, which doubles up to its ceiling. A device
    // that restarted has forgotten what it was told, so once it is open again every key written on this
    // connection that lost its value gets the last one again, in the order of those last writes: a fan held
    // at a speed stays held, and one handed back stays with the system.
    static constexpr std::chrono::milliseconds firstReopenDelay{500};
    static constexpr std::chrono::milliseconds maxReopenDelay{30000};
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // Opens the SMC over a transport: absent when no class name gives a connection or "#KEY" does not read.
    static std::unique_ptr<SMCConnection> open(std::unique_ptr<SmcTransport> transport);
    // The same with the clock that paces reopening given (tests).
    static std::unique_ptr<SMCConnection> open(std::unique_ptr<SmcTransport> transport, Now now);
    // Over this machine's transport (makeDefaultSmcTransport).
    static std::unique_ptr<SMCConnection> open();
    ~SMCConnection() override;
    SMCConnection(const SMCConnection&) = delete;
    SMCConnection& operator=(const SMCConnection&) = delete;

    // A key's type and raw bytes; absent on any failure.
    std::optional<Reading> read(const std::string& key) override;
    // Both throw FanControlError.
    void write(const std::string& key, const std::vector<uint8_t>& bytes) override;
    void write(const std::string& key, float value) override;
    // Every key the SMC lists, in its own index order.
    std::vector<std::string> allKeys();
    // Why the hardware takes no fan speeds at all (SmcTransport::fanControlUnavailable).
    std::optional<std::string> fanControlUnavailable();
    // The hardware's own name of a temperature key it knows by name (SmcTransport::sensorName).
    std::optional<std::string> sensorName(const std::string& key);
    // Why a fan must be left to the system (SmcTransport::fanLeftToSystem).
    std::optional<std::string> fanLeftToSystem(int fanIndex);
    // After a suspend: writes each remembered key's last bytes again where the device no longer holds
    // them, so fans held before the suspend are held again.
    void reassertAfterSuspend();
    // Whether a fan's mode key reads what the hardware holds (SmcTransport::readsFanModes).
    bool readsFanModes();
    // True while the device is gone and opening it again has not yet worked.
    bool isLost();

    // The first four UTF-8 bytes of a key, first byte highest.
    static uint32_t fourCC(std::string_view key);
    // A code's four bytes, highest first, as ASCII; empty when they are not ASCII.
    static std::string fourCCString(uint32_t code);

private:
    struct CallFailure {
        std::optional<int32_t> ioKit; // set: the call itself failed; else the SMC's result byte
        uint8_t smcResult = 0;
    };
    SMCConnection(std::unique_ptr<SmcTransport> transport, uint32_t connection, Now now);
    // The first class name that gives a connection whose key count reads, or 0.
    static uint32_t openFirst(SmcTransport& transport);
    // Opens the device again when it was lost and the back-off allows; true when the connection works.
    bool reopenIfDue();
    // Writes each remembered key's last bytes again, where the device no longer holds them, on a
    // connection just opened; stops at the first call that finds the device gone again (the next opening
    // starts over).
    void replayWrites();
    std::optional<CallFailure> call(const SMCParamStruct& input, SMCParamStruct& output);
    std::optional<KeyInfo> keyInfo(uint32_t code);
    std::optional<Reading> readLocked(const std::string& key);

    std::unique_ptr<SmcTransport> transport_;
    uint32_t connection_ = 0;
    Now now_;
    bool lost_ = false;
    std::chrono::steady_clock::time_point nextReopen_{};
    std::chrono::milliseconds reopenDelay_ = firstReopenDelay;
    // Calls on one connection must not overlap: the poll thread reads while a root process writes.
    std::mutex mutex_;
    std::map<uint32_t, KeyInfo> keyInfoCache_;
    // Every key written, with its last bytes, the most recently written last.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> written_;
    bool replaying_ = false;
};

} // namespace norlo
