#pragma once
// Where the kernel's sysfs is looked for: "/" on a machine, a folder holding a fake "sys" tree in tests
// (NORLO_SYSFS_ROOT).

#include <string>

namespace norlo {

struct SysfsRoot {
    static constexpr const char* variable = "NORLO_SYSFS_ROOT";
    // The folder that stands for "/": NORLO_SYSFS_ROOT when set and not empty, else "".
    static std::string current();
    // An absolute path ("/sys/…") under the current root.
    static std::string under(const std::string& absolute);
};

} // namespace norlo
