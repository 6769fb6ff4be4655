/*
 * Runs the program as a command-line client when its arguments ask for one. The run method
 * supplies a sender that talks to the control socket, and execute parses the words, calls that
 * sender and collects text for both output streams along with an exit code. A reply goes through
 * answer, which picks the text, while status picks the code and refusalHint adds advice. Nothing
 * is printed until execute has returned, and a launch without a command goes back to the caller
 * untouched.
 */
#include "Norlo/Launch/CLIMode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Norlo/Launch/AppVersion.h"
#include "Norlo/Launch/RunningExecutable.h"
#include "NorloCore/FanPreset.h"
#include "NorloSMC/ControlClient.h"
#include "NorloSMC/ControlListener.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/SysfsRoot.h"
#include "NorloSMC/SysfsSmcTransport.h"
#include "NorloSMC/UserFolders.h"

namespace norlo {

namespace {

// A write may take only part of the text, as a pipe can, so each round resumes at done. The first
// error or zero result ends it without a report, and the exit code is unaffected.
void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += size_t(n);
    }
}

} // namespace

std::string CLIMode::usageText() {
    std::string presets;
    // Joined from the preset list itself, so a preset added there shows up in the usage text
    // without an edit here.
    for (FanPreset p : allFanPresets) {
        presets += (presets.empty() ? "" : "|") + std::string(toString(p));
    }
    return "norlo \xE2\x80\x94 drive Norlo from the command line\n"
           "\n"
           "USAGE\n"
           "  norlo boost   [--for <duration>]\n"
           "  norlo set     --rpm <n> [--fan <n>] [--for <duration> | --hold]\n"
           "  norlo preset  <" +
           presets +
           "> [--for <duration> | --hold]\n"
           "  norlo auto    [--fan <n>]\n"
           "  norlo status  [--json]\n"
           "  norlo version\n"
           "\n"
           "DURATION\n"
           "  5s, 90s, 10m, 2h, or a bare number of seconds. 1s to 24h.\n"
           "  Commands last 60 seconds unless told otherwise; --hold pins them\n"
           "  until something takes them back.\n"
           "\n"
           "EXIT\n"
           "  0 ok   1 usage   2 Norlo is not running\n"
           "  3 control from other apps is turned off in Norlo's settings\n"
           "  4 fan control unavailable (no fans, or no privileged helper)\n"
           "  5 refused: the fans did not take the command, no such fan or preset,\n"
           "    Norlo busy or shutting down, or any other refusal";
}

// The exit code follows the reply's code, and the values must agree with the EXIT table in
// usageText. A refusal without a code equals none of the cases and falls through to refused.
int CLIMode::status(const RemoteReply& reply) {
    if (reply.ok) {
        return ok;
    }
    if (reply.code == RemoteReply::Code::disabled) {
        return disabled;
    }
    if (reply.code == RemoteReply::Code::noControl || reply.code == RemoteReply::Code::noFans) {
        return unavailable;
    }
    return refused;
}

bool CLIMode::matches(std::string_view word, std::initializer_list<std::string_view> alternatives) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::string_view a : alternatives) {
        // Sizes are compared first because std::equal takes its length from the first range alone
        // and would read past a shorter word. Only A to Z are folded, whatever the locale.
        if (a.size() == word.size() && std::equal(a.begin(), a.end(), word.begin(),
                                                  [&](char x, char y) { return lower(x) == lower(y); })) {
            return true;
        }
    }
    return false;
}

std::string CLIMode::notRunningText() {
    return "norlo: Norlo is not running\n  start it with: norlo &\n";
}

bool CLIMode::helperInstalled() {
    // Tests only that the socket's path exists; it does not tell whether a helper is answering on
    // it.
    return ::access(HelperClient::defaultSocketPath, F_OK) == 0;
}

std::string CLIMode::refusalHint(const RemoteReply& reply, bool helperPresent) {
    // Later lines dereference the code, so a reply without one has to leave here.
    if (reply.ok || !reply.code) {
        return {};
    }
    if (*reply.code == RemoteReply::Code::disabled) {
        std::string file = UserFolders::configHome().value_or("~/.config") + "/norlo/defaults.json";
        // Where Settings is, said for a desktop with a tray and for one without; one kind of apostrophe.
        return "  turn on \"Control from other apps\" under FROM OTHER APPS in Norlo\xE2\x80\x99s Settings\n"
               "  (Settings\xE2\x80\xA6 in its tray menu or its window\xE2\x80\x99s Norlo menu), or set "
               "\"norlo.remoteControl\": true in " +
               file + "\n";
    }
    // The flag is wider than its name: answer also passes true when the kernel driver keeps the
    // fans, and then no install advice is given.
    if (*reply.code == RemoteReply::Code::noControl && !helperPresent) {
        return "  install the helper from Norlo\xE2\x80\x99s Settings, or in a terminal: sudo " +
               runningExecutable().value_or("norlo") + " --install-helper\n";
    }
    if (*reply.code == RemoteReply::Code::version) {
        return "  use the norlo command of the running Norlo, or quit it and start this one\n";
    }
    return {};
}

