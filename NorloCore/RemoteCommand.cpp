/*
 * Reads a command from command-line words or from a URL, and converts commands to and from JSON. A
 * URL is first rewritten as command-line words and then takes the same path, so both forms share
 * one set of checks. The word loop in parse checks each value by itself; assembled then applies
 * the rules that depend on the verb or on several options together, and fills in the default
 * duration. Refusals are thrown as RemoteUsageError, which builds its message when it is
 * constructed. fromJson fills the fields directly and does not pass through the grammar.
 */
#include "NorloCore/RemoteCommand.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "NorloCore/FanPreset.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/PrintableText.h"
#include "NorloCore/RemoteDuration.h"
#include "NorloCore/RemoteJson.h"

namespace norlo {

namespace {

std::string presetList() {
    std::string list;
    for (FanPreset preset : allFanPresets) {
        if (!list.empty()) {
            list += ", ";
        }
        list += toString(preset);
    }
    return list;
}

// Only A to Z change, whatever the locale, so the bytes of UTF-8 characters pass through intact.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return out;
}

// The speed as a whole number, fraction dropped toward zero, in plain digits.
std::string wholeSpeedText(double speed) {
    if (std::isnan(speed)) {
        return "nan";
    }
    if (std::isinf(speed)) {
        return speed < 0 ? "-inf" : "inf";
    }
    // Adding 0 turns the -0 of a small negative fraction into 0.
    double whole = std::trunc(speed) + 0.0;
    // The largest finite double has 309 digits before the point, so even with a sign the text fits
    // and the conversion cannot run out of room.
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
    return std::string(buf, result.ptr);
}

// A decimal number over the whole word, as the C library reads it in the C locale: optional
// sign, decimal point, exponent, "inf" and "nan"; no white space, nothing left over. Beyond the
// range of a double it reads as an infinity or as zero.
std::optional<double> readDecimal(std::string_view word) {
    std::string_view body = word;
    bool negative = false;
    // std::from_chars takes no leading plus, so the sign is removed here and put back on return. A
    // second sign is refused below, since from_chars would accept the minus in "+-5".
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || body.front() == '+' || body.front() == '-') {
        return std::nullopt;
    }
    double value = 0;
    auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    // This test comes before the range test because from_chars also reports where the number ended
    // when it is out of range; "1e999x" is therefore refused and not read as infinity.
    if (result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    if (result.ec == std::errc::result_out_of_range) {
        // Find the decimal order of magnitude: overflow when it is positive, else underflow.
        std::size_t ePos = body.find_first_of("eE");
        std::string_view mantissa = body.substr(0, ePos);
        long long exponent = 0;
        if (ePos != std::string_view::npos) {
            std::string_view digits = body.substr(ePos + 1);
            bool expNegative = !digits.empty() && digits.front() == '-';
            if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
                digits.remove_prefix(1);
            }
            for (char ch : digits) {
                // The cap keeps a very long exponent from overflowing the integer; a billion is
                // already far beyond the range of a double.
                exponent = std::min<long long>(exponent * 10 + (ch - '0'), 1'000'000'000);
            }
            exponent = expNegative ? -exponent : exponent;
        }
        std::size_t point = mantissa.find('.');
        std::string_view whole = mantissa.substr(0, point);
        std::string_view fraction =
            point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
        // Power of ten of the first nonzero digit, before the exponent is applied. "12e400" has
        // order 1, in total 401, and becomes infinity; "0.001e-400" has order -3, in total -403,
        // and becomes zero.
        long long order = 0;
        if (std::size_t first = whole.find_first_not_of('0'); first != std::string_view::npos) {
            order = static_cast<long long>(whole.size() - first) - 1;
        } else {
            // Out of range with no whole part means some digit of the fraction is not 0.
            order = -static_cast<long long>(fraction.find_first_not_of('0')) - 1;
        }
        value = exponent + order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Returns the preset's own spelling whatever case was typed, so presetID holds a raw value that
// can be compared exactly.
std::string matchPreset(const std::string& name) {
    std::string lower = asciiLower(name);
    for (FanPreset preset : allFanPresets) {
        if (asciiLower(toString(preset)) == lower) {
            return std::string(toString(preset));
        }
    }
    throw RemoteUsageError::unknownPreset(name);
}

// given: the options of the command in lower case, in order; a refusal names the first that the verb does
// not take.
RemoteCommand assembled(RemoteVerb verb, std::optional<double> seconds, bool hold, std::optional<double> rpm,
                        std::optional<int> fan, std::optional<std::string> presetID, bool json,
                        const std::vector<std::string>& given) {
    // The given options form the outer loop, so the order typed decides which one is named: "auto
    // --hold --rpm 3000" reports --hold, although --rpm stands first in the refused list.
    auto refuseFirstOf = [&](std::initializer_list<std::string_view> refused) {
        for (const auto& option : given) {
            for (auto r : refused) {
                if (option == r) {
                    throw RemoteUsageError::unknownFlag(option);
                }
            }
        }
    };
    // Checked before the verb's own rules, so "status --for 5s --hold" reports the conflict and
    // not an option that status does not take.
    if (hold && seconds) {
        throw RemoteUsageError::forAndHold();
    }
    // A held command has no duration at all; otherwise the given one counts, or 60 seconds when
    // none was given. The verbs auto and status never copy this value.
    std::optional<double> lasting =
        hold ? std::nullopt : std::optional(seconds.value_or(RemoteCommand::defaultSeconds));
    RemoteCommand command;
    command.verb = verb;
    switch (verb) {
    case RemoteVerb::boost:
        if (fan) {
            throw RemoteUsageError::unknownFlag("--fan");
        }
        command.seconds = lasting;
        command.hold = hold;
        break;
    case RemoteVerb::set:
        // Tests whether a speed was given, not its size, so "--rpm 0" satisfies it.
        if (!rpm) {
            throw RemoteUsageError::missingRPM();
        }
        command.seconds = lasting;
        command.hold = hold;
        command.rpm = rpm;
        command.fan = fan;
        break;
    case RemoteVerb::preset:
        command.seconds = lasting;
        command.hold = hold;
        command.presetID = std::move(presetID);
        break;
    case RemoteVerb::auto_:
        refuseFirstOf({"--rpm", "--for", "--hold"});
        command.fan = fan;
        break;
    case RemoteVerb::status:
        refuseFirstOf({"--rpm", "--fan", "--for", "--hold"});
        command.json = json;
        break;
    }
    return command;
}

} // namespace

std::string_view toString(RemoteVerb verb) {
    switch (verb) {
    case RemoteVerb::boost:
        return "boost";
    case RemoteVerb::set:
        return "set";
    case RemoteVerb::preset:
        return "preset";
    case RemoteVerb::auto_:
        return "auto";
    case RemoteVerb::status:
        return "status";
    }
    return "status";
}

std::optional<RemoteVerb> parseRemoteVerb(std::string_view raw) {
    for (RemoteVerb verb : RemoteVerbs::allCases) {
        if (toString(verb) == raw) {
            return verb;
        }
    }
    return std::nullopt;
}

// message() reads the other three members, so what_ must stay declared after them in the class;
// members are initialised in declaration order.
RemoteUsageError::RemoteUsageError(Kind kind, std::string text, double speed)
    : kind_(kind), text_(std::move(text)), speed_(speed), what_(message()) {}

// NaN differs from itself, so two errors about a NaN speed need the extra test to compare equal.
// what_ is left out because it follows from the compared members.
bool RemoteUsageError::operator==(const RemoteUsageError& other) const {
    bool sameSpeed = speed_ == other.speed_ || (std::isnan(speed_) && std::isnan(other.speed_));
    return kind_ == other.kind_ && text_ == other.text_ && sameSpeed;
}

std::string RemoteUsageError::message() const {
    switch (kind_) {
    case Kind::unknownVerb:
        return "unknown command \"" + printableText(text_) + "\" — try: norlo help";
    case Kind::unknownFlag:
        return "unknown option \"" + printableText(text_) + "\"";
    case Kind::missingValue:
        return text_ + " needs a value";
    case Kind::badDuration:
        return "\"" + printableText(text_) +
               "\" is not a duration between 1s and 24h — try 5s, 10m, 2h, or --hold";
    case Kind::rpmOutOfRange:
        return wholeSpeedText(speed_) + " rpm is outside 0–12000";
    case Kind::badFan:
        return "\"" + printableText(text_) + "\" is not a fan index";
    case Kind::unknownPreset:
        // Reached both when no name follows the verb and when a link carries an empty id.
        if (text_.empty()) {
            return "preset needs a name — one of: " + presetList();
        }
        return "unknown preset \"" + printableText(text_) + "\" — one of: " + presetList();
    case Kind::unexpectedArgument:
        return "unexpected argument \"" + printableText(text_) + "\"";
    case Kind::noCommand:
        return "no command — try: norlo help";
    case Kind::forAndHold:
        return "--for and --hold cannot both be given";
    case Kind::missingRPM:
        return "set needs --rpm <n>";
    case Kind::badRPM:
        return "\"" + printableText(text_) + "\" is not a speed: --rpm takes a number such as 2400";
    case Kind::speedWithoutOption:
        return "unexpected argument \"" + printableText(text_) +
               "\" — a speed goes after --rpm: norlo set --rpm " + printableText(text_);
    case Kind::statusInLink:
        return "status is not a link command — links boost, set, preset and auto; run: norlo status";
    }
    return {};
}

// Words are read from left to right and the first bad one is thrown. The verb comes first, and a
// preset name must follow its verb directly, before the options. When an option is repeated, the
// last value wins.
RemoteCommand RemoteCommand::parse(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        throw RemoteUsageError::noCommand();
    }
    auto verb = parseRemoteVerb(asciiLower(arguments.front()));
    if (!verb) {
        throw RemoteUsageError::unknownVerb(arguments.front());
    }
    std::size_t next = 1;
    std::optional<std::string> presetID;
    if (*verb == RemoteVerb::preset) {
        // A word with a leading dash is taken as an option, so "preset --hold" reports a missing
        // name and not an unknown preset called "--hold".
        if (next >= arguments.size() || arguments[next].starts_with("-")) {
            throw RemoteUsageError::unknownPreset("");
        }
        presetID = matchPreset(arguments[next]);
        ++next;
    }

    std::optional<double> seconds;
    bool hold = false;
    std::optional<double> rpm;
    std::optional<int> fan;
    bool json = false;
    std::vector<std::string> given;
    // Moves next onto the value, and the loop's own increment then steps past it. The following
    // word is taken whatever it looks like: in "--rpm --hold" the value is "--hold", which is
    // refused as a speed. The returned reference points into arguments.
    auto valueOf = [&](const std::string& option) -> const std::string& {
        if (next + 1 >= arguments.size()) {
            throw RemoteUsageError::missingValue(option);
        }
        ++next;
        return arguments[next];
    };
    for (; next < arguments.size(); ++next) {
        const std::string& word = arguments[next];
        // Options, like verbs and preset names, are matched without regard to case.
        const std::string option = asciiLower(word);
        // Recorded in the order typed, for the refusals in assembled; values are skipped by
        // valueOf and do not land here.
        if (option.starts_with("--")) {
            given.push_back(option);
        }
        if (option == "--for") {
            const std::string& value = valueOf(word);
            try {
                seconds = RemoteDuration::seconds(value);
            } catch (const RemoteDuration::Failure&) {
                throw RemoteUsageError::badDuration(value);
            }
        } else if (option == "--hold") {
            hold = true;
        } else if (option == "--rpm") {
            const std::string& value = valueOf(word);
            auto speed = readDecimal(value);
            if (!speed) {
                throw RemoteUsageError::badRPM(value);
            }
            // A number too large for a double arrives here as infinity, so "1e999" is reported as
            // out of range and not as an unreadable speed.
            if (!rpmRange.contains(*speed)) {
                throw RemoteUsageError::rpmOutOfRange(*speed);
            }
            rpm = speed;
        } else if (option == "--fan") {
            const std::string& value = valueOf(word);
            auto index = parseInteger(value);
            // The upper bound must be tested before the cast, which could otherwise turn a huge
            // index into a different fan.
            if (!index || *index < 0 || *index > std::numeric_limits<int>::max()) {
                throw RemoteUsageError::badFan(value);
            }
            fan = static_cast<int>(*index);
        } else if (option == "--json") {
            json = true;
        } else if (word.starts_with("-")) {
            // Stands before the speed hint, so "set -300" is reported as an unknown option.
            throw RemoteUsageError::unknownFlag(word);
        } else if (*verb == RemoteVerb::set && readDecimal(word)) {
            throw RemoteUsageError::speedWithoutOption(word);
        } else {
            throw RemoteUsageError::unexpectedArgument(word);
        }
    }
    return assembled(*verb, seconds, hold, rpm, fan, std::move(presetID), json, given);
}

RemoteCommand RemoteCommand::parse(const Url& url) {
    std::string word;
    if (url.host) {
        word = *url.host;
    } else {
        std::string_view path = url.path;
        // For a path of slashes alone the search finds nothing and returns npos; the minimum
        // limits the removal to the path's length, leaving an empty word that is refused as an
        // unknown verb.
        path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
        word = std::string(path);
    }
    word = asciiLower(word);
    auto verb = parseRemoteVerb(word);
    if (verb == RemoteVerb::status) {
        throw RemoteUsageError::statusInLink();
    }
    if (!verb) {
        throw RemoteUsageError::unknownVerb(word);
    }
    // Rebuilds the command line: host "set" with the query "rpm=2400&fan=0" becomes set --rpm 2400
    // --fan 0.
    std::vector<std::string> words{std::string(toString(*verb))};
    for (const Url::QueryItem& item : url.queryItems()) {
        std::string name = asciiLower(item.name);
        // An item without a value is treated as an empty one: a bare "hold" switches holding on,
        // while a bare "rpm" is refused later as not a speed.
        std::string value = item.value.value_or(std::string());
        if (name == "for" || name == "rpm" || name == "fan") {
            words.push_back("--" + name);
            words.push_back(value);
        } else if (name == "hold") {
            if (value != "0" && asciiLower(value) != "false") {
                words.push_back("--hold");
            }
        } else if (name == "id" && *verb == RemoteVerb::preset) {
            // The id may stand anywhere in the query, but the grammar wants the name right after
            // the verb, hence the insertion at position 1. With a second id the earlier one is
            // pushed back and refused as an unexpected argument.
            words.insert(words.begin() + 1, value);
        } else {
            throw RemoteUsageError::unknownFlag(item.name);
        }
    }
    return parse(words);
}

nlohmann::json RemoteCommand::toJson() const {
    nlohmann::json object{{"verb", toString(verb)}, {"hold", hold}, {"json", json}};
    if (seconds) {
        // JSON has no number for NaN or infinity, so the check comes before the value is stored.
        requireFinite(*seconds, "seconds");
        object["seconds"] = *seconds;
    }
    if (rpm) {
        requireFinite(*rpm, "rpm");
        object["rpm"] = *rpm;
    }
    if (fan) {
        object["fan"] = *fan;
    }
    if (presetID) {
        object["presetID"] = *presetID;
    }
    return object;
}

std::optional<RemoteCommand> RemoteCommand::fromJson(const nlohmann::json& object) {
    // A JsonFieldError from any field, optional ones included, discards the partly filled command,
    // so the caller gets a complete command or none.
    try {
        RemoteCommand command;
        auto verb = parseRemoteVerb(jsonString(object, "verb"));
        if (!verb) {
            return std::nullopt;
        }
        command.verb = *verb;
        command.hold = detail::jsonBool(object, "hold");
        command.json = detail::jsonBool(object, "json");
        if (jsonHasValue(object, "seconds")) {
            command.seconds = jsonNumber(object, "seconds");
        }
        if (jsonHasValue(object, "rpm")) {
            command.rpm = jsonNumber(object, "rpm");
        }
        if (jsonHasValue(object, "fan")) {
            command.fan = detail::jsonIntToken(object, "fan");
        }
        if (jsonHasValue(object, "presetID")) {
            command.presetID = jsonString(object, "presetID");
        }
        return command;
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

} // namespace norlo
