// The measurements of the running system, made inside tests/RealPath/run-in-namespace.sh (bench/run
// starts it there): the helper installed from a terminal, the application headless as the unprivileged
// user on the emulated SMC. Prints one line per figure: measurement, result and target, tab-separated.
//
// usage: norlo_measure [--idle-seconds N] [--status-calls N] [--writes N]
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NorloCore/NumberFormat.h"
#include "NorloSMC/ControlClient.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/HelperLayout.h"
#include "RealPath/RealPathMachine.h"

// NOLINTNEXTLINE(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE.
extern char** environ;

using namespace norlo;
using Clock = std::chrono::steady_clock;

namespace {

std::string fixed(double value, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double median = 0, p95 = 0;
    size_t count = 0;
};

Spread spread(std::vector<double> samples) {
    Spread s;
    s.count = samples.size();
    if (samples.empty()) {
        return s;
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, size_t(std::ceil(q * double(samples.size()))) - 1)];
    };
    s.median = samples.size() % 2 ? samples[samples.size() / 2]
                                  : (samples[samples.size() / 2 - 1] + samples[samples.size() / 2]) / 2;
    s.p95 = at(0.95);
    return s;
}

std::string describe(const Spread& s) {
    return "median " + fixed(s.median, 2) + " ms, p95 " + fixed(s.p95, 2) + " ms (" +
           std::to_string(s.count) + " calls)";
}

void row(const std::string& what, const std::string& result, const std::string& target = "") {
    std::cout << what << '\t' << result << '\t' << target << std::endl;
}

// Drops to the user in a forked child; false when that fails.
bool becomeUser(unsigned user) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
           ::setresuid(user, user, user) == 0;
}

std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// Runs argv as the user, its output discarded; the exit status and the wall time from start to exit.
std::pair<int, double> timedRun(const test::RealPathMachine& m, std::vector<std::string> argv) {
    std::vector<std::string> env;
    for (const auto& [k, v] : m.userEnvironment()) {
        env.push_back(k + "=" + v);
    }
    auto args = cStrings(argv);
    auto envp = cStrings(env);
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (becomeUser(m.user())) {
            ::execve(args[0], args.data(), envp.data());
        }
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    double ms = milliseconds(Clock::now() - start);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ms};
}

// Runs argv as the user, its output discarded; the exit status and the CPU time (user and system) the
// process and its children spent, in milliseconds.
std::pair<int, double> cpuRun(const test::RealPathMachine& m, std::vector<std::string> argv) {
    std::vector<std::string> env;
    for (const auto& [k, v] : m.userEnvironment()) {
        env.push_back(k + "=" + v);
    }
    auto args = cStrings(argv);
    auto envp = cStrings(env);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (becomeUser(m.user())) {
            ::execve(args[0], args.data(), envp.data());
        }
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            ms(usage.ru_utime) + ms(usage.ru_stime)};
}

// Runs work as the user in a forked child that sends back one number per sample.
std::vector<double> samplesAsUser(unsigned user, const std::function<std::vector<double>()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::vector<double> samples;
        if (becomeUser(user)) {
            samples = work();
        }
        ssize_t ignored = ::write(fds[1], samples.data(), samples.size() * sizeof(double));
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::vector<double> samples;
    double value;
    while (::read(fds[0], &value, sizeof value) == sizeof value) {
        samples.push_back(value);
    }
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return samples;
}

// One thread's counters, keyed by its name and id.
struct ThreadSample {
    double cpuSeconds = 0;
    long wakeups = 0; // voluntary context switches: each one is a sleep that something had to end
};

struct ProcessSample {
    std::map<std::string, ThreadSample> threads;
    long rssKB = 0, peakKB = 0;
};

long field(const std::string& status, const std::string& name) {
    auto at = status.find(name + ":");
    if (at == std::string::npos) {
        return 0;
    }
    auto begin = status.find_first_of("0123456789", at);
    long value = 0;
    std::from_chars(status.data() + begin, status.data() + status.size(), value);
    return value;
}

