#pragma once
// The hardware boundary of the SMC connection: the five IOKit operations it uses, behind an interface so
// that the connection runs over a device emulator here and over IOKit where there is one.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norlo {

// IOKit return codes, with their numeric values.
struct IOKitReturn {
    static constexpr int32_t success = 0;
    static constexpr int32_t error = static_cast<int32_t>(0xE00002BC);
    static constexpr int32_t notPrivileged = static_cast<int32_t>(0xE00002C1);
    static constexpr int32_t badArgument = static_cast<int32_t>(0xE00002C2);
    static constexpr int32_t unsupported = static_cast<int32_t>(0xE00002C7);
    static constexpr int32_t notResponding = static_cast<int32_t>(0xE00002ED);
    static constexpr int32_t notFound = static_cast<int32_t>(0xE00002F0);
};

// The 80-byte parameter block exchanged whole with the SMC user client. Integers are in the machine's
// native byte order; every field not set is zero.
struct SMCParamStruct {
    static constexpr size_t size = 80;
    static constexpr size_t maxBytes = 32;

    // Commands of the command byte.
    static constexpr uint8_t readKeyInfo = 9;
    static constexpr uint8_t readBytes = 5;
    static constexpr uint8_t writeBytes = 6;
    static constexpr uint8_t keyAtIndex = 8;

    std::array<uint8_t, size> raw{};

    uint32_t keyCode() const { return u32(0); }
    void setKeyCode(uint32_t v) { setU32(0, v); }
    uint32_t dataSize() const { return u32(28); }
    void setDataSize(uint32_t v) { setU32(28, v); }
    uint32_t dataType() const { return u32(32); }
    void setDataType(uint32_t v) { setU32(32, v); }
    uint8_t result() const { return raw[40]; }
    void setResult(uint8_t v) { raw[40] = v; }
    uint8_t command() const { return raw[42]; }
    void setCommand(uint8_t v) { raw[42] = v; }
    uint32_t index() const { return u32(44); }
    void setIndex(uint32_t v) { setU32(44, v); }
    std::span<uint8_t, maxBytes> bytes() { return std::span<uint8_t, maxBytes>(raw.data() + 48, maxBytes); }
    std::span<const uint8_t, maxBytes> bytes() const {
        return std::span<const uint8_t, maxBytes>(raw.data() + 48, maxBytes);
    }

    bool operator==(const SMCParamStruct&) const = default;

private:
    uint32_t u32(size_t offset) const {
        uint32_t v;
        std::memcpy(&v, raw.data() + offset, sizeof v);
        return v;
    }
    void setU32(size_t offset, uint32_t v) { std::memcpy(raw.data() + offset, &v, sizeof v); }
};

// Exactly the IOKit operations the connection needs. Handles are IOKit's 32-bit object names; 0 is none.
class SmcTransport {
public:
    // The structure method the SMC user client answers parameter blocks on.
    static constexpr uint32_t smcSelector = 2;

    virtual ~SmcTransport() = default;
    // The first service matching a class name ("AppleSMC", "AppleSMCKeysEndpoint"), or 0.
    virtual uint32_t matchingService(std::string_view className) = 0;
    // Opens a user-client connection of the given type for this task; an IOKit return code.
    virtual int32_t openService(uint32_t service, uint32_t type, uint32_t& connection) = 0;
    virtual void releaseObject(uint32_t object) = 0;
    // Calls a structure method with an 80-byte input and output block; an IOKit return code.
    virtual int32_t callStructMethod(uint32_t connection, uint32_t selector, const SMCParamStruct& input,
                                     SMCParamStruct& output) = 0;
    virtual void closeService(uint32_t connection) = 0;
    // Why this SMC takes no fan speeds at all, as a sentence for the user (a driver that keeps the fans
    // to itself), in English and marked with Lkey: the application looks it up in the user's language.
    // Absent when writes may be tried.
    virtual std::optional<std::string> fanControlUnavailable() const { return std::nullopt; }
    // The sensor's own name where the hardware knows a temperature key by a name rather than by an SMC key
    // (a driver label such as "NAND Flash Temperature"); absent for an ordinary SMC key.
    virtual std::optional<std::string> sensorName(std::string_view /*key*/) const { return std::nullopt; }
    // Why the fan with this index must be left to the system and only monitored, as a sentence for the user
    // (marked with Lkey, looked up by the application); absent when it may be commanded.
    virtual std::optional<std::string> fanLeftToSystem(int /*fanIndex*/) const { return std::nullopt; }
    // Whether reading a fan's mode key tells what the hardware holds; false where the mode is only
    // what this connection remembers of its own writes.
    virtual bool readsFanModes() const { return true; }
};

// The transport this machine offers: the socket named by NORLO_SMC_SOCKET; else the emulator's default
// socket when it exists and belongs to root; else none (as on a machine without an SMC).
std::unique_ptr<SmcTransport> makeDefaultSmcTransport();

} // namespace norlo
