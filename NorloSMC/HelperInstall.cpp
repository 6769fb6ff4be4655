#include "NorloSMC/HelperInstall.h"
#include "NorloSMC/HelperMode.h"

#include <charconv>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "NorloSMC/LibCrypto.h"

namespace norlo {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<uint32_t> strictUID(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    uint32_t value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// One argument of a unit's ExecStart=: quoted when it holds anything but plain path characters, and
// with "%" doubled so systemd does not expand it as a specifier.
std::string unitWord(const std::string& text) {
    bool plain = !text.empty();
    std::string escaped;
    for (char c : text) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':';
        plain = plain && safe;
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        if (c == '%') {
            escaped += '%';
        }
        escaped += c;
    }
    return plain ? escaped : "\"" + escaped + "\"";
}

std::string unitValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    return out;
}

} // namespace

namespace {

HelperLayout below(const std::string& root, const HelperLayout& base, const std::string& systemctl) {
    HelperLayout out = base;
    out.helperDir = root + base.helperDir;
    out.helperPath = root + base.helperPath;
    out.unitPath = root + base.unitPath;
    out.socketPath = root + base.socketPath;
    out.logPath = root + base.logPath;
    if (base.packaged()) {
        out.ownerDropIn = root + base.ownerDropIn;
    }
    out.systemctl = systemctl;
    return out;
}

} // namespace

HelperLayout HelperLayout::package() {
    HelperLayout out;
    out.helperDir = "/usr/libexec/norlo";
    out.helperPath = "/usr/libexec/norlo/app.norlo.helper";
    out.unitPath = "/usr/lib/systemd/system/app.norlo.helper.service";
    out.ownerDropIn = "/etc/systemd/system/app.norlo.helper.service.d/owner.conf";
    return out;
}

HelperLayout HelperLayout::under(const std::string& root, const std::string& systemctl) {
    return below(root, standard(), systemctl);
}

HelperLayout HelperLayout::packageUnder(const std::string& root, const std::string& systemctl) {
    return below(root, package(), systemctl);
}

HelperLayout HelperLayout::forExecutable(const std::optional<std::string>& executablePath,
                                         const std::string& root, const std::string& systemctl) {
    HelperLayout packaged = packageUnder(root, systemctl);
    if (executablePath && dirOf(*executablePath) == packaged.helperDir && exists(packaged.unitPath)) {
        return packaged;
    }
    return under(root, systemctl);
}

bool HelperInstall::isInstalled(const HelperLayout& layout) {
    return exists(layout.helperPath) && exists(layout.unitPath) &&
           (!layout.packaged() || exists(layout.ownerDropIn));
}

std::optional<uint32_t> HelperInstall::ownerUID(const std::optional<std::string>& sudoUID,
                                                uint32_t currentUID) {
    if (sudoUID) {
        if (auto uid = strictUID(*sudoUID); uid && *uid != 0) {
            return uid;
        }
    }
    if (currentUID != 0) {
        return currentUID;
    }
    return std::nullopt;
}

std::optional<std::string> HelperInstall::sourceBinary(const std::optional<std::string>& packageDir,
                                                       const std::optional<std::string>& executablePath) {
    if (packageDir) {
        std::string bundled = *packageDir + "/libexec/" + HelperLayout::label;
        if (::access(bundled.c_str(), X_OK) == 0) {
            return bundled;
        }
    }
    return executablePath;
}

std::string HelperInstall::shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