int CLIMode::answer(const RemoteReply& reply, bool json, std::string& out, std::string& err) {
    if (reply.ok) {
        if (json && reply.status) {
            try {
                // The text is complete before it is appended, so if toJson or dump throws, out is
                // still unchanged and the sentence below goes in alone.
                out += reply.status->toJson().dump(2) + "\n";
                return ok;
            } catch (const std::exception&) {
                // A status that cannot be written as JSON: print the sentence instead.
            }
        }
        out += reply.message + "\n";
        return ok;
    }
    // The helper is offered only where installing it would help: not where one is installed (it is stuck,
    // or the SMC stopped answering), nor where the kernel's driver keeps the fans to itself.
    bool helperWouldNotHelp = true;
    if (reply.code == RemoteReply::Code::noControl) {
        // The driver is looked up only when no helper socket exists. For other codes the value
        // stays true, which is harmless because refusalHint reads it for noControl alone.
        helperWouldNotHelp =
            helperInstalled() || SysfsSmcTransport::driverKeepsTheFans(SysfsRoot::current()).has_value();
    }
    err += "norlo: " + reply.message + "\n" + refusalHint(reply, helperWouldNotHelp);
    return status(reply);
}

// Returns the exit code, or nullopt when the arguments hold no command and the normal launch
// should go on. It touches no stream and reaches the application only through send, so any
// callable can stand in for the socket.
std::optional<int> CLIMode::execute(const std::vector<std::string>& arguments, const Sender& send,
                                    std::string& out, std::string& err) {
    // Skips the program name. With one argument or none, both ends are the same iterator and words
    // is empty, so the call to front below is guarded by the empty test.
    std::vector<std::string> words(arguments.size() > 1 ? arguments.begin() + 1 : arguments.end(),
                                   arguments.end());
    if (words.empty() || words.front().rfind("-psn_", 0) == 0) {
        return std::nullopt;
    }
    const std::string& first = words.front();
    // Help and version are settled before parsing and sending, so they work while Norlo is not
    // running.
    if (matches(first, {"help", "--help", "-h"})) {
        out += usageText() + "\n";
        return ok;
    }
    if (matches(first, {"version", "--version"})) {
        out += AppVersion::shortVersion() + "\n";
        return ok;
    }
    RemoteCommand command;
    try {
        command = RemoteCommand::parse(words);
    } catch (const RemoteUsageError& e) {
        err += "norlo: " + e.message() + "\n";
        return usage;
    } catch (const std::exception& e) {
        err += std::string("norlo: ") + e.what() + "\n";
        return usage;
    }
    SendResult result = send(command);
    if (!result.reply) {
        // A timeout is kept apart from the other failures because the command may have arrived: it
        // ends with refused, while the rest end with notReachable and the advice to start Norlo.
        if (result.failure == SendFailure::timedOut) {
            // The application is there but busy: it may still carry the command out.
            err += "norlo: Norlo did not answer in time; the command may still be carried out\n";
            return refused;
        }
        err += notRunningText();
        return notReachable;
    }
    return answer(*result.reply, command.json, out, err);
}

// Returns false only when there was no command; otherwise the process ends here and the caller
// never resumes.
bool CLIMode::run(const std::vector<std::string>& arguments) {
    std::string out, err;
    auto sender = [](const RemoteCommand& command) {
        SendResult result;
        auto path = ControlListener::defaultSocketPath();
        if (!path) {
            return result; // no private directory: nothing to talk to
        }
        ControlClient client(*path);
        auto answer = client.send(command);
        if (auto* reply = std::get_if<RemoteReply>(&answer)) {
            result.reply = *reply;
        } else {
            // Maps the client's errors onto SendFailure, the only failure type execute knows.
            switch (std::get<ControlClientError>(answer)) {
            case ControlClientError::notRunning:
                result.failure = SendFailure::notRunning;
                break;
            case ControlClientError::unreadable:
                result.failure = SendFailure::unreadable;
                break;
            case ControlClientError::timedOut:
                result.failure = SendFailure::timedOut;
                break;
            }
        }
        return result;
    };
    auto status = execute(arguments, sender, out, err);
    if (!status) {
        return false;
    }
    writeAll(STDOUT_FILENO, out);
    writeAll(STDERR_FILENO, err);
    // _Exit runs no destructors or atexit handlers and need not flush stdio buffers, so the text
    // has to go out through writeAll first.
    std::_Exit(*status);
}

} // namespace norlo
