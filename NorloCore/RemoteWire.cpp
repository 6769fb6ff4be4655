/*
 * Writes commands and replies as single lines of JSON and reads them back. A request passes the
 * length limit, the parser, the envelope check and the command's own decoding before its version
 * is compared; a failure at any step yields a refusal ready to send back.
 */
#include "NorloCore/RemoteWire.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"

namespace norlo {

using nlohmann::json;

namespace {

// Compact, and a malformed UTF-8 byte in a name becomes U+FFFD instead of failing the line.
std::string compactLine(const json& object) {
    // An indent of -1 adds no line breaks and the dump escapes those inside strings, so the one
    // appended below is the only line feed in the line.
    std::string line = object.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    return line;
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
    // Checked before parsing, so an overlong request costs no parse; exactly 4096 bytes still
    // pass.
    if (bytes.size() > maxBytes) {
        return RemoteReply::refusal(RemoteReply::Code::unreadable, "the command was too long");
    }
    auto envelope = parseJsonText(bytes);
    if (envelope && envelope->is_object()) {
        // Any integer token is a version; 1.0 is not an integer here.
        auto v = envelope->find("v");
        auto cmd = envelope->find("cmd");
        if (v != envelope->end() && v->is_number_integer() && cmd != envelope->end()) {
            if (auto command = RemoteCommand::fromJson(*cmd)) {
                // Compared only after the command has decoded: version 2 with a readable command
                // is refused as "version", but with an unknown command as "unreadable".
                if (*v != version) {
                    return RemoteReply::refusal(RemoteReply::Code::version,
                                                "this copy of norlo does not match the running Norlo");
                }
                return *command;
            }
        }
    }
    return RemoteReply::refusal(RemoteReply::Code::unreadable, "the command could not be read");
}

std::optional<RemoteReply> RemoteWire::decodeReply(std::string_view bytes) {
    auto object = parseJsonText(bytes);
    return object ? RemoteReply::fromJson(*object) : std::nullopt;
}

std::string_view RemoteWire::firstLine(std::string_view bytes) {
    // Without a line feed find gives npos, which substr cuts down to the full length.
    return bytes.substr(0, bytes.find('\n'));
}

} // namespace norlo
