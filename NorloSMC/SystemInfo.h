#pragma once
// What the system says about the machine, in place of the Mac's sysctl names. The files are parameters so
// that tests can hand in their own.

#include <optional>
#include <string>

#include "NorloSMC/SysfsRoot.h"

namespace norlo {

struct SystemInfoPaths {
    std::string cpuinfo = "/proc/cpuinfo";
    std::string dmiProductName = SysfsRoot::under("/sys/class/dmi/id/product_name");
    std::string deviceTreeModel = "/proc/device-tree/model";
};

struct SystemInfo {
    // "hw.physicalcpu": distinct (physical id, core id) pairs, else the online CPU count (at least 1).
    static int physicalCPUCount(const SystemInfoPaths& paths = {});
    // "hw.model": the DMI product name, else the device-tree model; trailing NULs and blanks trimmed,
    // invalid UTF-8 replaced; none when neither gives any text.
    static std::optional<std::string> model(const SystemInfoPaths& paths = {});
    // "machdep.cpu.brand_string": the first "model name" of the CPU list; none without one.
    static std::optional<std::string> cpuBrand(const SystemInfoPaths& paths = {});
};

} // namespace norlo
