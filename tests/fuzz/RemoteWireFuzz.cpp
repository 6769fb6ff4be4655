// The control wire's decoders on arbitrary bytes: a request decodes to a command that writes back
// to the same command, or to a ready refusal; a reply decodes to a reply that writes back to itself
// (its message flattened to one line), or to nothing. Nothing throws.
#include "NorloCore/RemoteWire.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    auto request = norlo::RemoteWire::decodeCommand(bytes);
    if (const auto* command = std::get_if<norlo::RemoteCommand>(&request)) {
        std::string line = norlo::RemoteWire::encode(*command);
        auto again = norlo::RemoteWire::decodeCommand(norlo::RemoteWire::firstLine(line));
        if (line.size() <= norlo::RemoteWire::maxBytes + 1 &&
            (!std::holds_alternative<norlo::RemoteCommand>(again) ||
             std::get<norlo::RemoteCommand>(again) != *command)) {
            std::abort();
        }
    } else {
        const auto& refusal = std::get<norlo::RemoteReply>(request);
        if (refusal.ok || refusal.status || !refusal.code ||
            (*refusal.code != "unreadable" && *refusal.code != "version")) {
            std::abort();
        }
    }

    if (auto reply = norlo::RemoteWire::decodeReply(bytes)) {
        std::string line = norlo::RemoteWire::encode(*reply);
        if (line.find('\n') != line.size() - 1) {
            std::abort();
        }
        auto again = norlo::RemoteWire::decodeReply(norlo::RemoteWire::firstLine(line));
        std::replace(reply->message.begin(), reply->message.end(), '\n', ' ');
        if (!again || *again != *reply) {
            std::abort();
        }
    }
    return 0;
}
