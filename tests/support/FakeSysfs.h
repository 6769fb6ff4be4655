#pragma once
// A fake sysfs tree in a folder, laid out exactly as the kernel's SMC drivers lay theirs out (paths, names,
// label formats, modes), the drivers' own checks on a write (store(), with the errno each gives), and a
// small stand-in firmware that moves each forced fan's speed towards its target as the SMC does.
//
// The four layouts:
//   applesmcPlatform  applesmc up to kernel 7.2: sys/devices/platform/applesmc.768/{name,fanN_*,tempN_*},
//                     fanN_output and fanN_manual (bit N-1 of "FS! "); its hwmon/hwmon2 child has no name;
//   applesmcHwmon     applesmc from kernel 7.3: applesmc.768/ keeps name, key_count, key_at_index, light,
//                     position, calibrate; the fan and temperature files sit in applesmc.768/hwmon/hwmon4
//                     (name "applesmc"), fanN_target and pwmN_enable (shows 1 manual or 2 automatic, takes
//                     those two only, EINVAL for anything else);
//   applesmcAcpi      a T2 kernel's applesmc: the ≤ 7.2 files on the ACPI device APP0001:00, linked from
//                     sys/bus/acpi/drivers/applesmc/, fanN_manual switching "F{i}Md";
//   macsmcHwmon       macsmc_hwmon: sys/class/hwmon/hwmon3 (name "macsmc_hwmon"), fanN_target alone, 0644
//                     only when fan_control was on at registration; temperatures labelled with names;
//   macsmcT2          the T2 kernels' port of macsmc_hwmon, on the ACPI device APP0001: the same files and
//                     rules, but every temperature labelled with its SMC key and the fans with F{i}ID.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "NorloSMC/SysfsSmcTransport.h"

namespace norlo::test {

class FakeSysfs {
public:
    enum class Layout { applesmcPlatform, applesmcHwmon, applesmcAcpi, macsmcHwmon, macsmcT2 };
    static constexpr Layout allLayouts[] = {Layout::applesmcPlatform, Layout::applesmcHwmon,
                                            Layout::applesmcAcpi, Layout::macsmcHwmon, Layout::macsmcT2};

    struct Fan {
        int min = 1200;
        int max = 6200;
        int rpm = 2000;
        std::string label = "Master  ";
    };
    struct Temperature {
        std::optional<std::string> label; // absent: no label file
        std::string input;                // millidegrees, as text
    };

    static constexpr const char* applesmcFolder = "sys/devices/platform/applesmc.768";
    static constexpr const char* applesmcHwmonFolder = "sys/devices/platform/applesmc.768/hwmon/hwmon4";
    static constexpr const char* acpiFolder = "sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0A08:00/APP0001:00";
    static constexpr const char* macsmcFolder =
        "sys/devices/platform/soc/23e400000.smc/macsmc-hwmon/hwmon/hwmon3";
    static constexpr const char* hwmonFolder = macsmcFolder;
    static constexpr const char* macsmcT2Folder =
        "sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0A08:00/device:1d/APP0001:00/macsmc-hwmon/hwmon/hwmon5";

    static const char* name(Layout layout) {
        switch (layout) {
        case Layout::applesmcPlatform:
            return "applesmcPlatform";
        case Layout::applesmcHwmon:
            return "applesmcHwmon";
        case Layout::applesmcAcpi:
            return "applesmcAcpi";
        case Layout::macsmcHwmon:
            return "macsmcHwmon";
        case Layout::macsmcT2:
            return "macsmcT2";
        }
        return "";
    }
    static std::optional<Layout> parse(const std::string& text) {
        for (Layout layout : allLayouts)
            if (text == name(layout))
                return layout;
        return std::nullopt;
    }

