/*
 * Installs, updates and removes the helper daemon as root and turns the result into text for the
 * user. install() and remove() build an Elevation, and elevate() carries it out by the first route
 * that applies: directly when already root, through pkexec, or through sudo with a password.
 * install() then polls the status function until the new daemon answers as the current build.
 * Contact with the system goes largely through Environment, which forExecutable() fills in. A
 * returned Failure means the step did not succeed; an empty optional means it did.
 */
#include "Norlo/AppCore/Services/HelperInstaller.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/Launch/RunningExecutable.h"
#include "NorloCore/Localization.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/HelperDiagnosis.h"
#include "NorloSMC/HelperInstall.h"
#include "NorloSMC/HelperProtocol.h"
#include "NorloSMC/HelperStatusQuery.h"

// NOLINTNEXTLINE(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE.
extern char** environ;

namespace norlo {

namespace {

// Runs argv; optional text goes to its standard input, and its standard output is collected into output
// when asked for. The exit status, or absent when it could not start.
std::optional<int> runProgram(const std::vector<std::string>& args, const std::optional<std::string>& input,
                              std::string* output = nullptr) {
    // The pointers borrow the strings in args, so args must stay unchanged until the spawn
    // returns. The list must end in a null pointer, and argv[0] has to be a path, because
    // posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends from leaking into the child; the copies dup2 makes below
    // on descriptors 0 and 1 do not carry the flag and survive. If the second pipe fails after the
    // first opened, the loop closes whichever ends are no longer -1.
    if ((input && ::pipe2(in, O_CLOEXEC) != 0) || (output && ::pipe2(out, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    }
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
        ::close(in[0]);
        if (rc == 0) {
            ssize_t n = ::write(in[1], input->data(), input->size());
            (void)n;
        }
        ::close(in[1]);
    }
    // The parent's copy of the write end must be closed before reading, or the loop would never
    // see end of file. A read interrupted by a signal is tried again.
    if (output) {
        ::close(out[1]);
        char buf[4096];
        ssize_t n = 0;
        while (rc == 0 && ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))) {
            if (n > 0) {
                output->append(buf, std::size_t(n));
            }
        }
        ::close(out[0]);
    }
    if (rc != 0) {
        return std::nullopt;
    }
    int status = 0;
    // Waiting reaps the child, so it does not stay a zombie.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    // Death by a signal is reported the way a shell does it: signal 9 gives 128 + 9 = 137, so a
    // killed program never looks like a success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Quotes a path with a space so that it stays one word when the user pastes the command; without a
// known path the plain name stands in.
std::string commandName(const std::optional<std::string>& executablePath) {
    std::string e = executablePath.value_or("Norlo");
    return e.find(' ') == std::string::npos ? e : "\"" + e + "\"";
}

// What sudo runs prints this line first: once it shows, the password was taken and any failure after it
// is the script's own.
constexpr const char* authorizedMarker = "norlo-authorized";

HelperInstaller::Failure failed(std::string text) {
    return {HelperInstaller::Failure::Failed{std::move(text)}};
}

// The status is asked for every few seconds on the main thread; hash the executable again only when the
// file changed.
std::optional<std::string> cachedFingerprint(const std::string& path) {
    // An entry counts as unchanged only while path, device, inode, size and modification time to
    // the nanosecond all match. An absent value never matches, so a failed fingerprint is tried
    // again on the next call.
    struct Entry {
        std::string path;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        std::optional<std::string> value;
    };
    static std::mutex lock;
    static Entry cache;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // Held through the hashing as well: a second thread asking meanwhile waits, then finds the
    // fresh entry instead of hashing the same file again.
    std::lock_guard guard(lock);
    if (cache.value && cache.path == path && cache.dev == st.st_dev && cache.ino == st.st_ino &&
        cache.size == st.st_size && cache.mtime.tv_sec == st.st_mtim.tv_sec &&
        cache.mtime.tv_nsec == st.st_mtim.tv_nsec) {
        return cache.value;
    }
    cache = Entry{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, HelperProtocol::fingerprint(path)};
    return cache.value;
}

} // namespace

HelperInstaller::Environment HelperInstaller::Environment::current() {
    return forExecutable(runningExecutable());
}

// Fills everything but askPassword. A caller that leaves it empty gets Cancelled when elevate()
// reaches the sudo route.
HelperInstaller::Environment
HelperInstaller::Environment::forExecutable(std::optional<std::string> executable) {
    Environment env;
    env.executablePath = std::move(executable);
    env.effectiveUID = ::geteuid();
    env.realUID = ::getuid();
    if (const char* s = std::getenv("SUDO_UID")) {
        env.sudoUID = std::string(s);
    }
    // The installed helper's status: its two answers, and the fingerprint of the binary an install would
    // copy.
    std::optional<std::string> appBinary = HelperInstall::sourceBinary(std::nullopt, env.executablePath);
    env.layout = HelperLayout::forExecutable(env.executablePath);
    HelperLayout layout = env.layout;
    // Captures the layout and the binary's path by value, so the function stays valid after env is
    // moved or copied. The path is settled once here, while the daemon is asked anew on each call.
    env.status = [layout, appBinary] {
        HelperClient& client = HelperClient::shared();
        HelperQuestions questions{[&client] { return client.handshake(); },
                                  [&client] { return client.reportedBuild(); }};
        return HelperStatusQuery::status(layout, appBinary, questions, &cachedFingerprint);
    };
    env.helperInstalled = [] { AppEvents::shared().post(AppEvents::helperInstalledName); };
    // A steady clock, so setting the system time during the wait neither shortens nor stretches
    // it.
    env.uptime = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    // processEvents returns early when nothing is pending, so the short sleep keeps the loop from
    // spinning. A pause of 0.2 runs until 200 ms have passed and may overshoot by one round of
    // events.
    env.pause = [](double seconds) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < qint64(seconds * 1000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    return env;
}

// One overload per kind of failure: a new alternative in the variant does not compile until it has
// its text here. The layout matters only to Silent, whose service is queried for its exit reason.
std::string HelperInstaller::Failure::description(const HelperLayout& layout) const {
    struct Visitor {
        const HelperLayout& layout;
        std::string operator()(const Failed& f) const { return f.text; }
        std::string operator()(const Silent& s) const {
            std::string text =
                L("The helper was installed, but it is not answering. Fan control is still off.");
            text += HelperDiagnosis::reasonLine(HelperExitReason::query(layout));
            if (s.logTail) {
                text += "\n\n" + *s.logTail;
            }
            return text;
        }
        std::string operator()(const Cancelled&) const { return L("Authentication was cancelled."); }
        std::string operator()(const NoExecutable&) const {
            return L("Norlo could not find its own executable.");
        }
    };
    return std::visit(Visitor{layout}, kind);
}

std::optional<HelperInstaller::Failure> HelperInstaller::runAsRoot(const std::string& script,
                                                                   const Environment& env) {
    const std::string wrapped = HelperInstall::encodedCommand(script);
    return elevate({script, {"/bin/sh", "-c", wrapped}, wrapped}, env, asRootCommand(Task::install, env));
}

// Builds the three forms of a task without running anything. ownerUID and source are used for an
// install only; a removal ignores both.
HelperInstaller::Elevation HelperInstaller::elevation(Task task, uint32_t ownerUID, const std::string& source,
                                                      const Environment& env) {
    // Needed in the packaged case too: elevate() runs this script itself when the process is
    // already root, rather than launching the executable again.
    const std::string script = task == Task::install
                                   ? HelperInstall::installScript(source, ownerUID, env.layout)
                                   : HelperInstall::uninstallScript(env.layout);
    if (!env.layout.packaged() || !env.executablePath) {
        const std::string wrapped = HelperInstall::encodedCommand(script);
        return {script, {"/bin/sh", "-c", wrapped}, wrapped};
    }
    // The package's executable is what Norlo's own polkit action names: pkexec asks with Norlo's message,
    // and the executable does the task as root, as from a terminal.
    std::vector<std::string> args = {*env.executablePath};
    if (task == Task::install) {
        args.insert(args.end(), {"--install-helper", "--owner-uid", std::to_string(ownerUID)});
    } else {
        args.emplace_back("--remove-helper");
    }
    std::string command;
    // Only the sudo route passes through a shell, so only this form is quoted. pkexec receives
    // args as separate arguments, where added quotes would become part of the values.
    for (const auto& a : args) {
        command += (command.empty() ? "" : " ") + HelperInstall::shellQuote(a);
    }
    return {script, args, command};
}

std::optional<HelperInstaller::Failure> HelperInstaller::remove(const Environment& env) {
    return elevate(elevation(Task::remove, env.realUID, "", env), env, asRootCommand(Task::remove, env));
}

// Typed in a root shell there may be no SUDO_UID to tell whose helper it is, so the install names
// the user outright, as in "--install-helper --owner-uid 1000".
std::string HelperInstaller::asRootCommand(Task task, const Environment& env) {
    std::string self = commandName(env.executablePath);
    if (task == Task::remove) {
        return self + " --remove-helper";
    }
    return self + " --install-helper --owner-uid " + std::to_string(env.realUID);
}

// Tries root, pkexec and sudo in that order. Only a pkexec that could not be started leads on to
// sudo; a dismissed or refused dialog ends the attempt, so the user is not asked a second time by
// another route.
std::optional<HelperInstaller::Failure> HelperInstaller::elevate(const Elevation& how, const Environment& env,
                                                                 const std::string& asRoot) {
    if (env.effectiveUID == 0) {
        // Already root: no prompt needed.
        auto status = runProgram({"/bin/sh", "-c", how.script}, std::nullopt);
        if (!status) {
            return failed(L("The system refused the request."));
        }
        if (*status != 0) {
            return failed(L("The script failed (exit %@).", {std::to_string(*status)}));
        }
        return std::nullopt;
    }
    std::vector<std::string> pkexec = {env.pkexec};
    pkexec.insert(pkexec.end(), how.program.begin(), how.program.end());
    // An absent status means the program never ran, which is different from running and failing.
    // The two pkexec codes must be tested before the general message, or a dismissed dialog (126)
    // would read as a failed script.
    if (auto status = runProgram(pkexec, std::nullopt)) {
        if (*status == 0) {
            return std::nullopt;
        }
        if (*status == pkexecDismissed) {
            return Failure{Failure::Cancelled{}};
        }
        if (*status == pkexecRefused) {
            return failed(L("The system refused the request (%@).", {std::to_string(*status)}));
        }
        return failed(L("The script failed (exit %@).", {std::to_string(*status)}));
    }
    // No polkit here: ask for the password ourselves and go through sudo, when there is a sudo at all.
    if (::access(env.sudo.c_str(), X_OK) != 0) {
        return failed(L("Norlo cannot ask for administrator rights here: neither pkexec nor sudo is "
                        "installed. Run this in a terminal as root:\n%@",
                        {asRoot}));
    }
    // No dialog function and a dialog the user cancelled come to the same thing: Cancelled, with
    // nothing run.
    std::optional<std::string> password = env.askPassword ? env.askPassword() : std::nullopt;
    if (!password) {
        return Failure{Failure::Cancelled{}};
    }
    std::string output;
    // -S makes sudo read the password from standard input, where the newline ends it. -k ignores
    // remembered credentials; with those in use the password line would stay unread on the input
    // the shell inherits. The semicolon after echo makes the exit status that of the task, not of
    // the marker.
    auto status = runProgram({env.sudo, "-S", "-k", "-p", "", "/bin/sh", "-c",
                              std::string("echo ") + authorizedMarker + "; " + how.shellCommand},
                             *password + "\n", &output);
    if (!status) {
        return failed(L("The system refused the request."));
    }
    // The exit status alone cannot tell the cases apart. Exit 1 without the marker means sudo
    // refused; exit 1 after it gives "The script failed (exit 1)."
    const bool authorized = output.starts_with(std::string(authorizedMarker) + "\n");
    if (*status == 0) {
        return std::nullopt;
    }
    if (!authorized) {
        // A wrong password, or a user sudo does not let in: nothing ran.
        return failed(L("The system refused the request."));
    }
    return failed(L("The script failed (exit %@).", {std::to_string(*status)}));
}

// Looks at once, then after each pause, until the deadline: with 20 s and steps of 0.2 s that is
// at most about 100 looks, fewer when the status query is slow. Silent and stale answers keep it
// waiting, since the old daemon may still be giving way. When status is set, uptime and pause must
// be set too.
bool HelperInstaller::waitForHelper(const Environment& env) {
    if (!env.status) {
        return false;
    }
    const double deadline = env.uptime() + waitTimeout;
    while (env.uptime() < deadline) {
        if (env.status() == HelperStatus::current) {
            return true;
        }
        env.pause(waitStep);
    }
    return false;
}

// The binary and the owner are settled before any prompt, so an install that cannot work fails
// without asking for a password.
std::optional<HelperInstaller::Failure> HelperInstaller::install(const Environment& env) {
    auto source = HelperInstall::sourceBinary(std::nullopt, env.executablePath);
    if (!source) {
        return Failure{Failure::NoExecutable{}};
    }
    // A root process is nobody's login: the daemon must obey a real user, or it would refuse to start
    // and be restarted forever.
    auto owner = HelperInstall::ownerUID(env.sudoUID, env.realUID);
    if (!owner) {
        return failed(L("Norlo is running as root and cannot tell which user the helper should take commands "
                        "from. Install it from a terminal with sudo instead."));
    }
    if (auto failure =
            elevate(elevation(Task::install, *owner, *source, env), env, asRootCommand(Task::install, env))) {
        return failure;
    }
    // A script that succeeded is not enough: the announcement goes out only once the daemon
    // answers as this build. Otherwise the install is left in place and reported as Silent with
    // the last 6 lines of its log.
    if (waitForHelper(env)) {
        if (env.helperInstalled) {
            env.helperInstalled();
        }
        return std::nullopt;
    }
    return Failure{Failure::Silent{HelperDiagnosis::logTailOfFile(env.layout.logPath, logTailLines)}};
}

std::string HelperInstaller::explanation(HelperStatus status) {
    // No default case, so a compiler can warn when a new status lacks its text; the empty return
    // covers values outside the enum.
    switch (status) {
    case HelperStatus::notInstalled:
        return L(
            "The system only lets a process with administrator rights write fan targets. Norlo reads every "
            "sensor without them, but commanding a fan is refused \xE2\x80\x94 that is the SMC saying no, "
            "not a bug.");
    case HelperStatus::silent:
        return L(
            "The helper is installed but not answering, so fan control is off. Reinstalling puts the service "
            "back and starts it.");
    case HelperStatus::stale:
        return L("The helper on this Mac was installed by a different build of Norlo. It is still running, "
                 "but it is "
                 "not the code this app ships \xE2\x80\x94 update it and control matches the app again.");
    case HelperStatus::current:
        return L("A small helper is installed and answering, and it is this build of Norlo. Fan control "
                 "works now, "
                 "after you quit, and after a restart \xE2\x80\x94 nothing to authorize again.");
    }
    return {};
}

std::string HelperInstaller::actionTitle(HelperStatus status) {
    switch (status) {
    case HelperStatus::notInstalled:
        return L("Install the helper");
    case HelperStatus::stale:
        return L("Update the helper");
    // Both states already have the matching helper or an unresponsive one in place, so they share
    // a title.
    case HelperStatus::silent:
    case HelperStatus::current:
        return L("Reinstall the helper");
    }
    return {};
}

// Names no owner, unlike asRootCommand(): sudo sets SUDO_UID to the calling user, and
// forExecutable() reads it.
std::string HelperInstaller::terminalCommand(const std::optional<std::string>& executablePath) {
    return "sudo " + commandName(executablePath) + " --install-helper";
}

std::string HelperInstaller::removeCommand(const std::optional<std::string>& executablePath) {
    return "sudo " + commandName(executablePath) + " --remove-helper";
}

} // namespace norlo
