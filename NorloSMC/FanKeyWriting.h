#pragma once
// The key reader and writer the fan-write sequences take, so that the helper daemon and a process
// running as root share one implementation of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norlo {

// A fan's SMC key: "F", the fan's index and the quantity's letters, e.g. fanKey(0, "Ac") is "F0Ac".
inline std::string fanKey(int index, const char* suffix) {
    return "F" + std::to_string(index) + suffix;
}

// A key's raw reading: its SMC data type and bytes (SMCConnection::Reading; decoding lives there).
struct SMCReading {
    std::string dataType; // four characters, e.g. "flt ", "ui8 "
    std::vector<uint8_t> bytes;
    // The bytes decoded by type ("flt ", "fpe2", "sp78", "ui8 ", "ui16", "ui32"); absent for any other
    // type or too few bytes. Defined with SMCConnection.
    std::optional<double> value() const;
    bool operator==(const SMCReading&) const = default;
};

class FanKeyWriting {
public:
    virtual ~FanKeyWriting() = default;
    virtual std::optional<SMCReading> read(const std::string& key) = 0;
    // Both throw FanControlError.
    virtual void write(const std::string& key, const std::vector<uint8_t>& bytes) = 0;
    virtual void write(const std::string& key, float value) = 0;
};

} // namespace norlo
