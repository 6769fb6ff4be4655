#pragma once
// Putting the `norlo` command on the shell's search path: whether a link already exists in one of the
// usual command folders, and the one-line command that makes it. The command is only shown for the user
// to paste into a terminal; nothing here runs it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norlo {

struct CommandLink {
    // What the rules ask of the file system; tests answer from temporary folders.
    struct Probe {
        // True when something exists at the path, links followed (a dangling link is absent).
        std::function<bool(const std::string&)> exists;
        // True when the user may create files in the folder.
        std::function<bool(const std::string&)> writable;

        static Probe system();
    };

    static constexpr const char* commandName = "/norlo";
    // Where the application is usually installed, when the running executable cannot be found.
    static constexpr const char* fallbackExecutable = "/usr/bin/norlo";
    static constexpr const char* systemFolder = "/usr/local/bin";

    // The user's own command folder (~/.local/bin), then the system's; the last is the one sudo links into.
    static std::vector<std::string> candidates(const std::string& home);
    // The candidates of this user ($HOME, else the password database).
    static std::vector<std::string> standardCandidates();

    // The first candidate's "/norlo" at which something exists, else nothing.
    static std::optional<std::string> linkedCommandPath(const std::vector<std::string>& folders,
                                                        const Probe& probe);

    // The command that links the executable as `norlo`: into the first existing, writable folder without
    // sudo; else with sudo into the last folder, creating it first when it is missing. Paths are
    // single-quoted where the shell would read them otherwise, and the link is forced so that a dangling
    // one left behind is replaced.
    static std::string installCommand(const std::optional<std::string>& executablePath,
                                      const std::vector<std::string>& folders, const Probe& probe);

    // A path as one shell word: unchanged when it holds only characters no shell treats specially, else
    // single-quoted.
    static std::string shellWord(const std::string& path);
};

} // namespace norlo
