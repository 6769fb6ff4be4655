#pragma once
// An SMC in software: a table of typed keys answering parameter blocks, with a call log, injectable
// failures, the fan wake behaviour and simple fan and thermal physics. Unit tests use it in process;
// the norlo-smc-emu device serves one over a socket.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NorloSMC/FanKeyWriting.h"
#include "NorloSMC/SmcTransport.h"

namespace norlo {

class EmulatedSmc {
public:
    struct Key {
        std::string name; // four characters
        std::string type; // four characters, trailing blank kept
        std::vector<uint8_t> bytes;
        bool live = false; // a temperature that follows the thermal model
        bool operator==(const Key&) const = default;
    };
    // One call that reached the SMC (after the selector check): the command, the key of the input block
    // (for command 8 the key found at the index, if any), the index and the bytes written.
    struct Call {
        uint8_t command = 0;
        std::string key;
        uint32_t index = 0;
        std::vector<uint8_t> bytes;
        bool operator==(const Call&) const = default;
    };
    // What an injected failure returns: an IOKit code for the call, or else this SMC result byte.
    struct Failure {
        std::optional<int32_t> ioKit;
        uint8_t smcResult = 0;
        int times = -1; // how many calls fail; -1 for every one
    };
    // A key table, and whether the machine's fans stand still until woken.
    struct Profile {
        std::vector<Key> keys;
        bool parked = false;
    };
    struct ProfileError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    static constexpr uint8_t unknownKeyResult = 0x84;
    static constexpr uint8_t badSizeResult = 0x85;
    static constexpr uint8_t indexOutOfRangeResult = 0x86;
    static constexpr uint8_t wakingResult = 130;
    static constexpr double slewRPMPerSecond = 1000;
    static constexpr double thermalTimeConstant = 20; // seconds
    static constexpr double defaultIdleRPM = 1200;

    EmulatedSmc() : EmulatedSmc(Profile{}) {}
    explicit EmulatedSmc(Profile profile);

    // Built-in profiles: "laptop2" (the default, two fans), "mini1", "many10", "gap2", "nolimits",
    // "noTCMz", "parked", "nofans", "broken" ("#KEY" missing). Throws ProfileError for another name.
    static Profile profile(std::string_view name);
    static std::vector<std::string> profileNames();
    static constexpr const char* defaultProfile = "laptop2";
    // A profile file: "KEY TYPE VALUE" lines with an optional fourth word "live"; the value "count" of
    // "#KEY" is the number of keys; a line "parked" parks the fans; blank lines and lines beginning "# "
    // are comments. Throws ProfileError naming the line.
    static Profile parseProfile(std::string_view text);
    // A value written in a key's type ("flt ", "fpe2", "sp78", "ui8 ", "ui16", "ui32", "flag"), or
    // "0x" and hex bytes for any type; absent when it does not fit.
    static std::optional<std::vector<uint8_t>> encode(std::string_view type, std::string_view text);
    static std::optional<std::vector<uint8_t>> encode(std::string_view type, double value);
    // Answers one parameter block. Writes from a caller that is not root are refused as IOKit does.
    int32_t handle(uint32_t selector, const SMCParamStruct& input, SMCParamStruct& output, bool callerIsRoot);

    // Class names under which this SMC can be found (both by default).
    void setClassNames(std::vector<std::string> names);
    bool offers(std::string_view className) const;

    void failOn(const std::string& key, uint8_t command, Failure failure);
    void clearFailures();
    std::vector<Call> calls() const;
    void clearCalls();
    // The log is on by default; a long-running device turns it off so that it does not grow forever.
    void setCallLogging(bool on);

    std::optional<SMCReading> key(std::string_view name) const;
    std::optional<double> value(std::string_view name) const;
    // Sets a key from outside; a live temperature set this way stays where it was put. Returns false
    // when the key is unknown or the value does not fit its type.
    bool setValue(std::string_view name, double value);
    bool setText(std::string_view name, std::string_view text);
    void setKey(Key key);
    void removeKey(std::string_view name);

    // Physics: how busy the machine is (0…1), and the time a woken fan needs before it may be forced.
    void setLoad(double load);
    void setWakeDelay(double seconds);
    // Moves the fans toward their targets and the temperatures toward equilibrium.
    void advance(double seconds);

private:
    Key* find(std::string_view name);
    const Key* find(std::string_view name) const;
    std::optional<double> valueLocked(std::string_view name) const;
    bool setValueLocked(std::string_view name, double value);
    uint8_t write(const std::string& name, const std::vector<uint8_t>& bytes);
    int fanCount() const;
    double dieTemperature() const;

    mutable std::mutex mutex_;
    std::vector<Key> keys_;
    std::vector<std::string> classNames_{"AppleSMC", "AppleSMCKeysEndpoint"};
    std::map<std::pair<std::string, uint8_t>, Failure> failures_;
    std::vector<Call> calls_;
    bool logCalls_ = true;
    bool parked_ = false;
    double load_ = 0.3;
    double wakeDelay_ = 0;
    double now_ = 0;
    std::optional<double> wokenAt_; // when Ftst last went to 1
    double die_ = 0;
    std::map<std::string, double> liveOffsets_;
};

// An in-process transport to an EmulatedSmc, for unit tests. The caller counts as root unless told.
class EmulatedSmcTransport : public SmcTransport {
public:
    explicit EmulatedSmcTransport(std::shared_ptr<EmulatedSmc> smc, bool callerIsRoot = true)
        : smc_(std::move(smc)), callerIsRoot_(callerIsRoot) {}

    uint32_t matchingService(std::string_view className) override;
    int32_t openService(uint32_t service, uint32_t type, uint32_t& connection) override;
    void releaseObject(uint32_t object) override;
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const SMCParamStruct& input,
                             SMCParamStruct& output) override;
    void closeService(uint32_t connection) override;

    // Which class names were asked for, and whether the connection is open.
    const std::vector<std::string>& lookups() const { return lookups_; }
    bool isOpen() const { return open_; }

private:
    std::shared_ptr<EmulatedSmc> smc_;
    bool callerIsRoot_;
    std::vector<std::string> lookups_;
    bool open_ = false;
};

} // namespace norlo
