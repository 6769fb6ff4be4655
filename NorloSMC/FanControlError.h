/*
 * Holds the cause of a failed write as one of four alternatives, usually made through the static
 * functions, together with its text. Catchers read kind() or isWaking() to decide what to do and
 * message() or what() for words.
 */
#pragma once
// Why a fan write failed.

#include <exception>
#include <string>
#include <variant>

namespace norlo {

class FanControlError : public std::exception {
public:
    struct SmcError {
        std::string message;
        bool operator==(const SmcError&) const = default;
    };
    struct SmcRefused {
        std::string key;
        int result = 0;
        bool operator==(const SmcRefused&) const = default;
    };
    struct PermissionDenied {
        bool operator==(const PermissionDenied&) const = default;
    };
    struct Waking {
        bool operator==(const Waking&) const = default;
    };
    using Kind = std::variant<SmcError, SmcRefused, PermissionDenied, Waking>;

    explicit FanControlError(Kind kind);
    static FanControlError smcError(std::string message) {
        return FanControlError(SmcError{std::move(message)});
    }
    static FanControlError smcRefused(std::string key, int result) {
        return FanControlError(SmcRefused{std::move(key), result});
    }
    static FanControlError permissionDenied() { return FanControlError(PermissionDenied{}); }
    static FanControlError waking() { return FanControlError(Waking{}); }

    const Kind& kind() const { return kind_; }
    bool isWaking() const { return std::holds_alternative<Waking>(kind_); }
    // A readable description for logs and alerts.
    std::string message() const;
    // The pointer is valid only while this error object exists and is not assigned to.
    const char* what() const noexcept override { return what_.c_str(); }

    // The text follows from the kind, so comparing the kind is enough.
    bool operator==(const FanControlError& other) const { return kind_ == other.kind_; }

private:
    // Must stay declared before what_, since members are initialized in this order and the text is
    // made from the kind.
    Kind kind_;
    std::string what_;
};

} // namespace norlo
