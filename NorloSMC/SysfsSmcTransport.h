#pragma once
// The SMC transport over the kernel's SMC drivers: applesmc on Intel Macs and the SMC hwmon driver of
// Apple silicon. Their sysfs files are turned into the keys the fan service and the helper use:
// "#KEY", "FNum", "F{i}Ac", "Mn", "Mx", "Md", "Tg" (fan i is the driver's fan i + 1) and one temperature
// key per labelled sensor. Reads need only the files any user may read; writes go to fan{i+1}_manual and
// fan{i+1}_output (applesmc) or fan{i+1}_target (Apple silicon) and need root, so only the helper makes
// them. Every other key, "Ftst" included, is unknown here, as on an SMC without it.
//
// A file that is missing or unreadable, a value that is not a number, or a write the kernel refuses fails
// that one call, and the file and errno go to the log (once, until the file reads again).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NorloSMC/SmcTransport.h"

namespace norlo {

// One of the kernel's SMC drivers, as found in sysfs.
struct SysfsSmcDevice {
    enum class Driver { applesmc, appleSiliconHwmon };

    static constexpr const char* applesmcFolder = "/sys/devices/platform/applesmc.768";
    static constexpr const char* applesmcName = "applesmc";
    static constexpr const char* hwmonClassFolder = "/sys/class/hwmon";
    static constexpr const char* appleSiliconName = "macsmc_hwmon";
    // The Apple-silicon driver's switch for manual fan speeds ("Y" or "N"), off by default.
    static constexpr const char* fanControlParameter = "/sys/module/macsmc_hwmon/parameters/fan_control";

    Driver driver = Driver::applesmc;
    std::string folder;         // where the fanN_* and tempN_* files are
    std::string fanControlPath; // the Apple-silicon driver's fan-control switch; empty for applesmc

    // The driver present under root (the machine's own sysfs when root is "" or "/"): applesmc first,
    // then the first hwmon entry of the Apple-silicon driver. Absent when neither is there.
    static std::optional<SysfsSmcDevice> find(const std::string& root);
};

class SysfsSmcTransport : public SmcTransport {
public:
    // Highest driver fan number looked for; the fan service examines at most 8 fans anyway.
    static constexpr int maxFanNumber = 16;
    // Highest driver temperature number looked for.
    static constexpr int maxTemperatureNumber = 512;
    // Longest file read; every file this reads holds one short line.
    static constexpr size_t maxFileBytes = 256;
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

    // The IOKit code a refused file operation is reported as.
    static int32_t ioKitCode(int error);

private:
    enum class Source { keyCount, fanCount, fanActual, fanMin, fanMax, fanMode, fanTarget, temperature };
    struct Key {
        std::string name;
        std::string type; // "ui32", "ui8 " or "flt "
        Source source = Source::keyCount;
        int number = 0; // the driver's fan or temperature number
    };

    void scan();
    std::string path(const std::string& file) const { return device_.folder + "/" + file; }
    std::string fanFile(int number, const char* quantity) const;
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
    // The Apple-silicon driver has no mode file: a fan is forced by writing its target and handed back
    // by writing 0, so the mode this connection last set is what "Md" reads.
    std::map<int, bool> forced_;
    // The failure last logged for each file, so that a file failing on every poll is logged once.
    std::map<std::string, std::string> logged_;
};

} // namespace norlo
