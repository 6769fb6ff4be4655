/*
 * Finds the SMC driver by probing sysfs folders under a root, then answers which file and which
 * value its layout uses. candidates() gathers the matching devices in a fixed order, and find()
 * picks from that list, preferring a device with a fan. The chosen layout then drives
 * manualFile(), manualValue(), showsForced() and targetFile(), which must agree with one another
 * for each layout. The file-naming methods return bare names, to be joined to folder, and nothing
 * is cached between calls.
 */
#include "NorloSMC/SysfsSmcDevice.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace norlo {

namespace {

// A sysfs file's one short line, trimmed; empty when it cannot be read. Never waits on the file: opened
// non-blocking and read only when it is a regular file, as every sysfs attribute is.
std::string firstLine(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st {};
    // The check is made on the open descriptor, not the path, so it holds for the very file that
    // is read next.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    char buffer[128];
    // One read of at most 128 bytes: a longer line comes back cut, and a failed or empty read
    // gives the empty string.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return {};
    std::string_view text(buffer, size_t(n));
    auto end = text.find_first_of("\n\r");
    text = text.substr(0, end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0'))
        text.remove_suffix(1);
    return std::string(text);
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// The entries of a folder that begin with a prefix, hwmon2 before hwmon10.
std::vector<std::string> entries(const std::string& folder, std::string_view prefix) {
    std::vector<std::string> names;
    // A folder that cannot be opened yields an empty list, so a driver that is not loaded just
    // adds no candidate.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string_view(entry->d_name).starts_with(prefix))
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    // readdir promises no order. With a shared prefix the shorter name has the smaller number, so
    // length decides before the text does.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

} // namespace

std::string rootedPath(const std::string& root, const char* absolute) {
    if (root.empty() || root == "/")
        return absolute;
    // Just one slash is dropped, as absolute brings its own: "/tmp/t/" and "/sys/class/hwmon" give
    // "/tmp/t/sys/class/hwmon".
    return (root.back() == '/' ? root.substr(0, root.size() - 1) : root) + absolute;
}

std::vector<SysfsSmcDevice> SysfsSmcDevice::candidates(const std::string& root) {
    std::vector<SysfsSmcDevice> found;
    const std::string hwmon = rootedPath(root, hwmonClassFolder);
    const auto hwmonEntries = entries(hwmon, "hwmon");
    for (const auto& entry : hwmonEntries)
        if (firstLine(hwmon + "/" + entry + "/name") == applesmcName)
            found.push_back({Layout::applesmcHwmon, hwmon + "/" + entry, {}});
    const std::string platform = rootedPath(root, applesmcFolder);
    if (firstLine(platform + "/name") == applesmcName)
        found.push_back({Layout::applesmcPlatform, platform, {}});
    const std::string acpi = rootedPath(root, acpiDriverFolder);
    for (const auto& entry : entries(acpi, acpiDevicePrefix)) {
        // The driver names its device "applesmc"; an ACPI device without that file is taken on the link.
        std::string name = firstLine(acpi + "/" + entry + "/name");
        if (name.empty() || name == applesmcName)
            found.push_back({Layout::applesmcAcpi, acpi + "/" + entry, {}});
    }
    // A second pass over the same entries keeps macsmc_hwmon behind the applesmc devices, even
    // when it is hwmon0; only this layout gets a fan-control path.
    for (const auto& entry : hwmonEntries)
        if (firstLine(hwmon + "/" + entry + "/name") == macsmcName)
            found.push_back(
                {Layout::macsmcHwmon, hwmon + "/" + entry, rootedPath(root, fanControlParameter)});
    return found;
}

std::optional<SysfsSmcDevice> SysfsSmcDevice::find(const std::string& root) {
    auto found = candidates(root);
    if (found.empty())
        return std::nullopt;
    for (const auto& device : found)
        if (device.hasFans())
            return device;
    return found.front();
}

std::string SysfsSmcDevice::driverName() const {
    return isMacsmc() ? macsmcName : applesmcName;
}

std::string SysfsSmcDevice::layoutName() const {
    switch (layout) {
    case Layout::applesmcPlatform:
        return "applesmc (platform device, kernels up to 7.2)";
    case Layout::applesmcHwmon:
        return "applesmc (hwmon device, kernels from 7.3)";
    case Layout::applesmcAcpi:
        return "applesmc (ACPI device of a T2 Mac)";
    case Layout::macsmcHwmon:
        return "macsmc_hwmon (Apple silicon)";
    }
    return "applesmc";
}

std::string SysfsSmcDevice::fanFile(int number, const char* quantity) {
    return "fan" + std::to_string(number) + "_" + quantity;
}

// For fan 2 this gives fan2_manual on the platform and ACPI layouts and pwm2_enable on the hwmon
// one. An empty name must be caught before it is joined to folder, or the path would name the
// folder itself.
std::string SysfsSmcDevice::manualFile(int number) const {
    switch (layout) {
    case Layout::applesmcPlatform:
    case Layout::applesmcAcpi:
        return fanFile(number, "manual");
    case Layout::applesmcHwmon:
        return "pwm" + std::to_string(number) + "_enable";
    case Layout::macsmcHwmon:
        return {};
    }
    return {};
}

std::string SysfsSmcDevice::manualValue(bool forced) const {
    if (forced)
        return "1";
    return layout == Layout::applesmcHwmon ? "2" : "0";
}

bool SysfsSmcDevice::showsForced(long long value) const {
    if (layout == Layout::applesmcHwmon)
        return value != 2; // 2 and above are the firmware's in the hwmon values; the driver shows only 2
    return value != 0;
}

std::string SysfsSmcDevice::targetFile(int number) const {
    switch (layout) {
    case Layout::applesmcPlatform:
    case Layout::applesmcAcpi:
        return fanFile(number, "output");
    case Layout::applesmcHwmon:
    case Layout::macsmcHwmon:
        return fanFile(number, "target");
    }
    return fanFile(number, "target");
}

bool SysfsSmcDevice::hasFans() const {
    // Existence is enough: the speed is not read, so a fan whose reading fails still counts.
    return exists(folder + "/" + fanFile(1, "input"));
}

} // namespace norlo
