#pragma once
// A fake sysfs tree in a folder, laid out as the kernel's SMC drivers lay theirs out, and a small
// stand-in firmware that moves each forced fan's speed towards its target as the SMC does.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace norlo::test {

class FakeSysfs {
public:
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
    static constexpr const char* hwmonFolder = "sys/class/hwmon/hwmon3";

    // An applesmc tree under root: fanN_* per fan (manual 0, output the speed) and tempN_* per sensor.
    static FakeSysfs applesmc(const std::string& root, const std::vector<Fan>& fans,
                              const std::vector<Temperature>& temperatures) {
        FakeSysfs tree(root, applesmcFolder, false);
        tree.put("name", "applesmc\n");
        tree.populate(fans, temperatures);
        return tree;
    }
    // The Apple-silicon SMC hwmon driver's tree: fanN_target in place of manual and output, and its
    // fan-control switch ("Y" or "N"); the target file is writable only with the switch on.
    static FakeSysfs appleSilicon(const std::string& root, const std::vector<Fan>& fans,
                                  const std::vector<Temperature>& temperatures, bool fanControl) {
        FakeSysfs tree(root, hwmonFolder, true);
        tree.put("name", "macsmc_hwmon\n");
        tree.populate(fans, temperatures);
        std::filesystem::create_directories(root + "/sys/module/macsmc_hwmon/parameters");
        std::ofstream(root + "/sys/module/macsmc_hwmon/parameters/fan_control")
            << (fanControl ? "Y\n" : "N\n");
        for (size_t n = 1; n <= fans.size(); ++n)
            ::chmod(tree.path(fanFile(int(n), "target")).c_str(), fanControl ? 0644 : 0444);
        return tree;
    }
    // The machine's product name, where the DMI tables put it.
    static void productName(const std::string& root, const std::string& name) {
        std::filesystem::create_directories(root + "/sys/class/dmi/id");
        std::ofstream(root + "/sys/class/dmi/id/product_name") << name << "\n";
    }

    const std::string& folder() const { return folder_; }
    std::string path(const std::string& file) const { return folder_ + "/" + file; }
    static std::string fanFile(int number, const char* quantity) {
        return "fan" + std::to_string(number) + "_" + quantity;
    }

    // Replaces a file whole, as a read of a sysfs file never sees half a value. A file that exists keeps
    // its permissions.
    void put(const std::string& file, const std::string& text) const {
        std::string temporary = path("." + file + ".new");
        std::ofstream(temporary) << text;
        struct stat st {};
        if (::stat(path(file).c_str(), &st) == 0)
            ::chmod(temporary.c_str(), st.st_mode & 07777);
        std::filesystem::rename(temporary, path(file));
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

    // One tick of the firmware: a forced fan moves up to `step` RPM towards its target, a fan left to
    // the firmware towards its minimum.
    void step(int step = 1000) const {
        for (int n = 1; std::filesystem::exists(path(fanFile(n, "input"))); ++n) {
            auto rpm = number(fanFile(n, "input"));
            auto min = number(fanFile(n, "min"));
            if (!rpm || !min)
                continue;
            long goal = *min;
            if (appleSilicon_) {
                auto target = number(fanFile(n, "target"));
                if (target && *target > 0)
                    goal = *target;
            } else if (number(fanFile(n, "manual")) == 1L) {
                goal = number(fanFile(n, "output")).value_or(*min);
            }
            long next = *rpm + std::clamp(goal - *rpm, long(-step), long(step));
            put(fanFile(n, "input"), std::to_string(next) + "\n");
        }
    }

private:
    FakeSysfs(const std::string& root, const char* folder, bool appleSilicon)
        : folder_(root + "/" + folder), appleSilicon_(appleSilicon) {
        std::filesystem::create_directories(folder_);
    }

    void populate(const std::vector<Fan>& fans, const std::vector<Temperature>& temperatures) const {
        for (size_t i = 0; i < fans.size(); ++i) {
            int n = int(i) + 1;
            const Fan& fan = fans[i];
            put(fanFile(n, "input"), std::to_string(fan.rpm) + "\n");
            put(fanFile(n, "min"), std::to_string(fan.min) + "\n");
            put(fanFile(n, "max"), std::to_string(fan.max) + "\n");
            put(fanFile(n, "label"), fan.label + "\n");
            if (appleSilicon_) {
                put(fanFile(n, "target"), "0\n");
            } else {
                put(fanFile(n, "safe"), "0\n");
                put(fanFile(n, "manual"), "0\n");
                put(fanFile(n, "output"), std::to_string(fan.rpm) + "\n");
            }
        }
        for (size_t i = 0; i < temperatures.size(); ++i) {
            std::string stem = "temp" + std::to_string(i + 1);
            put(stem + "_input", temperatures[i].input + "\n");
            if (temperatures[i].label)
                put(stem + "_label", *temperatures[i].label + "\n");
        }
    }

    std::string folder_;
    bool appleSilicon_ = false;
};

} // namespace norlo::test
