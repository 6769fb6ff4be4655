#pragma once
// The SMC transport over the norlo-smc-emu device socket.
//
// Framing, integers little-endian: the client opens with "NSMC", a u32 version and the class name in 32
// zero-padded bytes, and the device answers an i32 IOKit code (0, or not found for a class it does not
// offer). Then each call is a u32 selector and the 80-byte block, answered by an i32 IOKit code and the
// 80-byte block. Closing the socket closes the connection. A control client opens with "NCTL" and the
// version instead and sends text lines ("set KEY VALUE", "load X"), each answered "ok" or "err REASON".

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "NorloSMC/SmcTransport.h"

namespace norlo {

struct SmcSocketFraming {
    static constexpr std::array<char, 4> callMagic{'N', 'S', 'M', 'C'};
    static constexpr std::array<char, 4> controlMagic{'N', 'C', 'T', 'L'};
    static constexpr uint32_t version = 1;
    static constexpr size_t classNameBytes = 32;
    static constexpr size_t helloBytes = 4 + 4 + classNameBytes;
    // The emulator's default socket, found when it exists and belongs to root.
    static constexpr const char* defaultSocketPath = "/run/norlo-smc-emu.sock";
    static constexpr const char* socketVariable = "NORLO_SMC_SOCKET";
    // How long a call may wait for the device.
    static constexpr double timeoutSeconds = 5;

    static void putU32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
    static uint32_t getU32(const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

class SocketSmcTransport : public SmcTransport {
public:
    explicit SocketSmcTransport(std::string socketPath) : path_(std::move(socketPath)) {}
    ~SocketSmcTransport() override;

    uint32_t matchingService(std::string_view className) override;
    int32_t openService(uint32_t service, uint32_t type, uint32_t& connection) override;
    void releaseObject(uint32_t object) override;
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const SMCParamStruct& input,
                             SMCParamStruct& output) override;
    void closeService(uint32_t connection) override;

    // One control line to the device ("set TCMz 90"); its reply line, or absent when it cannot be reached.
    static std::optional<std::string> control(const std::string& socketPath, const std::string& line);

private:
    static constexpr uint32_t handle = 1;
    std::string path_;
    int fd_ = -1;
    bool opened_ = false;
};

} // namespace norlo
