#include "Norlo/Launch/RootInstall.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Norlo/Launch/RunningExecutable.h"
#include "NorloSMC/HelperInstall.h"

// NOLINTNEXTLINE(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE.
extern char** environ;

namespace norlo {

namespace {

void say(int fd, const std::string& text) {
    std::string line = "norlo: " + text + "\n";
    ssize_t n = ::write(fd, line.data(), line.size());
    (void)n;
}

} // namespace

RootInstall::Context RootInstall::Context::current() {
    Context c;
    c.effectiveUID = ::geteuid();
    c.realUID = ::getuid();
    if (const char* s = std::getenv("SUDO_UID")) {
        c.sudoUID = std::string(s);
    }
    c.executablePath = runningExecutable();
    return c;
}

int RootInstall::run(Action action) {
    return run(action, Context::current());
}

int RootInstall::run(Action action, const Context& ctx) {
    const bool install = action == Action::install;
    if (ctx.effectiveUID != 0) {
        say(ctx.errorFd, "this has to run as root \xE2\x80\x94 try: sudo " +
                             ctx.executablePath.value_or("Norlo") + " " +
                             (install ? "--install-helper" : "--remove-helper"));
        return 77;
    }
    std::string script;
    if (install) {
        auto owner = HelperInstall::ownerUID(ctx.sudoUID, ctx.realUID);
        if (!owner) {
            say(ctx.errorFd, "run this with sudo from your own account \xE2\x80\x94 the helper needs to know "
                             "which user it "
                             "may take commands from.");
            return 64;
        }
        auto source = HelperInstall::sourceBinary(std::nullopt, ctx.executablePath);
        if (!source) {
            say(ctx.errorFd, "could not find my own executable to copy.");
            return 70;
        }
        script = HelperInstall::installScript(*source, *owner, ctx.layout);
    } else {
        script = HelperInstall::uninstallScript(ctx.layout);
    }
    int status = shell(script, ctx.errorFd);
    if (status == 0) {
        say(ctx.errorFd, install ? "helper installed. Fan control is on now and after a reboot."
                                 : "helper removed. The fans are back under the system alone.");
        return 0;
    }
    say(ctx.errorFd, std::string("the ") + (install ? "install" : "removal") + " failed (exit " +
                         std::to_string(status) +
                         "). Nothing was left half-loaded on purpose: the script stops at the first error.");
    return status;
}

int RootInstall::shell(const std::string& script, int errorFd) {
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (rc != 0) {
        say(errorFd, std::string("could not start /bin/sh: ") + std::strerror(rc));
        return 70;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 70;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace norlo
