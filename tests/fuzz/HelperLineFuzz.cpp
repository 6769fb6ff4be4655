// The helper's request and reply parsers on arbitrary bytes: nothing may crash, every accepted request
// is within the protocol's limits and encodes back to a line that parses to the same command, and every
// accepted reply encodes back to a line that parses to the same reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "NorloSMC/HelperProtocol.h"

using namespace norlo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (auto command = HelperProtocol::parse(line)) {
        if (auto set = std::get_if<HelperCommand::Set>(&command->kind)) {
            if (set->fan < 0 || set->fan > HelperProtocol::maxFan || set->rpm < 0 ||
                set->rpm > HelperProtocol::maxRPM)
                std::abort();
        }
        if (auto fan = std::get_if<HelperCommand::Auto>(&command->kind)) {
            if (fan->fan < 0 || fan->fan > HelperProtocol::maxFan)
                std::abort();
        }
        auto encoded = HelperProtocol::encode(*command);
        if (!encoded || HelperProtocol::parse(*encoded) != command)
            std::abort();
    }
    if (auto reply = HelperProtocol::parseReply(line)) {
        // A reply re-encoded reads back the same. Its text came from a trimmed line, so it ends in no white
        // space that trimming the encoded line could drop.
        auto again = HelperProtocol::parseReply(HelperProtocol::encode(*reply));
        if (!again || *again != *reply)
            std::abort();
    }
    return 0;
}