namespace {

// The unit for an owner given as its ExecStart= word: a user id, or the package's variable.
std::string unitFor(const std::string& owner, const HelperLayout& layout) {
    std::string u;
    u += "[Unit]\n";
    u += std::string("Description=") + HelperLayout::label + "\n";
    if (layout.packaged()) {
        // Installed by the package but not set up for anyone: nobody to obey, so nothing to start.
        u += "ConditionPathExists=" + unitValue(layout.ownerDropIn) + "\n";
    }
    u += "StartLimitIntervalSec=0\n";
    u += "\n";
    u += "[Service]\n";
    u += "Type=simple\n";
    u += "ExecStart=" + unitWord(layout.helperPath) + " --smc-helper --owner-uid " + owner + "\n";
    // After the daemon ends for any reason (a stop, a crash, SIGKILL), before any restart: no fan stays
    // held at a fixed speed that nothing watches.
    u += "ExecStopPost=" + unitWord(layout.helperPath) + " " + HelperMode::handBackFlag + "\n";
    u += "Restart=always\n";
    u += "RestartSec=10\n";
    u += "StandardInput=null\n";
    u += "StandardError=append:" + unitValue(layout.logPath) + "\n";
    // Root with only what a fan helper needs: the fans' files under /sys/devices to write, its socket's
    // folder, local sockets only (its own, the system bus for sleep signals), and the right to hand its
    // socket to its owner. The service manager opens the log, so no log folder need be writable.
    for (const char* directive : {
             "CapabilityBoundingSet=CAP_CHOWN",
             "NoNewPrivileges=yes",
             "UMask=0077",
             "ProtectSystem=strict",
             "ProtectHome=yes",
             "PrivateTmp=yes",
             "PrivateDevices=yes",
             "PrivateNetwork=yes",
             "PrivateMounts=yes",
             "IPAddressDeny=any",
             "ProtectKernelTunables=yes",
             "ProtectKernelModules=yes",
             "ProtectKernelLogs=yes",
             "ProtectControlGroups=yes",
             "ProtectClock=yes",
             "ProtectHostname=yes",
             "ProtectProc=invisible",
             "RestrictAddressFamilies=AF_UNIX",
             "RestrictNamespaces=yes",
             "RestrictRealtime=yes",
             "RestrictSUIDSGID=yes",
             "LockPersonality=yes",
             "MemoryDenyWriteExecute=yes",
             "KeyringMode=private",
             "DevicePolicy=closed",
             "SystemCallArchitectures=native",
             "SystemCallFilter=@system-service",
             "SystemCallFilter=~@privileged @resources",
             "SystemCallFilter=chown fchown fchownat",
             "SystemCallErrorNumber=EPERM",
         }) {
        u += std::string(directive) + "\n";
    }
    u += "ReadWritePaths=/sys/devices " + unitWord(dirOf(layout.socketPath)) + "\n";
    u += "\n";
    u += "[Install]\n";
    u += "WantedBy=multi-user.target\n";
    return u;
}

} // namespace

std::string HelperInstall::unit(uint32_t ownerUID, const HelperLayout& layout) {
    return unitFor(std::to_string(ownerUID), layout);
}

std::string HelperInstall::packageUnit(const HelperLayout& layout) {
    return unitFor(std::string("${") + HelperLayout::ownerVariable + "}", layout);
}

std::string HelperInstall::ownerDropIn(uint32_t ownerUID) {
    return std::string("# Written when Norlo's helper was set up: the one user whose commands it takes.\n") +
           "[Service]\n" + "Environment=" + HelperLayout::ownerVariable + "=" + std::to_string(ownerUID) +
           "\n";
}

namespace {

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size()) {
            text += "\n";
        }
    }
    return text;
}

// The package ships the helper and its unit: setting up names the owner in a drop-in and enables the unit.
std::string packageInstallScript(uint32_t ownerUID, const HelperLayout& layout) {
    const std::string D = HelperInstall::shellQuote(layout.ownerDropIn);
    const std::string sc = HelperInstall::shellQuote(layout.systemctl);
    const std::string unitName = HelperLayout::unitName;
    // A unit of the same name in the administrator's folder (a helper copied in from a build) would shadow
    // the package's: the package's helper would never run.
    const std::string copiedUnit =
        HelperInstall::shellQuote(dirOf(dirOf(layout.ownerDropIn)) + "/" + HelperLayout::unitName);
    std::string text = joinLines({
        "set -e",
        "if [ -e " + copiedUnit + " ]; then echo \"a helper copied in outside the package is in the way (\"" +
            copiedUnit +
            "\"): remove it with the norlo that installed it, then set this one up\" >&2; exit 1; fi",
        sc + " disable --now " + unitName + " 2>/dev/null || true",
        "/bin/mkdir -p " + HelperInstall::shellQuote(dirOf(layout.ownerDropIn)) + " " +
            HelperInstall::shellQuote(dirOf(layout.logPath)),
        "/bin/cat > " + D + " <<'NORLO_UNIT'",
    });
    text += "\n" + HelperInstall::ownerDropIn(ownerUID);
    text += joinLines({
        "NORLO_UNIT",
        "/bin/chown root:root " + D,
        "/bin/chmod 644 " + D,
        // A fresh log, as for a copied helper: a failed start is diagnosed against this start's lines.
        ": > " + HelperInstall::shellQuote(layout.logPath),
        sc + " daemon-reload",
        sc + " enable --now " + unitName,
        "echo installed",
    });
    return text;
}

