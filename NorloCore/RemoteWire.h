#pragma once
// The two lines of one control-socket exchange: a versioned request envelope around a command,
// and a bare reply. Both are one line of compact JSON ended by a line feed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteReply.h"

namespace norlo {

struct RemoteWire {
    static constexpr int version = 1;
    // Longest request line accepted, in bytes without its line feed.
    static constexpr std::size_t maxBytes = 4096;

    // The request line {"v":1,"cmd":{...}} and its line feed. Throws JsonFieldError (JsonFields.h) when a
    // number cannot be carried (not-a-number, an infinity).
    static std::string encode(const RemoteCommand& command);
    // The reply line with its line feed; line feeds inside the message become spaces. Throws
    // JsonFieldError (JsonFields.h) under the same condition.
    static std::string encode(const RemoteReply& reply);

    // The request bytes without their line feed: the command, or the refusal to send back.
    // Never throws.
    static std::variant<RemoteCommand, RemoteReply> decodeCommand(std::string_view bytes);
    // The reply bytes without their line feed; absent when they do not decode. Never throws.
    static std::optional<RemoteReply> decodeReply(std::string_view bytes);

    // The bytes before the first line feed, or all of them when there is none.
    static std::string_view firstLine(std::string_view bytes);
};

} // namespace norlo
