#include "NorloCore/RemoteWire.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "NorloCore/RemoteJson.h"

namespace norlo {

using nlohmann::json;

namespace {

// Compact, and a malformed UTF-8 byte in a name becomes U+FFFD instead of failing the line.
std::string compactLine(const json& object) {
    std::string line = object.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    return line;
}

// Parses without exceptions; discarded on any syntax error.
json parsed(std::string_view bytes) {
    return json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

} // namespace

std::string RemoteWire::encode(const RemoteCommand& command) {
    return compactLine(json{{"v", version}, {"cmd", command.toJson()}});
}

std::string RemoteWire::encode(const RemoteReply& reply) {
    RemoteReply flat = reply;
    std::replace(flat.message.begin(), flat.message.end(), '\n', ' ');
    return compactLine(flat.toJson());
}

std::variant<RemoteCommand, RemoteReply> RemoteWire::decodeCommand(std::string_view bytes) {
    if (bytes.size() > maxBytes) {
        return RemoteReply::refusal(RemoteReply::Code::unreadable, "the command was too long");
    }
    try {
        json envelope = parsed(bytes);
        if (envelope.is_object()) {
            // Any integer token is a version; 1.0 is not an integer here.
            const json* v = detail::field(envelope, "v");
            const json* cmd = detail::field(envelope, "cmd");
            std::optional<RemoteCommand> command = cmd ? RemoteCommand::fromJson(*cmd) : std::nullopt;
            if (v && v->is_number_integer() && command) {
                if (detail::readInt(v) != version) {
                    return RemoteReply::refusal(RemoteReply::Code::version,
                                                "this copy of norlo does not match the running Norlo");
                }
                return *command;
            }
        }
    } catch (const std::exception&) {
        // Falls through to the refusal: nothing the peer sends may end the connection thread.
    }
    return RemoteReply::refusal(RemoteReply::Code::unreadable, "the command could not be read");
}

std::optional<RemoteReply> RemoteWire::decodeReply(std::string_view bytes) {
    try {
        return RemoteReply::fromJson(parsed(bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string_view RemoteWire::firstLine(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\n'));
}

} // namespace norlo