// Stops and disables the package's unit (its ExecStopPost hands the fans back) and deletes what setting
// up wrote; the package's own files stay.
std::string packageUninstallScript(const HelperLayout& layout) {
    const std::string D = HelperInstall::shellQuote(layout.ownerDropIn);
    const std::string sc = HelperInstall::shellQuote(layout.systemctl);
    return joinLines({
        sc + " disable --now " + std::string(HelperLayout::unitName) + " 2>/dev/null || true",
        "/bin/rm -f " + D,
        "/bin/rmdir " + HelperInstall::shellQuote(dirOf(layout.ownerDropIn)) + " 2>/dev/null || true",
        "/bin/rm -f " + HelperInstall::shellQuote(layout.socketPath),
        sc + " daemon-reload 2>/dev/null || true",
        "if [ -e " + D + " ]; then echo \"the helper's owner file is still there\" >&2; exit 1; fi",
        "echo removed",
    });
}

} // namespace

std::string HelperInstall::installScript(const std::string& sourceBinary, uint32_t ownerUID,
                                         const HelperLayout& layout) {
    if (layout.packaged()) {
        return packageInstallScript(ownerUID, layout);
    }
    const std::string H = shellQuote(layout.helperPath);
    const std::string staged = shellQuote(layout.helperPath + ".new");
    const std::string U = shellQuote(layout.unitPath);
    const std::string sc = shellQuote(layout.systemctl);
    const std::string unitName = HelperLayout::unitName;
    std::vector<std::string> lines = {
        "set -e",
        "/bin/mkdir -p " + shellQuote(layout.helperDir) + " " + shellQuote(dirOf(layout.unitPath)) + " " +
            shellQuote(dirOf(layout.logPath)),
        sc + " disable --now " + unitName + " 2>/dev/null || true",
        // Copy beside the target and rename over it: a binary that is still running cannot be written in
        // place.
        "/bin/cp " + shellQuote(sourceBinary) + " " + staged,
        "/bin/chown root:root " + staged,
        "/bin/chmod 755 " + staged,
        "/bin/mv -f " + staged + " " + H,
        // Fans an earlier helper left held (it was killed, or predates the unit's hand-back) go back to
        // the system before the new one starts.
        H + " " + HelperMode::handBackFlag + " >/dev/null || true",
        "/bin/cat > " + U + " <<'NORLO_UNIT'",
    };
    std::string text;
    for (const auto& l : lines) {
        text += l + "\n";
    }
    text += unit(ownerUID, layout);
    std::vector<std::string> tail = {
        "NORLO_UNIT",
        "/bin/chown root:root " + U,
        "/bin/chmod 644 " + U,
        "# Start each install on an empty log. Nothing rotates this file, so a",
        "# failed install used to be diagnosed against lines a previous one wrote:",
        "# a daemon being killed at exec never logs at all, and what the settings",
        "# sheet showed was a healthy \"listening\" line from weeks earlier.",
        ": > " + shellQuote(layout.logPath),
        sc + " daemon-reload",
        sc + " enable --now " + unitName,
        "echo installed",
    };
    return text + joinLines(tail);
}

std::string HelperInstall::uninstallScript(const HelperLayout& layout) {
    if (layout.packaged()) {
        return packageUninstallScript(layout);
    }
    const std::string H = shellQuote(layout.helperPath);
    const std::string U = shellQuote(layout.unitPath);
    const std::string sc = shellQuote(layout.systemctl);
    std::vector<std::string> lines = {
        sc + " disable --now " + std::string(HelperLayout::unitName) + " 2>/dev/null || true",
        "/bin/rm -f " + U,
        "/bin/rm -f " + H,
        "/bin/rm -f " + shellQuote(layout.socketPath),
        sc + " daemon-reload 2>/dev/null || true",
        // Report honestly: removal has failed while either file is still there.
        "if [ -e " + U + " ] || [ -e " + H +
            " ]; then echo 'the helper files are still there' >&2; exit 1; fi",
        "echo removed",
    };
    return joinLines(lines);
}

std::string HelperInstall::encodedCommand(const std::string& script) {
    std::string b64(4 * ((script.size() + 2) / 3) + 1, '\0');
    int n = LibCrypto::get().encodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                         reinterpret_cast<const unsigned char*>(script.data()),
                                         int(script.size()));
    b64.resize(size_t(n));
    return "/bin/echo " + b64 + " | /usr/bin/base64 -d | /bin/sh";
}

} // namespace norlo
