#pragma once
// One of the kernel's SMC drivers as it lays its files out in sysfs. Four layouts are known:
//   applesmc up to kernel 7.2: every file on the platform device applesmc.768, fanN_output and fanN_manual;
//   applesmc from kernel 7.3: the fan and temperature files in its hwmon class device (name "applesmc"),
//     fanN_target and pwmN_enable, which takes the hwmon values: 1 manual, 2 automatic, nothing else;
//   applesmc of the T2 Macs' kernels: the ≤ 7.2 files on the ACPI device APP0001, fanN_manual switching
//     F{i}Md;
//   macsmc_hwmon on Apple silicon: a hwmon class device, fanN_target alone, forced or handed back by the
//     value written, and only while the module's fan_control parameter is on.

#include <optional>
#include <string>
#include <vector>

namespace norlo {

struct SysfsSmcDevice {
    enum class Layout { applesmcPlatform, applesmcHwmon, applesmcAcpi, macsmcHwmon };

    static constexpr const char* applesmcFolder = "/sys/devices/platform/applesmc.768";
    static constexpr const char* applesmcName = "applesmc";
    static constexpr const char* hwmonClassFolder = "/sys/class/hwmon";
    static constexpr const char* acpiDriverFolder = "/sys/bus/acpi/drivers/applesmc";
    static constexpr const char* acpiDevicePrefix = "APP0001";
    static constexpr const char* macsmcName = "macsmc_hwmon";
    // The Apple-silicon driver's switch for manual fan speeds ("Y" or "N"), off by default.
    static constexpr const char* fanControlParameter = "/sys/module/macsmc_hwmon/parameters/fan_control";

    Layout layout = Layout::applesmcPlatform;
    std::string folder;         // where the fanN_* and tempN_* files are
    std::string fanControlPath; // macsmc_hwmon's fan-control switch; empty for applesmc

    // The driver present under root (the machine's own sysfs when root is "" or "/"): the first device of
    // candidates() that has a fan, else the first one found (a driver that lists no fans). Absent when no
    // SMC driver is there.
    static std::optional<SysfsSmcDevice> find(const std::string& root);
    // Every SMC driver's device under root, in the order tried: applesmc's hwmon class device, its platform
    // device, its ACPI device, then macsmc_hwmon.
    static std::vector<SysfsSmcDevice> candidates(const std::string& root);

    bool isMacsmc() const { return layout == Layout::macsmcHwmon; }
    // "applesmc" or "macsmc_hwmon".
    std::string driverName() const;
    // The layout in words, for the log and the user ("applesmc, kernel 7.3 or later").
    std::string layoutName() const;
    // A fan's file: quantity is "input", "min", "max", "label", ...
    static std::string fanFile(int number, const char* quantity);
    // The file that switches fan N between the firmware and a held speed; empty where the driver has none
    // (macsmc_hwmon forces a fan by its target).
    std::string manualFile(int number) const;
    // What the manual file takes to force a fan ("1") or hand it back ("0", or "2" on applesmc's hwmon
    // device, which refuses 0).
    std::string manualValue(bool forced) const;
    // Whether a value the manual file shows means the fan is held. applesmc's hwmon device shows 1 (manual)
    // or 2 (automatic); a value it never shows counts as held, so that a hand-back is still written.
    bool showsForced(long long value) const;
    // The file a fan's target speed is written to.
    std::string targetFile(int number) const;
    // Whether the device folder has fan 1.
    bool hasFans() const;
};

// "/" + absolute under a root folder that stands for "/" (empty or "/" for the machine itself).
std::string rootedPath(const std::string& root, const char* absolute);

} // namespace norlo
