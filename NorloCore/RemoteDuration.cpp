#include "NorloCore/RemoteDuration.h"

#include <charconv>
#include <system_error>

namespace norlo {

double RemoteDuration::seconds(std::string_view text) {
    auto unreadable = [&] { return Failure(Failure::Kind::unreadable, std::string(text)); };
    if (text.empty()) {
        throw unreadable();
    }
    double unit = 1;
    std::string_view number = text;
    switch (text.back()) {
    case 's':
    case 'S':
        number.remove_suffix(1);
        break;
    case 'm':
    case 'M':
        unit = 60;
        number.remove_suffix(1);
        break;
    case 'h':
    case 'H':
        unit = 3600;
        number.remove_suffix(1);
        break;
    default:
        break;
    }
    if (number.empty()) {
        throw unreadable();
    }
    // Only ASCII digits and one "." read as a number; any other character, numerals of other
    // scripts included, makes the word unreadable.
    int points = 0;
    bool digits = false;
    for (char ch : number) {
        if (ch == '.') {
            ++points;
        } else if (ch >= '0' && ch <= '9') {
            digits = true;
        } else {
            throw unreadable();
        }
    }
    if (points > 1 || !digits) {
        throw unreadable();
    }
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too many digits for a double: either far beyond a day or vanishingly small.
        throw Failure(Failure::Kind::outOfRange, std::string(text));
    }
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        throw unreadable();
    }
    value *= unit;
    if (!range.contains(value)) {
        throw Failure(Failure::Kind::outOfRange, std::string(text));
    }
    return value;
}

} // namespace norlo