    // A tree of the layout under root. fanControl is macsmc_hwmon's parameter at registration.
    static FakeSysfs make(Layout layout, const std::string& root, const std::vector<Fan>& fans,
                          const std::vector<Temperature>& temperatures, bool fanControl = true) {
        namespace fs = std::filesystem;
        switch (layout) {
        case Layout::applesmcPlatform: {
            FakeSysfs tree(root, applesmcFolder, layout);
            tree.put("name", "applesmc\n", 0444);
            tree.put("key_count", "742\n", 0444);
            fs::create_directories(tree.path("hwmon/hwmon2"));
            tree.put("hwmon/hwmon2/uevent", "", 0644);
            link(root, "sys/class/hwmon/hwmon2", "../../devices/platform/applesmc.768/hwmon/hwmon2");
            tree.populate(fans, temperatures);
            return tree;
        }
        case Layout::applesmcHwmon: {
            FakeSysfs device(root, applesmcFolder, layout);
            device.put("name", "applesmc\n", 0444);
            for (const char* file : {"key_count", "key_at_index", "light", "position", "calibrate"})
                device.put(file, "0\n",
                           std::string(file) == "key_at_index" || std::string(file) == "calibrate" ? 0644
                                                                                                   : 0444);
            FakeSysfs tree(root, applesmcHwmonFolder, layout);
            tree.put("name", "applesmc\n", 0444);
            link(root, "sys/class/hwmon/hwmon4", "../../devices/platform/applesmc.768/hwmon/hwmon4");
            tree.populate(fans, temperatures);
            return tree;
        }
        case Layout::applesmcAcpi: {
            FakeSysfs tree(root, acpiFolder, layout);
            tree.put("name", "applesmc\n", 0444);
            tree.put("hid", "APP0001\n", 0444);
            tree.put("path", "\\_SB_.PCI0.LPCB.SMC_\n", 0444);
            link(root, "sys/bus/acpi/drivers/applesmc/APP0001:00",
                 "../../../../devices/LNXSYSTM:00/LNXSYBUS:00/PNP0A08:00/APP0001:00");
            tree.populate(fans, temperatures);
            return tree;
        }
        case Layout::macsmcHwmon:
        case Layout::macsmcT2: {
            const bool t2 = layout == Layout::macsmcT2;
            FakeSysfs tree(root, t2 ? macsmcT2Folder : macsmcFolder, layout);
            tree.put("name", "macsmc_hwmon\n", 0444);
            if (t2)
                link(root, "sys/class/hwmon/hwmon5", std::string("../../") + (macsmcT2Folder + 4));
            else
                link(root, "sys/class/hwmon/hwmon3",
                     "../../devices/platform/soc/23e400000.smc/macsmc-hwmon/hwmon/hwmon3");
            tree.populate(fans, temperatures, fanControl);
            tree.put("power1_input", "6250000\n", 0444);
            tree.put("power1_label", "Total System Power\n", 0444);
            tree.put("in1_input", "12100\n", 0444);
            tree.put("in1_label", "AC Input Voltage\n", 0444);
            tree.setFanControl(fanControl);
            return tree;
        }
        }
        return FakeSysfs(root, applesmcFolder, layout);
    }
    static FakeSysfs applesmc(const std::string& root, const std::vector<Fan>& fans,
                              const std::vector<Temperature>& temperatures) {
        return make(Layout::applesmcPlatform, root, fans, temperatures);
    }
    static FakeSysfs appleSilicon(const std::string& root, const std::vector<Fan>& fans,
                                  const std::vector<Temperature>& temperatures, bool fanControl) {
        return make(Layout::macsmcHwmon, root, fans, temperatures, fanControl);
    }
    // The machine's product name, where the DMI tables put it.
    static void productName(const std::string& root, const std::string& name) {
        std::filesystem::create_directories(root + "/sys/class/dmi/id");
        std::ofstream(root + "/sys/class/dmi/id/product_name") << name << "\n";
    }
    // DMI's maker of an Intel Mac.
    static void appleVendor(const std::string& root) {
        std::filesystem::create_directories(root + "/sys/class/dmi/id");
        std::ofstream(root + "/sys/class/dmi/id/sys_vendor") << "Apple Inc.\n";
    }
    // The device tree's model of an Apple-silicon Mac, NUL-terminated as the kernel gives it.
    static void deviceTreeModel(const std::string& root, const std::string& model) {
        std::filesystem::create_directories(root + "/proc/device-tree");
        std::ofstream(root + "/proc/device-tree/model") << model << '\0';
    }

