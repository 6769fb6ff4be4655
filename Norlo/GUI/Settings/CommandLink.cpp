/*
 * Finds an existing command link and composes the shell line that would create one. Folder lists
 * run in order of preference, and both the search and the composer walk them from the front. File
 * system questions go through the Probe passed in, so the choice of folder depends only on the
 * arguments.
 */
#include "Norlo/GUI/Settings/CommandLink.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

#include "NorloSMC/HelperInstall.h"

namespace norlo {

// The error_code overload keeps a failed lookup from throwing; it counts as absent.
CommandLink::Probe CommandLink::Probe::system() {
    return {[](const std::string& path) {
                std::error_code ec;
                return std::filesystem::exists(path, ec);
            },
            [](const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }};
}

std::vector<std::string> CommandLink::candidates(const std::string& home) {
    return {home + "/.local/bin", systemFolder};
}

std::vector<std::string> CommandLink::standardCandidates() {
    std::string home;
    // An empty HOME counts as unset; otherwise the first candidate would become /.local/bin at the
    // root.
    if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    }
    if (home.empty()) {
        return {systemFolder};
    }
    return candidates(home);
}

std::optional<std::string> CommandLink::linkedCommandPath(const std::vector<std::string>& folders,
                                                          const Probe& probe) {
    for (const auto& folder : folders) {
        // commandName brings its own slash, so /usr/local/bin gives /usr/local/bin/norlo.
        std::string path = folder + commandName;
        if (probe.exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

std::string CommandLink::installCommand(const std::optional<std::string>& executablePath,
                                        const std::vector<std::string>& folders, const Probe& probe) {
    const std::string source = HelperInstall::shellQuote(executablePath.value_or(fallbackExecutable));
    for (const auto& folder : folders) {
        if (probe.exists(folder) && probe.writable(folder)) {
            return "ln -sf " + source + " " + shellWord(folder + commandName);
        }
    }
    // No folder was both present and writable, so the last one is used with sudo; an empty list
    // falls back to systemFolder.
    const std::string target = folders.empty() ? std::string(systemFolder) : folders.back();
    std::string link = "sudo ln -sf " + source + " " + shellWord(target + commandName);
    if (probe.exists(target)) {
        return link;
    }
    // Both halves need sudo, since it covers only its own command, and && skips the link if mkdir
    // fails.
    return "sudo mkdir -p " + shellWord(target) + " && " + link;
}

std::string CommandLink::shellWord(const std::string& path) {
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
               c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@' || c == '%';
    };
    // The empty check matters because all_of is true for an empty string, and an unquoted empty
    // word would vanish from the command line.
    if (!path.empty() && std::all_of(path.begin(), path.end(), plain)) {
        return path;
    }
    return HelperInstall::shellQuote(path);
}

} // namespace norlo
