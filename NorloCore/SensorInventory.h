#pragma once
// Which raw temperature keys become the sensor catalogue, and how far each later value is trusted.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

// One catalogued sensor.
struct SensorSpec {
    std::string key;       // SMC key
    std::string name;      // canonical English name
    bool isPrimary = true; // the member shown for its chunk, and every key not folded
    bool operator==(const SensorSpec&) const = default;
};

struct SensorVetting {
    static constexpr double floor = 10;    // lowest believable temperature, degrees C
    static constexpr double ceiling = 110; // highest believable temperature, degrees C
    static constexpr std::size_t setpointSamples = 3;

    static bool isPlausible(double value);
    // A constant whole-number key of the "Tf"/"TV" families, seen often enough to judge.
    static bool isSetpoint(std::string_view key, const std::vector<double>& samples);
    // At least one sample, all plausible, and no set-point.
    static bool accepts(std::string_view key, const std::vector<double>& samples);

    // The vetting state of one consumer: holds back sudden jumps until they repeat and retires keys
    // that keep giving nonsense.
    class Live {
    public:
        static constexpr double immediateChange = 12; // largest change accepted at once, degrees C
        static constexpr int retirementSamples = 3;   // implausible values in a row that retire a key

        template <typename Keys> explicit Live(const Keys& keys) : keys_(std::begin(keys), std::end(keys)) {}
        explicit Live(std::initializer_list<std::string> keys) : keys_(keys) {}

        // The value to show for a reading, or absent.
        std::optional<double> accept(const std::string& key, double value);

        const std::set<std::string>& retired() const { return retired_; }
        const std::set<std::string>& keys() const { return keys_; }
        // Vetted keys not retired.
        std::size_t liveCount() const;

    private:
        std::set<std::string> retired_;
        std::set<std::string> keys_;
        std::map<std::string, double> accepted_;
        std::map<std::string, int> implausibleRuns_;
        std::map<std::string, double> pendingJump_;
    };

    // Keys the control temperature may rely on: skipped while they misbehave, never retired.
    static bool isDurable(std::string_view key);
};

struct SensorInventory {
    // A key's samples taken at start-up.
    struct Sampled {
        std::string key;
        std::vector<double> samples;
    };

    // The last two characters of a four-character "T" key as a base-62 number (0-9, A-Z, a-z), so
    // neighbouring keys of one family have neighbouring slots.
    static std::optional<int> slot(std::string_view key);

    // The catalogue: implausible and set-point keys dropped, runs of consecutive "Tp", "Te" and "Tg" keys
    // folded into chunks with one primary member each, the first coreCount "Tp" chunks named as cores.
    static std::vector<SensorSpec> build(const std::vector<Sampled>& entries,
                                         const std::function<std::string(const std::string&)>& name,
                                         std::optional<int> coreCount);
};

} // namespace norlo
