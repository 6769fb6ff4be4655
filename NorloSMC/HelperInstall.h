#pragma once
// Installation facts of the helper daemon: whether it is installed, whom it obeys, its systemd unit and
// the scripts that install and remove it (run as root by the application or from a terminal).

#include <cstdint>
#include <optional>
#include <string>

#include "NorloSMC/HelperLayout.h"

namespace norlo {

struct HelperInstall {
    // True when both the daemon binary and its unit exist (and, in the package, the drop-in naming the
    // owner: the package always carries the other two).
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
    // The Debian package's unit: the same, with the owner taken from the drop-in that setting the helper
    // up writes, and not started without it.
    static std::string packageUnit(const HelperLayout& layout = HelperLayout::package());
    // That drop-in, for the owner.
    static std::string ownerDropIn(uint32_t ownerUID);

    // Stops at its first failing command; empties the log before the new daemon starts. In the package
    // it copies nothing (sourceBinary is not used): it writes the owner's drop-in and enables the unit.
    static std::string installScript(const std::string& sourceBinary, uint32_t ownerUID,
                                     const HelperLayout& layout = HelperLayout::standard());

    // Stops the daemon and deletes its files (in the package: disables the unit and deletes the owner's
    // drop-in); fails when they are still there afterwards.
    static std::string uninstallScript(const HelperLayout& layout = HelperLayout::standard());

    // "/bin/echo <base64> | /usr/bin/base64 -d | /bin/sh": a script as one command line with no quoting
    // issues.
    static std::string encodedCommand(const std::string& script);
};

} // namespace norlo
