#pragma once
// The answer to one remote command, and the fan-control state a successful answer reports.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace norlo {

// What the running application reports about its fan control.
struct RemoteStatus {
    struct Lease {
        std::string kind;     // "boost", "speed" or "preset"
        double remaining = 0; // seconds left; 0 for a held lease
        bool hold = false;
        bool operator==(const Lease&) const = default;
    };
    struct Fan {
        Fan() = default;
        Fan(int index, std::string name, double rpm, double max)
            : index(index), name(std::move(name)), rpm(rpm), max(max) {}
        int index = 0;
        std::string name;
        double rpm = 0; // as just read; 0 when the read yields nothing
        double max = 0;
        // Held at its last speed because the hardware refused to take it back ("forced", written when true).
        bool forced = false;
        // Left to the system and only monitored ("monitored", written when true).
        bool monitored = false;
        // What the fan does now ("state"), which may differ from the status's mode: with the system, held
        // at a speed, steered by the configuration, or still held after a hand-back that failed. Absent
        // from a reply of an older Norlo.
        static constexpr std::string_view withTheSystem = "system";
        static constexpr std::string_view held = "held";
        static constexpr std::string_view steered = "steered";
        static constexpr std::string_view stuck = "stuck";
        std::optional<std::string> state;
        // The speed it is held or steered at ("target"), RPM.
        std::optional<double> target;
        bool operator==(const Fan&) const = default;
    };
    struct Hottest {
        std::string sensor;
        double c = 0; // always °C, whatever unit the user shows
        bool operator==(const Hottest&) const = default;
    };

    RemoteStatus() = default;
    RemoteStatus(std::string mode, std::optional<std::string> preset, std::optional<Lease> lease,
                 std::vector<Fan> fans, std::optional<Hottest> hottest)
        : mode(std::move(mode)), preset(std::move(preset)), lease(std::move(lease)), fans(std::move(fans)),
          hottest(std::move(hottest)) {}

    std::string mode; // "auto", "constant" or "sensor"
    std::optional<std::string> preset;
    std::optional<Lease> lease;
    std::vector<Fan> fans;
    std::optional<Hottest> hottest;
    // The control temperature and the sensor that gives it ("control"); absent until one is read.
    std::optional<Hottest> control;
    // Whether the readings are simulated ("simulated", written when true).
    bool simulated = false;
    // What the user must know about the machine or its fans, the band's sentence ("note").
    std::optional<std::string> note;

    bool operator==(const RemoteStatus&) const = default;

    // JSON object with keys equal to the field names; absent optionals are left out, never null.
    // Throws JsonFieldError (JsonFields.h) for a number JSON cannot carry (NaN, infinity).
    nlohmann::json toJson() const;
    // Absent when a required field is missing or mistyped, or "index" is not an integer.
    static std::optional<RemoteStatus> fromJson(const nlohmann::json& object);
};

// The one answer every remote command gets.
struct RemoteReply {
    // The reply codes; carried as open text so a reader passes unknown codes through unchanged.
    struct Code {
        static constexpr std::string_view disabled = "disabled";
        static constexpr std::string_view noControl = "no_control";
        static constexpr std::string_view noFans = "no_fans";
        static constexpr std::string_view refused = "refused";
        static constexpr std::string_view version = "version";
        static constexpr std::string_view unreadable = "unreadable";
    };

    bool ok = false;
    std::optional<std::string> code;    // only when ok is false
    std::string message;                // one sentence for a person
    std::optional<RemoteStatus> status; // on the executor's successful replies only

    RemoteReply(bool ok, std::optional<std::string> code, std::string message,
                std::optional<RemoteStatus> status = std::nullopt)
        : ok(ok), code(std::move(code)), message(std::move(message)), status(std::move(status)) {}

    // A refusal: ok false, the code and the message, no status.
    static RemoteReply refusal(std::string_view code, std::string message) {
        return RemoteReply(false, std::string(code), std::move(message));
    }

    bool operator==(const RemoteReply&) const = default;

    // Same rules as RemoteStatus::toJson.
    nlohmann::json toJson() const;
    // Needs "ok" and "message"; "code" or "status" missing or null read as absent.
    static std::optional<RemoteReply> fromJson(const nlohmann::json& object);
};

} // namespace norlo
