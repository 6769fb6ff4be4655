#pragma once
// The `norlo` command line: help, version, or one command sent to the running application.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteReply.h"

namespace norlo {

struct CLIMode {
    // How one exchange with the application ended, when it gave no reply.
    enum class SendFailure { notRunning, unreadable, timedOut };
    struct SendResult {
        std::optional<RemoteReply> reply;
        SendFailure failure = SendFailure::notRunning;
    };
    using Sender = std::function<SendResult(const RemoteCommand&)>;

    // Exit statuses.
    static constexpr int ok = 0, usage = 1, notReachable = 2, disabled = 3, unavailable = 4, refused = 5;

    // False when the process goes on as the application; otherwise handles the invocation and ends
    // the process with its status.
    static bool run(const std::vector<std::string>& arguments);

    // The same without ending the process: absent to go on as the application, else the exit status.
    static std::optional<int> execute(const std::vector<std::string>& arguments, const Sender& send,
                                      std::string& out, std::string& err);

    static std::string usageText();
    // The exit status of a reply.
    static int status(const RemoteReply& reply);
    // Prints a reply as the command line does (the sentence, or the status as JSON when asked for; a
    // refusal with where to change what refused it) and returns the exit status.
    static int answer(const RemoteReply& reply, bool json, std::string& out, std::string& err);
    // The lines after a refusal that say where to change what refused it; empty when nothing can.
    // "no_control" also covers an SMC that stopped answering and a driver that takes no speeds: the
    // helper is offered only where none is installed.
    static std::string refusalHint(const RemoteReply& reply, bool helperPresent);
    // Whether the helper's socket exists: a helper is installed and running.
    static bool helperInstalled();
    // The exact text of the "not running" refusal (exit 2).
    static std::string notRunningText();

    // True when word is one of the alternatives, letter case aside: verbs and options are matched
    // without regard to case, as URLs and preset names are.
    static bool matches(std::string_view word, std::initializer_list<std::string_view> alternatives);
};

} // namespace norlo
