#pragma once
// How long a remote command lasts, written as "5s", "10m", "2h" or a bare number of seconds.

#include <exception>
#include <string>
#include <string_view>

#include "NorloCore/ClosedRange.h"

namespace norlo {

struct RemoteDuration {
    // One second to one day, both ends allowed.
    static constexpr ClosedRange<double> range{1, 86400};

    // Why a text is not a duration. Carries the whole input, unit letter included; the command
    // grammar shows one message for both kinds.
    class Failure : public std::exception {
    public:
        enum class Kind { unreadable, outOfRange };
        Failure(Kind kind, std::string input) : kind_(kind), input_(std::move(input)) {}
        Kind kind() const { return kind_; }
        const std::string& input() const { return input_; }
        const char* what() const noexcept override {
            return kind_ == Kind::unreadable ? "unreadable duration" : "duration out of range";
        }
        bool operator==(const Failure& other) const { return kind_ == other.kind_ && input_ == other.input_; }

    private:
        Kind kind_;
        std::string input_;
    };

    // The duration in seconds, fraction kept; throws Failure.
    static double seconds(std::string_view text);
};

} // namespace norlo