// User and system time from a /proc stat line: fields 14 and 15, counted after the command name.
double cpuSeconds(const std::string& stat) {
    auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::vector<std::string> fields; // from field 3 on
    for (size_t p = close + 2; p < stat.size();) {
        auto q = stat.find(' ', p);
        fields.push_back(stat.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) {
            break;
        }
        p = q + 1;
    }
    if (fields.size() < 13) {
        return 0;
    }
    long user = 0, system = 0;
    std::from_chars(fields[11].data(), fields[11].data() + fields[11].size(), user);
    std::from_chars(fields[12].data(), fields[12].data() + fields[12].size(), system);
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

ProcessSample sample(pid_t pid) {
    ProcessSample s;
    std::string base = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(base + "/task", ec)) {
        std::string dir = task.path().string();
        std::string name = test::RealPathMachine::readFile(dir + "/comm");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        s.threads[name + "#" + task.path().filename().string()] = {
            cpuSeconds(test::RealPathMachine::readFile(dir + "/stat")),
            field(test::RealPathMachine::readFile(dir + "/status"), "voluntary_ctxt_switches")};
    }
    std::string status = test::RealPathMachine::readFile(base + "/status");
    s.rssKB = field(status, "VmRSS");
    s.peakKB = field(status, "VmHWM");
    return s;
}

// The change between two samples per thread name (threads of one name summed), busiest first.
std::vector<std::pair<std::string, ThreadSample>> perName(const ProcessSample& before,
                                                          const ProcessSample& after) {
    std::map<std::string, ThreadSample> byName;
    for (const auto& [thread, now] : after.threads) {
        auto earlier = before.threads.find(thread);
        ThreadSample then = earlier == before.threads.end() ? ThreadSample{} : earlier->second;
        auto& sum = byName[thread.substr(0, thread.find('#'))];
        sum.cpuSeconds += now.cpuSeconds - then.cpuSeconds;
        sum.wakeups += now.wakeups - then.wakeups;
    }
    return {byName.begin(), byName.end()};
}

// A desktop with a tray and nothing else: Xvfb with a trayer panel, so the application puts its icon in
// the tray and opens no window, as on a real desktop. Without a tray host the application opens its main
// window instead (offscreen), and the idle figures include that window.
//
// The application opens its panel once at launch; the tray-only figures are measured with it closed:
// Escape is sent to it with xdotool (not installed everywhere: then those figures are left out), and the
// measurement fails unless every window but the icon in the tray is unmapped before and after the stretch.
struct Desktop {
    static constexpr int trayHeight = 22; // the panel's height; the icon's window fits inside it
    static constexpr const char* xdotool = "/usr/bin/xdotool";
    static constexpr const char* display = ":7";

    std::optional<test::Process> server, tray;
    test::Process::Env appEnvironment; // what the application needs to use it
    std::string description = "offscreen, no tray: the main window is open";

    explicit Desktop(const test::RealPathMachine& m) {
        if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::access("/usr/bin/trayer", X_OK) != 0) {
            return;
        }
        // Only the socket file in this namespace's private /tmp: no TCP, no abstract socket.
        auto started = test::Process::start({"/usr/bin/Xvfb", display, "-nolisten", "tcp", "-nolisten",
                                             "local", "-ac", "-screen", "0", "1280x800x24"},
                                            test::Process::inherit({}), m.scratch() + "/xvfb");
        if (started) {
            server.emplace(std::move(*started));
        }
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (::access("/tmp/.X11-unix/X7", F_OK) != 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!server || ::access("/tmp/.X11-unix/X7", F_OK) != 0) {
            return;
        }
        auto panel = test::Process::start(
            {"/usr/bin/trayer", "--edge", "top", "--align", "right", "--height", std::to_string(trayHeight)},
            test::Process::inherit({{"DISPLAY", display}}), m.scratch() + "/trayer");
        if (panel) {
            tray.emplace(std::move(*panel));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the panel claims the tray
        if (tray && tray->running()) {
            appEnvironment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}};
            description = "no window: the icon sits in a tray (trayer on Xvfb)";
        }
    }

    bool hasTray() const { return !appEnvironment.empty(); }

    // Why the tray-only figures cannot be measured here; empty when they can.
    std::string trayOnlyUnavailable() const {
        if (hasTray() && ::access(xdotool, X_OK) != 0) {
            return std::string("not measured: ") + xdotool +
                   " is not installed (apt install xdotool); it closes the panel the application opens at "
                   "launch";
        }
        return "";
    }

    // Windows of the process that are mapped, other than its icon in the tray.
    std::vector<std::string> openWindows(pid_t pid) const {
        std::vector<std::string> open;
        const auto env = test::Process::inherit({{"DISPLAY", display}});
        auto listed = test::Process::run({xdotool, "search", "--onlyvisible", "--pid", std::to_string(pid)},
                                         env, std::chrono::seconds(10));
        std::istringstream ids(listed.out);
        for (std::string id; std::getline(ids, id);) {
            auto shape = test::Process::run({xdotool, "getwindowgeometry", "--shell", id}, env,
                                            std::chrono::seconds(10));
            auto at = shape.out.find("HEIGHT=");
            // A window gone between the two calls has no geometry: it is not open.
            if (at != std::string::npos && std::atoi(shape.out.c_str() + at + 7) > trayHeight) {
                open.push_back(id);
            }
        }
        return open;
    }

    // Closes what the application opened at launch: waits a moment for the panel, sends it Escape, and
    // waits until it is unmapped. An error message when a window stays open; empty without a tray.
    std::string closeWindowsOf(pid_t pid) const {
        if (!hasTray()) {
            return "";
        }
        auto open = waitFor(
            pid, [](const auto& windows) { return !windows.empty(); }, std::chrono::seconds(5));
        if (open.empty()) {
            return ""; // nothing opened
        }
        const auto env = test::Process::inherit({{"DISPLAY", display}});
        for (const auto& id : open) {
            test::Process::run({xdotool, "key", "--window", id, "Escape"}, env, std::chrono::seconds(10));
        }
        auto left = waitFor(
            pid, [](const auto& windows) { return windows.empty(); }, std::chrono::seconds(10));
        return left.empty() ? "" : "still open after Escape: " + windowList(left);
    }

    // An error message when a window of the process other than the tray icon is mapped.
    std::string checkClosed(pid_t pid) const {
        if (!hasTray()) {
            return "";
        }
        auto open = openWindows(pid);
        return open.empty() ? "" : "open: " + windowList(open);
    }

