// The command grammar on arbitrary words and URLs: it must accept or refuse with a usage error,
// and every command it accepts keeps the grammar's promises and crosses the wire unchanged.
// Input: a first byte 'u' reads the rest as one URL; otherwise the rest are words separated by
// zero bytes.
#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteDuration.h"
#include "NorloCore/RemoteWire.h"
#include "NorloCore/Url.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

// Aborts unless the fields fit the verb and the command survives the wire. Both the URL and the
// word route end here.
void check(const norlo::RemoteCommand& command) {
    using norlo::RemoteVerb;
    bool lasting = command.verb == RemoteVerb::boost || command.verb == RemoteVerb::set ||
                   command.verb == RemoteVerb::preset;
    // Equal means both or neither: a hold with seconds gives true == true, and no hold without
    // seconds gives false == false. A lasting command must have exactly one.
    if (lasting && command.hold == command.seconds.has_value()) {
        std::abort();
    }
    if (!lasting && (command.hold || command.seconds)) {
        std::abort();
    }
    if (command.seconds && !norlo::RemoteDuration::range.contains(*command.seconds)) {
        std::abort();
    }
    if (command.rpm && !norlo::RemoteCommand::rpmRange.contains(*command.rpm)) {
        std::abort();
    }
    // An rpm comes with set and with no other verb; a fan is optional, but not negative.
    if ((command.rpm.has_value() != (command.verb == RemoteVerb::set)) || (command.fan && *command.fan < 0)) {
        std::abort();
    }
    if (command.json && command.verb != RemoteVerb::status) {
        std::abort();
    }
    std::string line = norlo::RemoteWire::encode(command);
    auto decoded = norlo::RemoteWire::decodeCommand(norlo::RemoteWire::firstLine(line));
    // A longer line is still decoded, but its result is not judged. The alternative is tested
    // first because std::get throws on the wrong one.
    if (line.size() <= norlo::RemoteWire::maxBytes + 1 &&
        (!std::holds_alternative<norlo::RemoteCommand>(decoded) ||
         std::get<norlo::RemoteCommand>(decoded) != command)) {
        std::abort();
    }
}

} // namespace

// Only a usage error is caught, so any other exception escapes and counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    try {
        if (!input.empty() && input.front() == 'u') {
            auto url = norlo::Url::parse(std::string_view(input).substr(1));
            if (!url) {
                return 0;
            }
            // The result is dropped; the call is here only to run on arbitrary queries.
            url->queryItems();
            auto command = norlo::RemoteCommand::parse(*url);
            // A URL must not yield status, so this is checked here, where the route is still
            // known.
            if (command.verb == norlo::RemoteVerb::status) {
                std::abort();
            }
            check(command);
        } else {
            std::vector<std::string> words;
            std::size_t start = input.empty() ? 0 : 1;
            // With <=, a zero byte at the end adds an empty last word: "xset\0" gives "set" and
            // "". A lone "x" gives one empty word, and empty input gives none.
            while (start <= input.size() && !input.empty()) {
                std::size_t end = input.find('\0', start);
                if (end == std::string::npos) {
                    end = input.size();
                }
                words.push_back(input.substr(start, end - start));
                start = end + 1;
            }
            check(norlo::RemoteCommand::parse(words));
        }
    } catch (const norlo::RemoteUsageError& error) {
        // A refusal is a valid outcome, but it must carry a message.
        if (error.message().empty()) {
            std::abort();
        }
    }
    return 0;
}
