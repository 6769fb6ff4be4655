/*
 * Finds out why a systemd service is failing and words it for the user. query() runs systemctl
 * show and hands the output to parse(), which picks properties out with value() and settles on one
 * of the kinds; reasonLine() turns that kind into a localised sentence. Separately, logTail()
 * condenses the end of a log, and logTailOfFile() feeds it from a file. Nothing is kept between
 * calls.
 */
#include "NorloSMC/HelperDiagnosis.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NorloCore/Localization.h"
#include "NorloCore/TextTrim.h"

// NOLINTNEXTLINE(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE.
extern char** environ;

namespace norlo {

namespace {

std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

} // namespace

std::optional<std::string> HelperExitReason::value(const std::string& key, const std::string& text) {
    for (const auto& raw : nonEmptyLines(text)) {
        std::string line(trimWhitespace(raw));
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        std::string rest(trimWhitespace(line.substr(key.size())));
        // The key must be the whole name: when looking for Result, the line ResultX=1 leaves X=1,
        // which does not start with an equals sign, and is passed over.
        if (rest.empty() || rest.front() != '=') {
            continue;
        }
        std::string v(trimWhitespace(rest.substr(1)));
        if (v.empty()) {
            return std::nullopt;
        }
        return v;
    }
    return std::nullopt;
}

HelperExitReason HelperExitReason::parse(const std::string& showOutput) {
    // Tested before Result, because systemctl can show Result=success for a unit it does not know,
    // which would pass as healthy below.
    if (value("LoadState", showOutput) == "not-found") {
        return {NotLoaded{}};
    }
    auto result = value("Result", showOutput);
    if (!result || *result == "success") {
        return {Healthy{}};
    }
    auto status = value("ExecMainStatus", showOutput);
    if (status == std::to_string(execFailureStatus) || result->rfind("exec", 0) == 0) {
        return {SignatureRejected{}};
    }
    std::string text = *result;
    // Result exit-code with status 1 becomes "exit-code (status 1)"; with status 203 it has
    // already returned above.
    if (status && *status != "0") {
        text += " (status " + *status + ")";
    }
    return {Other{text}};
}

HelperExitReason HelperExitReason::query(const HelperLayout& layout) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {Healthy{}};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on stdout and stderr do not inherit the close-on-exec flag, so they survive
    // into systemctl while both original pipe ends close there.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::string unit = HelperLayout::unitName;
    const char* argv[] = {layout.systemctl.c_str(), "show", unit.c_str(),
                          "--property=LoadState,ActiveState,Result,ExecMainStatus,ExecMainCode", nullptr};
    pid_t pid = 0;
    int rc =
        ::posix_spawn(&pid, layout.systemctl.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    // The parent must also give up its write end, or the read loop below would never see end of
    // file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return {Healthy{}};
    }
    std::string out;
    char buf[1024];
    ssize_t n;
    // Drained before waitpid(): a child blocked on a full pipe would never exit.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            out.append(buf, size_t(n));
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit status plays no part: output without a Result line counts as healthy unless
    // LoadState is not-found.
    return parse(out);
}

std::string HelperDiagnosis::reasonLine(const HelperExitReason& reason) {
    struct Visitor {
        std::string operator()(const HelperExitReason::Other& o) const {
            return L("systemd reports: %@", {o.text});
        }
        std::string operator()(const HelperExitReason::NotLoaded&) const {
            return L("systemd has no record of the helper.");
        }
        std::string operator()(const HelperExitReason::SignatureRejected&) const {
            return L("The system refused to start the helper \xE2\x80\x94 its signature is not valid on this "
                     "Mac.");
        }
        std::string operator()(const HelperExitReason::Healthy&) const { return {}; }
    };
    std::string sentence = std::visit(Visitor{}, reason.kind);
    return sentence.empty() ? sentence : "\n\n" + sentence;
}

std::optional<std::string> HelperDiagnosis::logTail(const std::string& logText, int lines) {
    struct Run {
        std::string line;
        int count;
    };
    std::vector<Run> runs;
    for (auto& line : nonEmptyLines(logText)) {
        if (!runs.empty() && runs.back().line == line) {
            ++runs.back().count;
        } else {
            runs.push_back({line, 1});
        }
    }
    if (runs.empty()) {
        return std::nullopt;
    }
    // The limit counts runs, not raw lines: for a, a, b a limit of 1 gives just b, and 2 gives a
    // with its ×2 and then b. Zero or less yields an empty string, not an absent one.
    size_t keep = lines < 0 ? 0 : std::min(runs.size(), size_t(lines));
    std::string out;
    for (size_t i = runs.size() - keep; i < runs.size(); ++i) {
        if (!out.empty()) {
            out += "\n";
        }
        out += runs[i].line;
        if (runs[i].count >= 2) {
            out += "  \xC3\x97" + std::to_string(runs[i].count);
        }
    }
    return out;
}

std::optional<std::string> HelperDiagnosis::logTailOfFile(const std::string& path, int lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream ss;
    // An empty file leaves ss empty, so logTail() finds no runs and the result is absent, as for a
    // file that cannot be opened.
    ss << in.rdbuf();
    return logTail(ss.str(), lines);
}

} // namespace norlo
