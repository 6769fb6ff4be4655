#pragma once
// "sudo norlo --install-helper" / "--remove-helper": installing the helper daemon from a terminal.

#include <optional>
#include <string>
#include <vector>

#include "NorloSMC/HelperLayout.h"

namespace norlo {

struct RootInstall {
    enum class Action { install, remove };

    // What the run reads of its process, so tests can set it.
    struct Context {
        HelperLayout layout = HelperLayout::standard(); // current(): the package's when run from it
        unsigned effectiveUID = 0;
        unsigned realUID = 0;
        std::optional<std::string> sudoUID;
        // The value after "--owner-uid" on the command line, when given: the user the helper obeys when
        // root installs it without sudo.
        std::optional<std::string> ownerArgument;
        std::optional<std::string> executablePath;
        int errorFd = 2; // where "norlo: " lines go

        // The process's own, with the owner named on its command line (the whole argument list).
        static Context current(const std::vector<std::string>& arguments = {});
    };

    // Exit statuses besides 0 and the script's own (the sysexits values).
    static constexpr int noOwner = 64;    // installing, and no user to obey
    static constexpr int noSoftware = 70; // nothing to copy, or no shell
    static constexpr int notRoot = 77;    // not running as root

    // The process exit status: 0, 77 (not root), 64 (no owner), 70 (nothing to copy, no shell) or the
    // script's.
    static int run(Action action, const std::vector<std::string>& arguments = {});
    static int run(Action action, const Context& ctx);
    // The helper's files that are on disk, in the order they are installed (a staged copy, the binary,
    // the unit, the log; in the package: the owner's drop-in, the log).
    static std::vector<std::string> filesPresent(const HelperLayout& layout);

    // Runs a script with /bin/sh -c, inheriting the standard streams; 70 when the shell cannot start.
    static int shell(const std::string& script, int errorFd);
};

} // namespace norlo
