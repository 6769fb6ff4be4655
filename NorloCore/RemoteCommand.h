#pragma once
// One command of the norlo command line or of a "norlo:" URL, and the grammar that reads it.

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "NorloCore/ClosedRange.h"
#include "NorloCore/RemoteReply.h"
#include "NorloCore/Url.h"

namespace norlo {

// `auto` is a C++ keyword, hence auto_; its text is "auto" as for every other verb.
enum class RemoteVerb { boost, set, preset, auto_, status };

std::string_view toString(RemoteVerb verb);
// Exact raw value, lower case only.
std::optional<RemoteVerb> parseRemoteVerb(std::string_view raw);

struct RemoteVerbs {
    static constexpr std::array<RemoteVerb, 5> allCases = {
        RemoteVerb::boost, RemoteVerb::set, RemoteVerb::preset, RemoteVerb::auto_, RemoteVerb::status};
};

// A usage error of the command line; its message is printed as it stands, in fixed English.
class RemoteUsageError : public std::exception {
public:
    enum class Kind {
        unknownVerb,
        unknownFlag,
        missingValue,
        badDuration,
        rpmOutOfRange,
        badFan,
        unknownPreset,
        unexpectedArgument,
        noCommand,
        forAndHold,
        missingRPM,
        badRPM,
        speedWithoutOption,
        statusInLink,
    };

    static RemoteUsageError unknownVerb(std::string word) { return {Kind::unknownVerb, std::move(word)}; }
    static RemoteUsageError unknownFlag(std::string option) { return {Kind::unknownFlag, std::move(option)}; }
    static RemoteUsageError missingValue(std::string option) {
        return {Kind::missingValue, std::move(option)};
    }
    static RemoteUsageError badDuration(std::string value) { return {Kind::badDuration, std::move(value)}; }
    static RemoteUsageError rpmOutOfRange(double speed) { return {Kind::rpmOutOfRange, {}, speed}; }
    static RemoteUsageError badFan(std::string value) { return {Kind::badFan, std::move(value)}; }
    // A speed that is not a decimal number ("0x10", "fast").
    static RemoteUsageError badRPM(std::string value) { return {Kind::badRPM, std::move(value)}; }
    // An empty name means none was given.
    static RemoteUsageError unknownPreset(std::string name) { return {Kind::unknownPreset, std::move(name)}; }
    static RemoteUsageError unexpectedArgument(std::string word) {
        return {Kind::unexpectedArgument, std::move(word)};
    }
    static RemoteUsageError noCommand() { return {Kind::noCommand}; }
    // "set 3000": a speed given without --rpm before it.
    static RemoteUsageError speedWithoutOption(std::string word) {
        return {Kind::speedWithoutOption, std::move(word)};
    }
    // norlo://status: links carry the commands that change something; status is the command line's.
    static RemoteUsageError statusInLink() { return {Kind::statusInLink}; }
    static RemoteUsageError forAndHold() { return {Kind::forAndHold}; }
    static RemoteUsageError missingRPM() { return {Kind::missingRPM}; }

    Kind kind() const { return kind_; }
    // The word, option, value or name the error is about; empty for the cases without one.
    const std::string& text() const { return text_; }
    // The speed of rpmOutOfRange; 0 otherwise.
    double speed() const { return speed_; }

    std::string message() const;
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const RemoteUsageError& other) const;

private:
    RemoteUsageError(Kind kind, std::string text = {}, double speed = 0);

    Kind kind_;
    std::string text_;
    double speed_;
    std::string what_;
};

struct RemoteCommand {
    // Length of a command that names neither a duration nor "--hold".
    static constexpr double defaultSeconds = 60;
    static constexpr ClosedRange<double> rpmRange{0, 12000};

    RemoteVerb verb = RemoteVerb::status;
    std::optional<double> seconds; // absent when held, and for "auto" and "status"
    bool hold = false;
    std::optional<double> rpm;
    std::optional<int> fan;              // FanInfo::index; absent means every fan
    std::optional<std::string> presetID; // a built-in preset's raw value
    bool json = false;                   // kept by the grammar only for "status"

    bool operator==(const RemoteCommand&) const = default;

    // The words after the program path; throws RemoteUsageError.
    static RemoteCommand parse(const std::vector<std::string>& arguments);
    // The verb is the URL's host, else its path without leading "/"; options are query items.
    // The scheme is not looked at. Throws RemoteUsageError.
    static RemoteCommand parse(const Url& url);

    // JSON object with the field names as keys; optional fields only when present.
    // Throws JsonFieldError (JsonFields.h) for a non-finite number.
    nlohmann::json toJson() const;
    // Needs "verb" (exact raw value), "hold" and "json"; "fan" must be an integer.
    static std::optional<RemoteCommand> fromJson(const nlohmann::json& object);
};

} // namespace norlo
