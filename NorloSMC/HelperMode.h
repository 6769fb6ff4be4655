#pragma once
// The role the process plays, from the helper flags anywhere among its arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norlo {

struct HelperMode {
    struct Helper {
        uint32_t ownerUID = 0;
        bool operator==(const Helper&) const = default;
    };
    struct Invalid {
        std::string message;
        bool operator==(const Invalid&) const = default;
    };
    struct App {
        bool operator==(const App&) const = default;
    };
    struct Install {
        bool operator==(const Install&) const = default;
    };
    struct Remove {
        bool operator==(const Remove&) const = default;
    };
    // Hands every fan held at a fixed speed back to the system and ends: what the service manager runs
    // after the daemon has ended, however it ended.
    struct HandBack {
        bool operator==(const HandBack&) const = default;
    };
    using Kind = std::variant<Helper, Invalid, App, Install, Remove, HandBack>;

    static constexpr const char* flag = "--smc-helper";
    static constexpr const char* ownerFlag = "--owner-uid";
    static constexpr const char* installFlag = "--install-helper";
    static constexpr const char* removeFlag = "--remove-helper";
    static constexpr const char* handBackFlag = "--hand-back-fans";

    Kind kind;

    // Over the whole argument list, program path included: install, then remove, then the hand-back,
    // then the daemon.
    static HelperMode parse(const std::vector<std::string>& arguments);
    bool operator==(const HelperMode&) const = default;

private:
    static std::optional<uint32_t> strictUID(std::string_view text);
};

} // namespace norlo