    // A tree make() built earlier under root, to read and drive it from another process.
    static FakeSysfs attach(Layout layout, const std::string& root) {
        switch (layout) {
        case Layout::applesmcPlatform:
            return FakeSysfs(root, applesmcFolder, layout);
        case Layout::applesmcHwmon:
            return FakeSysfs(root, applesmcHwmonFolder, layout);
        case Layout::applesmcAcpi:
            return FakeSysfs(root, acpiFolder, layout);
        case Layout::macsmcHwmon:
            return FakeSysfs(root, macsmcFolder, layout);
        case Layout::macsmcT2:
            return FakeSysfs(root, macsmcT2Folder, layout);
        }
        return FakeSysfs(root, applesmcFolder, layout);
    }

    Layout layout() const { return layout_; }
    bool isMacsmc() const { return layout_ == Layout::macsmcHwmon || layout_ == Layout::macsmcT2; }
    // The device folder, relative to the root.
    std::string relativeFolder() const { return folder_.substr(root_.size() + 1); }
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& file) const { return folder_ + "/" + file; }
    static std::string fanFile(int number, const char* quantity) {
        return "fan" + std::to_string(number) + "_" + quantity;
    }
    // The file that forces fan N, empty where the layout has none (macsmc_hwmon).
    std::string manualFile(int n) const {
        switch (layout_) {
        case Layout::applesmcHwmon:
            return "pwm" + std::to_string(n) + "_enable";
        case Layout::macsmcHwmon:
        case Layout::macsmcT2:
            return {};
        default:
            return fanFile(n, "manual");
        }
    }
    std::string targetFile(int n) const {
        return layout_ == Layout::applesmcPlatform || layout_ == Layout::applesmcAcpi ? fanFile(n, "output")
                                                                                      : fanFile(n, "target");
    }
    // Whether the SMC holds fan N at its target (the manual file, or macsmc_hwmon's own mode).
    bool forced(int n) const {
        if (isMacsmc())
            return macsmcMode(n);
        return number(manualFile(n)) == 1L;
    }
    // What the manual file shows for a fan with the firmware.
    std::string automatic() const { return layout_ == Layout::applesmcHwmon ? "2" : "0"; }
    // What the SMC forgets in a suspend, as far as a test asks it to: every fan back with the firmware.
    void forgetModes() const {
        for (int n = 1; std::filesystem::exists(path(fanFile(n, "input"))); ++n) {
            if (isMacsmc())
                setMacsmcMode(n, false);
            else
                put(manualFile(n), automatic() + "\n");
        }
    }

    // macsmc_hwmon's module parameter, as "Y" or "N". The target files keep the mode they registered with.
    void setFanControl(bool on) const {
        std::filesystem::create_directories(root_ + "/sys/module/macsmc_hwmon/parameters");
        std::ofstream(root_ + "/sys/module/macsmc_hwmon/parameters/fan_control") << (on ? "Y\n" : "N\n");
    }