private:
    template <typename Done>
    std::vector<std::string> waitFor(pid_t pid, Done done, std::chrono::seconds timeout) const {
        const auto deadline = Clock::now() + timeout;
        auto windows = openWindows(pid);
        while (!done(windows) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            windows = openWindows(pid);
        }
        return windows;
    }

    static std::string windowList(const std::vector<std::string>& ids) {
        std::string out = "window";
        out += ids.size() == 1 ? " " : "s ";
        for (std::size_t i = 0; i < ids.size(); ++i) {
            out += (i ? ", " : "") + ids[i];
        }
        return out;
    }
};

int fail(const std::string& message) {
    std::cerr << "norlo_measure: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int idleSeconds = 60, statusCalls = 200, writes = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        int value = 0;
        std::from_chars(argv[i + 1], argv[i + 1] + std::strlen(argv[i + 1]), value);
        if (value <= 0) {
            return fail("bad value for " + name);
        }
        (name == "--idle-seconds" ? idleSeconds : name == "--status-calls" ? statusCalls : writes) = value;
    }
    auto machine = test::RealPathMachine::fromEnvironment();
    if (!machine) {
        return fail("run me inside tests/RealPath/run-in-namespace.sh, as root");
    }
    auto& m = *machine;
    auto install = m.installHelper();
    if (install.status != 0 || !m.waitForHelper()) {
        return fail("the helper did not install: " + install.err + m.helperLog());
    }
    Desktop desktop(m);
    // Tray only: what the application opened at launch is closed first; without the means to close it
    // the idle figures are left out.
    const std::string trayOnlyUnavailable = desktop.trayOnlyUnavailable();
    auto closeAtLaunch = [&](const test::Process& started) {
        std::string error = desktop.closeWindowsOf(started.pid());
        return error.empty() ? error
                             : "the panel the application opens at launch did not close (" + error + ")";
    };
    auto app = m.startApp("app", desktop.appEnvironment);
    if (!app || !m.waitForApp(*app)) {
        return fail("the application did not start: " + m.appErrors("app"));
    }
    if (trayOnlyUnavailable.empty()) {
        if (auto error = closeAtLaunch(*app); !error.empty()) {
            return fail(error);
        }
    }
    // The real path, not the simulation: a set must reach the emulated SMC through the daemon.
    if (m.norlo({"set", "--rpm", "3000", "--fan", "0", "--hold"}).status != 0 || m.smc("F0Tg") != 3000.0) {
        return fail("a fan write did not reach the emulated SMC: " + m.appErrors("app"));
    }
    m.norlo({"auto"});
    if (!m.waitForSmc("F0Ac", 1100, std::chrono::seconds(10), 1)) {
        return fail("fan 0 did not settle in Auto");
    }

    // Idle: no window, no command, Auto, the fans settled.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double seconds = idleSeconds;
    std::string idle = " (" + std::to_string(idleSeconds) + " s; " + desktop.description + ")";
    if (!trayOnlyUnavailable.empty()) {
        row("Idle CPU" + idle, trayOnlyUnavailable, "< 0.5 %");
        row("Idle wake-ups" + idle, trayOnlyUnavailable, "<= 12 per second");
        auto now = sample(app->pid());
        row("Resident memory", fixed(double(now.rssKB) / 1024, 1) + " MB (the panel open)", "< 100 MB");
    } else {
        if (auto open = desktop.checkClosed(app->pid()); !open.empty()) {
            return fail("a window opened before the idle stretch (" + open + ")");
        }
        std::cerr << "norlo_measure: idle for " << idleSeconds << " s\n";
        auto before = sample(app->pid());
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        auto after = sample(app->pid());
        if (auto open = desktop.checkClosed(app->pid()); !open.empty()) {
            return fail("a window opened during the idle stretch (" + open + ")");
        }
        auto threads = perName(before, after);
        double cpu = 0, wakeups = 0, roundTrips = 0;
        for (const auto& [name, t] : threads) {
            cpu += t.cpuSeconds;
            wakeups += double(t.wakeups);
            if (name == "norlo-smc-poll") {
                roundTrips += double(t.wakeups);
            }
        }
        auto busiest = [&](auto key, auto text) {
            std::sort(threads.begin(), threads.end(),
                      [&](const auto& a, const auto& b) { return key(a.second) > key(b.second); });
            std::string out;
            for (size_t i = 0; i < threads.size() && i < 3; ++i) {
                out += (i ? ", " : "") + threads[i].first + " " + text(threads[i].second);
            }
            return out;
        };
        row("Idle CPU" + idle,
            fixed(cpu / seconds * 100, 2) + " % of one core (" +
                busiest(
                    [](const ThreadSample& t) { return t.cpuSeconds; },
                    [&](const ThreadSample& t) { return fixed(t.cpuSeconds / seconds * 100, 2) + " %"; }) +
                ")",
            "< 0.5 %");
        // The poll thread sleeps in one socket round trip to the emulator per key read; on a Mac each is
        // a call into the SMC driver. Those are counted apart from the application's own wake-ups.
        row("Idle wake-ups" + idle,
            fixed(wakeups / seconds, 1) + " per second, voluntary context switches of all threads (" +
                busiest([](const ThreadSample& t) { return double(t.wakeups); },
                        [&](const ThreadSample& t) { return fixed(double(t.wakeups) / seconds, 1); }) +
                "); without the poll thread, whose sleeps are its socket round trips to the emulator (one "
                "per "
                "key read) and its beat: " +
                fixed((wakeups - roundTrips) / seconds, 1),
            "<= 12 per second");
        row("Resident memory",
            fixed(double(after.rssKB) / 1024, 1) + " MB (peak " + fixed(double(after.peakKB) / 1024, 1) +
                " MB)",
            "< 100 MB");
    }

    // The command line: the whole command, and its control-socket exchange alone.
    std::vector<double> status, version;
    for (int i = 0; i < statusCalls; ++i) {
        auto [code, ms] = timedRun(m, {m.executable(), "status"});
        if (code != 0) {
            return fail("norlo status exited " + std::to_string(code));
        }
        status.push_back(ms);
    }
    for (int i = 0; i < std::min(statusCalls, 50); ++i) {
        version.push_back(timedRun(m, {m.executable(), "version"}).second);
    }
    std::string socket = m.runtimeDir() + "/norlo-control.sock";
    auto exchanges = samplesAsUser(m.user(), [&] {
        std::vector<double> out;
        ControlClient client(socket);
        for (int i = 0; i < statusCalls; ++i) {
            auto start = Clock::now();
            auto reply = client.send(RemoteCommand{});
            if (!std::holds_alternative<RemoteReply>(reply) || !std::get<RemoteReply>(reply).ok) {
                break;
            }
            out.push_back(milliseconds(Clock::now() - start));
        }
        return out;
    });
    row("`norlo status` round trip, whole command", describe(spread(status)), "< 10 ms median");
    row("`norlo status`, control-socket exchange alone", describe(spread(exchanges)), "—");
    row("`norlo version` (process start and exit, no socket)", describe(spread(version)), "—");

    // The command line's CPU against a small tool's, `sensors` of lm-sensors, in pairs run one after the
    // other so that both see the same machine.
    if (::access("/usr/bin/sensors", X_OK) == 0) {
        std::vector<double> norloCPU, sensorsCPU;
        for (int i = 0; i < statusCalls; ++i) {
            norloCPU.push_back(cpuRun(m, {m.executable(), "status"}).second);
            sensorsCPU.push_back(cpuRun(m, {"/usr/bin/sensors"}).second);
        }
        double norloMedian = spread(norloCPU).median, sensorsMedian = spread(sensorsCPU).median;
        row("CPU of `norlo status` against `sensors`, paired runs (median)",
            fixed(norloMedian, 2) + " ms against " + fixed(sensorsMedian, 2) +
                " ms: " + fixed(sensorsMedian > 0 ? norloMedian / sensorsMedian : 0, 2) + " times",
            "<= 1.5 times");
    } else {
        row("CPU of `norlo status` against `sensors`", "not measured: lm-sensors is not installed",
            "<= 1.5 times");
    }

    // A fan write: "norlo set" to the emulated SMC through the daemon, and the daemon's exchange alone.
    std::vector<double> sets;
    for (int i = 0; i < writes; ++i) {
        double rpm = i % 2 ? 2000 : 3000;
        auto [code, ms] =
            timedRun(m, {m.executable(), "set", "--rpm", fixed(rpm, 0), "--fan", "0", "--hold"});
        if (code != 0 || m.smc("F0Tg") != rpm) {
            return fail("norlo set did not write fan 0 (exit " + std::to_string(code) + ")");
        }
        sets.push_back(ms);
    }
    // The same write without starting a process: the command line's exchange with the application,
    // which writes through the daemon before it replies.
    auto appWrites = samplesAsUser(m.user(), [&] {
        std::vector<double> out;
        ControlClient client(socket);
        for (int i = 0; i < statusCalls; ++i) {
            auto command =
                RemoteCommand::parse({"set", "--rpm", i % 2 ? "2000" : "3000", "--fan", "0", "--hold"});
            auto start = Clock::now();
            auto reply = client.send(command);
            if (!std::holds_alternative<RemoteReply>(reply) || !std::get<RemoteReply>(reply).ok) {
                break;
            }
            out.push_back(milliseconds(Clock::now() - start));
        }
        return out;
    });
    if (appWrites.size() != size_t(statusCalls) || m.smc("F0Tg") != 2000) {
        return fail("the set exchange did not write fan 0");
    }
    m.norlo({"auto"});
    auto daemonWrites = samplesAsUser(m.user(), [&] {
        std::vector<double> out;
        HelperClient client(HelperLayout::standard().socketPath);
        for (int i = 0; i < statusCalls; ++i) {
            auto start = Clock::now();
            auto reply = client.send(HelperCommand::set(1, i % 2 ? 2000 : 3000));
            if (!reply || !std::holds_alternative<HelperReply::Ok>(reply->kind)) {
                break;
            }
            out.push_back(milliseconds(Clock::now() - start));
        }
        client.send(HelperCommand{HelperCommand::Auto{1}});
        return out;
    });
    row("Fan write, `norlo set` to the emulated SMC through the daemon", describe(spread(sets)), "< 5 ms");
    row("Fan write, `set` exchange with the application (command to SMC write through the daemon to reply)",
        describe(spread(appWrites)), "< 5 ms");
    row("Fan write, the daemon's exchange alone (set line to SMC write to reply)",
        describe(spread(daemonWrites)), "< 5 ms");
    app->signal(SIGTERM);
    app->wait(std::chrono::seconds(10));

    // Idle on the simulated machine (no SMC round trips), tray only, beside a reference: a GTK sensor
    // monitor with a tray icon and charts (Debian's psensor), when it is installed, on the same display
    // and tray host, measured over the same stretch.
    auto simulated = m.startApp("simulated", [&] {
        auto env = desktop.appEnvironment;
        env["NORLO_SIMULATED"] = "1";
        return env;
    }());
    if (!simulated || !m.waitForApp(*simulated)) {
        return fail("the simulated application did not start: " + m.appErrors("simulated"));
    }
    std::string simIdle =
        " (" + std::to_string(idleSeconds) + " s; simulated machine; " + desktop.description + ")";
    if (!trayOnlyUnavailable.empty()) {
        row("Idle CPU" + simIdle, trayOnlyUnavailable, "no higher than the reference");
        row("Idle wake-ups" + simIdle, trayOnlyUnavailable, "<= 3 per second");
        simulated->signal(SIGTERM);
        simulated->wait(std::chrono::seconds(10));
        return 0;
    }
    if (auto error = closeAtLaunch(*simulated); !error.empty()) {
        return fail("simulated machine: " + error);
    }
    std::optional<test::Process> reference;
    if (::access("/usr/bin/psensor", X_OK) == 0 && desktop.tray) {
        // Tray only as well: its settings, in a key file of its own, keep its graph window hidden.
        const std::string config = m.scratch() + "/psensor-config";
        std::filesystem::create_directories(config + "/glib-2.0/settings");
        std::ofstream(config + "/glib-2.0/settings/keyfile")
            << "[apps/psensor]\ninterface-hide-on-startup=true\n";
        auto started = test::Process::start({"/usr/bin/psensor"},
                                            test::Process::inherit({{"DISPLAY", Desktop::display},
                                                                    {"HOME", m.scratch()},
                                                                    {"XDG_CONFIG_HOME", config},
                                                                    {"GSETTINGS_BACKEND", "keyfile"}}),
                                            m.scratch() + "/psensor");
        if (started) {
            reference.emplace(std::move(*started));
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(5)); // both settle after their start
    if (auto open = desktop.checkClosed(simulated->pid()); !open.empty()) {
        return fail("simulated machine: a window opened before the idle stretch (" + open + ")");
    }
    std::cerr << "norlo_measure: idle on the simulated machine for " << idleSeconds << " s\n";
    auto simBefore = sample(simulated->pid());
    std::optional<ProcessSample> refBefore;
    if (reference && reference->running()) {
        refBefore = sample(reference->pid());
    }
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    auto simAfter = sample(simulated->pid());
    if (auto open = desktop.checkClosed(simulated->pid()); !open.empty()) {
        return fail("simulated machine: a window opened during the idle stretch (" + open + ")");
    }
    auto totals = [&](const ProcessSample& a, const ProcessSample& b) {
        double c = 0, w = 0;
        std::string byThread;
        for (const auto& [name, t] : perName(a, b)) {
            c += t.cpuSeconds;
            w += double(t.wakeups);
            if (t.wakeups > 0) {
                byThread +=
                    (byThread.empty() ? "" : ", ") + name + " " + fixed(double(t.wakeups) / seconds, 2);
            }
        }
        return std::tuple{c / seconds * 100, w / seconds, byThread};
    };
    auto [simCpu, simWakeups, simThreads] = totals(simBefore, simAfter);
    row("Idle CPU" + simIdle, fixed(simCpu, 2) + " % of one core", "no higher than the reference");
    row("Idle wake-ups" + simIdle, fixed(simWakeups, 2) + " per second (" + simThreads + ")",
        "<= 3 per second");
    row("Resident memory" + simIdle, fixed(double(simAfter.rssKB) / 1024, 1) + " MB", "—");
    if (refBefore && reference->running()) {
        auto refAfter = sample(reference->pid());
        auto [refCpu, refWakeups, refThreads] = totals(*refBefore, refAfter);
        const bool refTrayOnly = desktop.checkClosed(reference->pid()).empty();
        row(std::string("Reference: psensor idle, ") + (refTrayOnly ? "tray only" : "its graph window open") +
                ", same display and tray, same stretch",
            fixed(refCpu, 2) + " % of one core, " + fixed(refWakeups, 2) + " wake-ups per second, " +
                fixed(double(refAfter.rssKB) / 1024, 1) + " MB; Norlo/psensor CPU ratio " +
                (refCpu > 0 ? fixed(simCpu / refCpu, 2) : std::string("—")),
            "—");
        reference->signal(SIGTERM);
        reference->wait(std::chrono::seconds(5));
    } else {
        row("Reference: psensor idle",
            "not measured: /usr/bin/psensor is not installed (apt install psensor)", "—");
    }
    simulated->signal(SIGTERM);
    simulated->wait(std::chrono::seconds(10));
    return 0;
}
