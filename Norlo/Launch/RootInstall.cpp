/*
 * Sets up or removes the helper as root. What matters about the process is gathered into a
 * Context, checked, and turned into a shell script by HelperInstall, which then runs through
 * /bin/sh. The checks come before the script, so a refused run has changed nothing on disk.
 * filesPresent serves twice: before a removal to see whether there is anything to remove, and
 * after a failed script to report what remains.
 */
#include "Norlo/Launch/RootInstall.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Norlo/Launch/RunningExecutable.h"
#include "NorloSMC/HelperInstall.h"

// NOLINTNEXTLINE(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE.
extern char** environ;

namespace norlo {

namespace {

void say(int fd, const std::string& text) {
    // The line is built whole and handed to one write, so prefix, text and line feed go out
    // together; a failed or short write is ignored.
    std::string line = "norlo: " + text + "\n";
    ssize_t n = ::write(fd, line.data(), line.size());
    (void)n;
}

// A user id as the helper's own flags read it: decimal digits only, within 32 bits.
std::optional<uint32_t> ownerUserID(const std::string& text) {
    uint32_t value = 0;
    // from_chars stops at the first character that is no digit, so its end has to be compared as
    // well: "1000x" yields 1000 and is still turned down, while 4294967296 fails as out of range.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

RootInstall::Context RootInstall::Context::current(const std::vector<std::string>& arguments) {
    Context c;
    c.effectiveUID = ::geteuid();
    c.realUID = ::getuid();
    if (const char* s = std::getenv("SUDO_UID")) {
        c.sudoUID = std::string(s);
    }
    // The first occurrence wins. The bound of i + 1 keeps the read of the value inside the list,
    // so a flag standing last leaves ownerArgument unset.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--owner-uid") {
            c.ownerArgument = arguments[i + 1];
            break;
        }
    }
    // The path has to be known first, because the layout is derived from it.
    c.executablePath = runningExecutable();
    c.layout = HelperLayout::forExecutable(c.executablePath);
    return c;
}

int RootInstall::run(Action action, const std::vector<std::string>& arguments) {
    return run(action, Context::current(arguments));
}

std::vector<std::string> RootInstall::filesPresent(const HelperLayout& layout) {
    std::vector<std::string> present;
    // The package's helper and unit belong to the package: what setting up wrote is the owner's drop-in.
    std::vector<std::string> written = {layout.helperPath + ".new", layout.helperPath, layout.unitPath};
    if (layout.packaged()) {
        written = {layout.ownerDropIn};
    }
    written.push_back(layout.logPath);
    for (const std::string& path : written) {
        struct stat st {};
        // lstat does not follow links, so a dangling symbolic link at one of these paths still
        // counts as present.
        if (::lstat(path.c_str(), &st) == 0) {
            present.push_back(path);
        }
    }
    return present;
}

int RootInstall::run(Action action, const Context& ctx) {
    const bool install = action == Action::install;
    const std::string self = ctx.executablePath.value_or("Norlo");
    if (ctx.effectiveUID != 0) {
        say(ctx.errorFd, "this has to run as root \xE2\x80\x94 try: sudo " + self + " " +
                             (install ? "--install-helper" : "--remove-helper"));
        return notRoot;
    }
    std::string script;
    if (install) {
        std::optional<uint32_t> owner;
        if (ctx.ownerArgument) {
            owner = ownerUserID(*ctx.ownerArgument);
            // A bad explicit owner ends the run instead of falling back to the sudo user, so the
            // helper is not set up for someone other than the one named. Root itself, user 0, is
            // refused as owner.
            if (!owner || *owner == 0) {
                say(ctx.errorFd, "--owner-uid needs the user id of a login account (a number, not 0)");
                return noOwner;
            }
        } else {
            owner = HelperInstall::ownerUID(ctx.sudoUID, ctx.realUID);
        }
        if (!owner) {
            say(ctx.errorFd, "run this with sudo from your own account \xE2\x80\x94 the helper needs to know "
                             "which user it may take commands from.");
            say(ctx.errorFd, "or, as root, name that user: " + self + " --install-helper --owner-uid <uid>");
            return noOwner;
        }
        auto source = HelperInstall::sourceBinary(std::nullopt, ctx.executablePath);
        if (!source) {
            say(ctx.errorFd, "could not find my own executable to copy.");
            return noSoftware;
        }
        script = HelperInstall::installScript(*source, *owner, ctx.layout);
    } else {
        // The log stays after every removal on purpose: it does not make a helper installed.
        std::vector<std::string> present = filesPresent(ctx.layout);
        std::erase(present, ctx.layout.logPath);
        // Removing what is not there counts as success, so a repeated removal returns 0 without
        // starting a shell.
        if (present.empty()) {
            say(ctx.errorFd, "no helper is installed; there was nothing to remove.");
            return 0;
        }
        script = HelperInstall::uninstallScript(ctx.layout);
    }
    int status = shell(script, ctx.errorFd);
    if (status == 0) {
        say(ctx.errorFd, install ? "helper installed. Fan control is on now and after a reboot."
                                 : "helper removed. The fans are back under the system alone.");
        return 0;
    }
    // Say what the failed script left behind: it stops at its first error and rolls nothing back.
    std::vector<std::string> left = filesPresent(ctx.layout);
    if (!install) {
        std::erase(left, ctx.layout.logPath); // a removal keeps the log on purpose
    }
    std::string line = std::string("the ") + (install ? "install" : "removal") + " failed (exit " +
                       std::to_string(status) + ").";
    if (left.empty()) {
        line += " Nothing of the helper is on disk.";
    } else {
        line += " Left in place:";
        for (std::size_t i = 0; i < left.size(); ++i) {
            line += (i == 0 ? " " : ", ") + left[i];
        }
        line += ".";
    }
    say(ctx.errorFd, line);
    // Only a failed install gets this hint, and only when it left something behind.
    if (install && !left.empty()) {
        say(ctx.errorFd,
            "sudo " + self + " --remove-helper takes the helper and its unit away (the log stays).");
    }
    return status;
}

int RootInstall::shell(const std::string& script, int errorFd) {
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, which is why rc goes to
    // strerror below.
    int rc = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (rc != 0) {
        say(errorFd, std::string("could not start /bin/sh: ") + std::strerror(rc));
        return 70;
    }
    int status = 0;
    // A signal handled during the wait makes waitpid fail with EINTR while the shell still runs,
    // so the wait is repeated; another error gives up with 70.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 70;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // A shell killed by a signal is reported as shells do it, 128 plus the signal number: SIGKILL,
    // 9, becomes 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace norlo