    // Replaces a file whole, as a read of a sysfs file never sees half a value. A file that exists keeps its
    // permissions unless a mode is given.
    void put(const std::string& file, const std::string& text,
             std::optional<mode_t> mode = std::nullopt) const {
        std::string target = path(file);
        std::string temporary = std::filesystem::path(target).parent_path() /
                                ("." + std::filesystem::path(target).filename().string() + ".new");
        std::ofstream(temporary) << text;
        struct stat st {};
        if (mode)
            ::chmod(temporary.c_str(), *mode);
        else if (::stat(target.c_str(), &st) == 0)
            ::chmod(temporary.c_str(), st.st_mode & 07777);
        std::filesystem::rename(temporary, target);
    }
    std::string get(const std::string& file) const {
        std::ifstream in(path(file));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A file's number; absent when it is missing or holds no number.
    std::optional<long> number(const std::string& file) const {
        std::string text = get(file);
        try {
            size_t used = 0;
            long value = std::stol(text, &used);
            return used > 0 ? std::optional<long>(value) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }

    // Writes that fail as the SMC fails them, by file name: an errno (EIO for a failed handshake).
    std::map<std::string, int> failing;
    // Every file store() changed or refused, in order, with the text.
    mutable std::vector<std::pair<std::string, std::string>> stores;

    // What the driver's store operation does with a write: 0, or the errno the kernel returns. Checks as
    // the drivers check: kernfs refuses a file without write bits to everyone (EACCES), a number that does
    // not parse or is out of the driver's range is EINVAL, macsmc_hwmon refuses every fan write with
    // EOPNOTSUPP while fan_control is off.
    int store(const std::string& file, const std::string& text) {
        stores.emplace_back(file, text);
        struct stat st {};
        if (::stat(path(file).c_str(), &st) != 0)
            return ENOENT;
        if ((st.st_mode & 0222) == 0)
            return EACCES;
        if (auto fail = failing.find(file); fail != failing.end())
            return fail->second;
        auto value = parseNumber(text);
        int n = 0;
        if (isMacsmc()) {
            if (std::sscanf(file.c_str(), "fan%d_target", &n) != 1)
                return EOPNOTSUPP;
            if (!fanControl())
                return EOPNOTSUPP;
            if (!value)
                return EINVAL;
            long min = number(fanFile(n, "min")).value_or(0), max = number(fanFile(n, "max")).value_or(0);
            if (*value >= min && *value <= max) {
                setMacsmcMode(n, true);
                put(file, std::to_string(*value) + "\n");
                return 0;
            }
            if (*value == 0) {
                // Handed back, the firmware sets targets of its own.
                setMacsmcMode(n, false);
                put(file, std::to_string(min) + "\n");
                return 0;
            }
            return EINVAL;
        }
        if (!value || *value < 0)
            return EINVAL;
        if (file == manualFile(std::max(1, n)) || file.find("_manual") != std::string::npos ||
            file.find("_enable") != std::string::npos) {
            if (layout_ == Layout::applesmcHwmon) {
                // 1 sets the fan's bit in "FS! ", 2 clears it, and the driver shows what it set.
                if (*value != 1 && *value != 2)
                    return EINVAL;
                put(file, std::to_string(*value) + "\n");
                return 0;
            }
            long bit = layout_ == Layout::applesmcAcpi ? (*value & 1) : (*value != 0);
            put(file, std::to_string(bit) + "\n");
            return 0;
        }
        if (*value >= 0x4000)
            return EINVAL;
        put(file, std::to_string(*value) + "\n");
        return 0;
    }

    // A transport's file operations that go through store(), for transports in this process. The writes
    // the transport tried are recorded in `stores`.
    SysfsSmcTransport::Files driverFiles(double* suspendedSeconds = nullptr) {
        auto files = SysfsSmcTransport::Files::system();
        files.write = [this](const std::string& fullPath, const std::string& contents) {
            return store(std::filesystem::path(fullPath).filename().string(), contents);
        };
        if (suspendedSeconds)
            files.suspendedSeconds = [suspendedSeconds] { return *suspendedSeconds; };
        return files;
    }

    // One tick of the firmware: a forced fan moves up to `step` RPM towards its target, a fan left to the
    // firmware towards its minimum. Where a test's helper wrote macsmc_hwmon's plain files, a target above 0
    // stands for a forced fan.
    void step(int step = 1000) const {
        for (int n = 1; std::filesystem::exists(path(fanFile(n, "input"))); ++n) {
            auto rpm = number(fanFile(n, "input"));
            auto min = number(fanFile(n, "min"));
            if (!rpm || !min)
                continue;
            long goal = *min;
            auto target = number(targetFile(n));
            bool held = isMacsmc()
                            ? (std::filesystem::exists(modePath(n)) ? macsmcMode(n) : target && *target > 0)
                            : forced(n);
            if (held && target)
                goal = *target;
            long next = *rpm + std::clamp(goal - *rpm, long(-step), long(step));
            put(fanFile(n, "input"), std::to_string(next) + "\n");
        }
    }

private:
    FakeSysfs(const std::string& root, const char* folder, Layout layout)
        : root_(root), folder_(root + "/" + folder), layout_(layout) {
        std::filesystem::create_directories(folder_);
    }

    static void link(const std::string& root, const std::string& at, const std::string& to) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + at).parent_path());
        std::error_code ignored;
        std::filesystem::create_directory_symlink(to, root + "/" + at, ignored);
    }

    static std::optional<long> parseNumber(std::string text) {
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (text.empty())
            return std::nullopt;
        size_t start = text[0] == '-' ? 1 : 0;
        if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos)
            return std::nullopt;
        return std::stol(text);
    }

    bool fanControl() const {
        std::ifstream in(root_ + "/sys/module/macsmc_hwmon/parameters/fan_control");
        std::string value;
        in >> value;
        return value == "Y";
    }
    // macsmc_hwmon's own record of a forced fan (its `manual` flag) and the SMC's F{i}Md, kept outside the
    // device folder so that the tree stays exact.
    std::string modePath(int n) const { return root_ + "/.smc-F" + std::to_string(n - 1) + "Md"; }
    bool macsmcMode(int n) const {
        std::ifstream in(modePath(n));
        int value = 0;
        in >> value;
        return value == 1;
    }
    void setMacsmcMode(int n, bool on) const { std::ofstream(modePath(n)) << (on ? 1 : 0); }

    void populate(const std::vector<Fan>& fans, const std::vector<Temperature>& temperatures,
                  bool fanControl = true) const {
        for (size_t i = 0; i < fans.size(); ++i) {
            int n = int(i) + 1;
            const Fan& fan = fans[i];
            put(fanFile(n, "input"), std::to_string(fan.rpm) + "\n", 0444);
            put(fanFile(n, "min"), std::to_string(fan.min) + "\n", isMacsmc() ? 0444 : 0644);
            put(fanFile(n, "max"), std::to_string(fan.max) + "\n", 0444);
            put(fanFile(n, "label"), fan.label + "\n", 0444);
            switch (layout_) {
            case Layout::macsmcHwmon:
            case Layout::macsmcT2:
                put(fanFile(n, "target"), std::to_string(fan.rpm) + "\n", fanControl ? 0644 : 0444);
                break;
            case Layout::applesmcHwmon:
                put(fanFile(n, "safe"), "0\n", 0444);
                put(fanFile(n, "target"), std::to_string(fan.rpm) + "\n", 0644);
                put("pwm" + std::to_string(n) + "_enable", "2\n", 0644);
                break;
            default:
                put(fanFile(n, "safe"), "0\n", 0444);
                put(fanFile(n, "manual"), "0\n", 0644);
                put(fanFile(n, "output"), std::to_string(fan.rpm) + "\n", 0644);
                break;
            }
        }
        for (size_t i = 0; i < temperatures.size(); ++i) {
            std::string stem = "temp" + std::to_string(i + 1);
            put(stem + "_input", temperatures[i].input + "\n", 0444);
            if (temperatures[i].label)
                put(stem + "_label", *temperatures[i].label + "\n", 0444);
        }
    }

    std::string root_;
    std::string folder_;
    Layout layout_ = Layout::applesmcPlatform;
};

// Two fans as an Intel MacBook Pro's SMC labels them.
inline const std::vector<FakeSysfs::Fan> twoSysfsFans = {{1200, 6200, 2000, "Left side   "},
                                                         {1300, 6500, 2100, "Right side  "}};

// The test name of a layout parameter: its layout's name.
struct LayoutName {
    template <class Info> std::string operator()(const Info& info) const {
        return FakeSysfs::name(info.param);
    }
};

} // namespace norlo::test
