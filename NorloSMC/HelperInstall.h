#pragma once
// Installation facts of the helper daemon: whether it is installed, whom it obeys, its systemd unit and
// the scripts that install and remove it (run as root by the application or from a terminal).

#include <cstdint>
#include <optional>
#include <string>

#include "NorloSMC/HelperLayout.h"

namespace norlo {

struct HelperInstall {
    // True when both the daemon binary and its unit exist.
    static bool isInstalled(const HelperLayout& layout = HelperLayout::standard());

    // The user the daemon will obey: a usable SUDO_UID, else the current user unless that is root.
    static std::optional<uint32_t> ownerUID(const std::optional<std::string>& sudoUID, uint32_t currentUID);

    // The binary to install: a helper copy inside the package when executable, else the running executable.
    static std::optional<std::string> sourceBinary(const std::optional<std::string>& packageDir,
                                                   const std::optional<std::string>& executablePath);

    // A text as one single-quoted shell word.
    static std::string shellQuote(const std::string& text);

    // The systemd unit that starts the daemon as root at boot and keeps it running.
    static std::string unit(uint32_t ownerUID, const HelperLayout& layout = HelperLayout::standard());

    // Stops at its first failing command; empties the log before the new daemon starts.
    static std::string installScript(const std::string& sourceBinary, uint32_t ownerUID,
                                     const HelperLayout& layout = HelperLayout::standard());

    // Stops the daemon and deletes its files; fails when they are still there afterwards.
    static std::string uninstallScript(const HelperLayout& layout = HelperLayout::standard());

    // "/bin/echo <base64> | /usr/bin/base64 -d | /bin/sh": a script as one command line with no quoting
    // issues.
    static std::string encodedCommand(const std::string& script);
};

} // namespace norlo
