#pragma once
// The SMC transport over the kernel's SMC drivers (SysfsSmcDevice names their layouts). Their sysfs files
// are turned into the keys the fan service and the helper use: "#KEY", "FNum", "F{i}Ac", "Mn", "Mx", "Md",
// "Tg" (fan i is the driver's fan i + 1) and one temperature key per sensor. Reads need only the files any
// user may read; writes go to the layout's manual and target files and need root, so only the helper makes
// them. Every other key, "Ftst" included, is unknown here, as on an SMC without it.
//
// A temperature the driver labels with an SMC key is that key. One it labels with a name (macsmc_hwmon's
// "NAND Flash Temperature") gets a key of this transport's own, "T#" and two base-36 digits, which
// sensorName() turns back into the driver's name: the fan service knows the sensor by that name, so the
// made-up key never reaches a screen, a rule or the history.
//
// macsmc_hwmon has no mode file: a fan is forced by writing its target and handed back by writing 0, which
// the driver checks against the fan's range first. So a fan whose minimum reads 0 is never forced here (0
// would then stop it instead of handing it back), and "Md" reads what this connection last did, except that
// after a suspend (the machine's suspended time grew) a forced fan reads as not forced: whether the SMC kept
// the mode is unknown, so it is forced again, by handing it back and writing its target anew.
//
// A file that is missing or unreadable, a value that is not a number, or a write the kernel refuses fails
// that one call, and the file and errno go to the log (once, until the file reads again).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "NorloSMC/SmcTransport.h"
#include "NorloSMC/SysfsSmcDevice.h"

namespace norlo {

class SysfsSmcTransport : public SmcTransport {
public:
    // Highest driver fan number looked for; the fan service examines at most 8 fans anyway.
    static constexpr int maxFanNumber = 16;
    // Highest driver temperature number looked for.
    static constexpr int maxTemperatureNumber = 512;
    // Longest file read; every file this reads holds one short line.
    static constexpr size_t maxFileBytes = 256;
    // applesmc refuses a speed of 0x4000 or more (its speeds are 14-bit values).
    static constexpr int64_t applesmcSpeedLimit = 0x3FFF;
    // The SMC's answer for a key it does not have, and for a write to a key that cannot be written.
    static constexpr uint8_t unknownKeyResult = 0x84;
    static constexpr uint8_t badSizeResult = 0x85;
    static constexpr uint8_t readOnlyKeyResult = 0x86;

    // The file operations, replaceable so that tests can make the kernel refuse a write. Each returns 0
    // or an errno value. The system's never wait on a file: a read opens it non-blocking and reads only a
    // regular file (a FIFO or device in its place fails at once).
    struct Files {
        std::function<int(const std::string& path, std::string& contents)> read;
        std::function<int(const std::string& path, const std::string& contents)> write;
        // Whether the file is there, asked without opening or reading it.
        std::function<bool(const std::string& path)> exists;
        // Whether the file exists and has any write permission bit: sysfs gives an attribute without a
        // store operation none, and root would pass an access() check on it anyway.
        std::function<bool(const std::string& path)> hasWriteBits;
        // Seconds the machine has spent suspended since it booted (CLOCK_BOOTTIME less CLOCK_MONOTONIC).
        std::function<double()> suspendedSeconds;
        static Files system();
    };
    using Log = std::function<void(const std::string& line)>;

    explicit SysfsSmcTransport(SysfsSmcDevice device, Files files = Files::system(), Log log = {});

    uint32_t matchingService(std::string_view className) override;
    int32_t openService(uint32_t service, uint32_t type, uint32_t& connection) override;
    void releaseObject(uint32_t object) override;
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const SMCParamStruct& input,
                             SMCParamStruct& output) override;
    void closeService(uint32_t connection) override;

    const SysfsSmcDevice& device() const { return device_; }
    // The keys of the open connection, in index order.
    std::vector<std::string> keys() const;
    // Why fan speeds cannot be set on this driver, as a sentence for the user; absent when they can
    // (as far as can be told without root: writes still need the helper).
    std::optional<std::string> fanControlUnavailable() const override;
    std::optional<std::string> sensorName(std::string_view key) const override;
    std::optional<std::string> fanLeftToSystem(int fanIndex) const override;
    // The Apple-silicon driver has no mode file: "Md" there is what this connection wrote.
    bool readsFanModes() const override { return !device_.isMacsmc(); }

    // The IOKit code a refused file operation is reported as.
    static int32_t ioKitCode(int error);
    // Why the SMC driver under root (the machine's own for "") takes no fan speeds from anyone, root
    // included, so that installing the helper would not help; absent when it takes them, or when there is
    // no driver.
    static std::optional<std::string> driverKeepsTheFans(const std::string& root);

private:
    enum class Source { keyCount, fanCount, fanActual, fanMin, fanMax, fanMode, fanTarget, temperature };
    struct Key {
        std::string name;
        std::string type; // "ui32", "ui8 " or "flt "
        Source source = Source::keyCount;
        int number = 0;    // the driver's fan or temperature number
        std::string label; // a temperature the driver names in words: that name
    };

    void scan();
    std::string path(const std::string& file) const { return device_.folder + "/" + file; }
    static std::string fanFile(int number, const char* quantity) {
        return SysfsSmcDevice::fanFile(number, quantity);
    }
    bool fanControlOn() const;
    // macsmc_hwmon: hand back (write 0) and force (write 1) a fan through its target.
    int32_t writeMacsmcMode(const Key& key, uint8_t mode);
    // Whether a fan this connection forced may have lost its mode in a suspend since.
    bool sleptSinceForced(int number) const;
    const Key* find(uint32_t code) const;
    // A file's whole-number value; absent (logged) when it cannot be read or is not a number.
    // On failure `error` (when given) holds the file's errno, or 0 when it held no number.
    std::optional<int64_t> readNumber(const std::string& file, int* error = nullptr);
    std::optional<std::string> readText(const std::string& file, int* error = nullptr);
    int32_t readKey(const Key& key, SMCParamStruct& output);
    int32_t writeKey(const Key& key, const SMCParamStruct& input, SMCParamStruct& output);
    // Writes a file; the IOKit code of the outcome (logged when refused).
    int32_t writeFile(const std::string& file, const std::string& contents);
    void logFailure(const std::string& file, const std::string& what, int error);
    void logRecovered(const std::string& file);

    static constexpr uint32_t handle = 1;
    SysfsSmcDevice device_;
    Files files_;
    Log log_;
    bool opened_ = false;
    std::vector<Key> keys_;
    int fanCount_ = 0;
    // macsmc_hwmon: the fans this connection forced, with the target last written and the suspended time
    // then.
    struct Forced {
        int64_t target = 0;
        double suspendedAt = 0;
    };
    std::map<int, Forced> forced_;
    // macsmc_hwmon: fans whose mode was just written 1, so that the target write that follows forces them.
    std::set<int> armed_;
    // The failure last logged for each file, so that a file failing on every poll is logged once.
    std::map<std::string, std::string> logged_;
};

} // namespace norlo
