#pragma once
// "sudo norlo --install-helper" / "--remove-helper": installing the helper daemon from a terminal.

#include <optional>
#include <string>

#include "NorloSMC/HelperLayout.h"

namespace norlo {

struct RootInstall {
    enum class Action { install, remove };

    // What the run reads of its process, so tests can set it.
    struct Context {
        HelperLayout layout = HelperLayout::standard();
        unsigned effectiveUID = 0;
        unsigned realUID = 0;
        std::optional<std::string> sudoUID;
        std::optional<std::string> executablePath;
        int errorFd = 2; // where "norlo: " lines go

        static Context current();
    };

    // The process exit status: 0, 77 (not root), 64 (no owner), 70 (nothing to copy, no shell) or the
    // script's.
    static int run(Action action);
    static int run(Action action, const Context& ctx);

    // Runs a script with /bin/sh -c, inheriting the standard streams; 70 when the shell cannot start.
    static int shell(const std::string& script, int errorFd);
};

} // namespace norlo
