// norlo-smc-emu: one emulated SMC with simple fan and thermal physics, served on a Unix socket.
// Any user may read keys; only a root peer may write them, as with the real SMC user client.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "NorloCore/NumberFormat.h"
#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/SocketSmcTransport.h"
#include "NorloSMC/UnixSocket.h"

using namespace norlo;

namespace {

// Runs in one of two modes chosen by the arguments: as a client that sends control lines to an
// emulator already running, or as the emulator itself. When serving, the main thread accepts
// connections and hands each to a detached thread, where the first four bytes received select
// binary key calls or text control lines. Those threads and a clock thread share the single
// EmulatedSmc that lives in main. A signal ends the process through a thread of its own, and a
// failed accept ends it by returning from main.
constexpr const char* usage =
    "usage: norlo-smc-emu --socket PATH [--profile NAME|FILE] [--wake-delay SECONDS] [--load 0..1]\n"
    "       norlo-smc-emu --socket PATH --set KEY=VALUE... [--set-load 0..1]   (change a running emulator)\n"
    "profiles: laptop2 (default), mini1, many10, gap2, nolimits, noTCMz, parked, nofans, broken,\n"
    "or a file of \"KEY TYPE VALUE [live]\" lines\n";

// Returns the exit status as well as printing, so a caller can write "return fail(...)".
int fail(const std::string& message) {
    std::cerr << "norlo-smc-emu: " << message << "\n";
    return 2;
}

// The client opens with a version and a fixed-width class name and gets a status back. After that
// each request frame is answered by one reply frame of the same size, until a receive or send
// fails.
void serveCalls(EmulatedSmc& smc, int fd, bool peerIsRoot) {
    uint8_t rest[4 + SmcSocketFraming::classNameBytes];
    if (!UnixSocket::receiveExact(fd, rest, sizeof rest))
        return;
    // Building the string at full width guarantees a terminator even when the name fills the
    // field, so strlen stays in bounds; resize then cuts the padding at the first NUL.
    std::string className(reinterpret_cast<const char*>(rest + 4), SmcSocketFraming::classNameBytes);
    className.resize(std::strlen(className.c_str()));
    bool found = SmcSocketFraming::getU32(rest) == SmcSocketFraming::version && smc.offers(className);
    uint8_t status[4];
    SmcSocketFraming::putU32(status, uint32_t(found ? IOKitReturn::success : IOKitReturn::notFound));
    // The status goes out before the refusal takes effect, so a client with another version or an
    // unknown class reads notFound rather than just a closed connection.
    if (!UnixSocket::sendAll(fd, status, 4) || !found)
        return;
    uint8_t frame[4 + SMCParamStruct::size];
    while (UnixSocket::receiveExact(fd, frame, sizeof frame)) {
        SMCParamStruct input, output;
        std::memcpy(input.raw.data(), frame + 4, SMCParamStruct::size);
        int32_t rc = smc.handle(SmcSocketFraming::getU32(frame), input, output, peerIsRoot);
        // The request buffer is reused for the reply: the return code replaces the leading number
        // and the output struct replaces the input.
        SmcSocketFraming::putU32(frame, uint32_t(rc));
        std::memcpy(frame + 4, output.raw.data(), SMCParamStruct::size);
        if (!UnixSocket::sendAll(fd, frame, sizeof frame))
            return;
    }
}

// Splits the line at whitespace into at most four words; the fourth exists only to catch surplus,
// so "set K 5 6" is a bad control line. For load the number lands in key: "load 0.5" gives key
// "0.5" and an empty value. The permission check comes first and covers get too.
std::string controlReply(EmulatedSmc& smc, const std::string& line, bool permitted) {
    if (!permitted)
        return "err not permitted";
    std::istringstream words(line);
    std::string verb, key, value, extra;
    words >> verb >> key >> value >> extra;
    if (verb == "set" && !key.empty() && !value.empty() && extra.empty())
        return smc.setText(key, value) ? "ok" : "err cannot set " + key + " to " + value;
    if (verb == "load" && !key.empty() && value.empty()) {
        auto load = parseDouble(key);
        if (!load || *load < 0 || *load > 1)
            return "err load is a number from 0 to 1";
        smc.setLoad(*load);
        return "ok";
    }
    if (verb == "get" && !key.empty() && value.empty()) {
        auto v = smc.value(key);
        return v ? "ok " + formatDouble(*v) : "err no value for " + key;
    }
    return "err bad control line";
}

void serveControl(EmulatedSmc& smc, int fd, bool permitted) {
    uint8_t version[4];
    if (!UnixSocket::receiveExact(fd, version, 4) ||
        SmcSocketFraming::getU32(version) != SmcSocketFraming::version)
        return;
    std::string line;
    char c;
    while (UnixSocket::receiveExact(fd, &c, 1)) {
        if (c != '\n') {
            // Bytes past the 256th are dropped until the newline, which bounds the memory one
            // connection can take.
            if (line.size() < 256)
                line += c;
            continue;
        }
        if (!UnixSocket::sendAll(fd, controlReply(smc, line, permitted) + "\n"))
            return;
        line.clear();
    }
}

// Owns fd and closes it on every path. The peer's uid decides its rights: writes through key calls
// need root, while control lines are also open to the user running the emulator. An unknown magic
// is closed without a reply.
void serveClient(EmulatedSmc& smc, int fd) {
    int64_t uid = UnixSocket::peerUid(fd);
    char magic[4];
    if (UnixSocket::receiveExact(fd, magic, 4)) {
        if (std::memcmp(magic, SmcSocketFraming::callMagic.data(), 4) == 0)
            serveCalls(smc, fd, uid == 0);
        else if (std::memcmp(magic, SmcSocketFraming::controlMagic.data(), 4) == 0)
            serveControl(smc, fd, uid == 0 || uid == int64_t(::getuid()));
    }
    UnixSocket::close(fd);
}

// Sends the lines in command-line order and stops at the first that fails; changes already
// accepted stay in force.
int runControl(const std::string& socketPath, const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        auto reply = SocketSmcTransport::control(socketPath, line);
        if (!reply)
            return fail("no emulator answers on " + socketPath);
        if (*reply != "ok")
            return fail(reply->starts_with("err ") ? reply->substr(4) : *reply);
    }
    return 0;
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a development tool; anything unforeseen ends it loudly.
int main(int argc, char** argv) {
    std::string socketPath, profileName = EmulatedSmc::defaultProfile;
    // Left empty when the option is absent, so an explicit 0 still reaches the emulator and an
    // omitted option leaves its own default.
    std::optional<double> wakeDelay, load;
    std::vector<std::string> controlLines;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances i past the argument it returns. Branches that dereference it directly test i +
        // 1 < argc first, so a trailing "--socket" falls through to the usage text; number() turns
        // a missing value into an exception instead.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        auto number = [&](const char* name) {
            auto text = value();
            auto n = text ? parseDouble(*text) : std::nullopt;
            if (!n || *n < 0)
                throw std::invalid_argument(std::string(name) + " needs a number of 0 or more");
            return *n;
        };
        try {
            if (arg == "--socket" && i + 1 < argc)
                socketPath = *value();
            else if (arg == "--profile" && i + 1 < argc)
                profileName = *value();
            else if (arg == "--wake-delay")
                wakeDelay = number("--wake-delay");
            else if (arg == "--load")
                load = number("--load");
            else if (arg == "--set-load")
                controlLines.push_back("load " + formatDouble(number("--set-load")));
            else if (arg == "--set" && i + 1 < argc) {
                std::string assignment = *value();
                size_t eq = assignment.find('=');
                if (eq == std::string::npos || eq == 0)
                    return fail("--set needs KEY=VALUE");
                // Splits at the first '=', so "K=5" becomes "set K 5". An empty value is not
                // caught here; the running emulator answers it as a bad control line.
                controlLines.push_back("set " + assignment.substr(0, eq) + " " + assignment.substr(eq + 1));
            } else if (arg == "--help" || arg == "-h") {
                std::cout << usage;
                return 0;
            } else {
                std::cerr << usage;
                return 2;
            }
        } catch (const std::invalid_argument& e) {
            return fail(e.what());
        }
    }
    if (socketPath.empty()) {
        std::cerr << usage;
        return 2;
    }
    if (!UnixSocket::fitsPath(socketPath))
        return fail("the socket path is too long: " + socketPath);
    // Any control line selects client mode, and --profile, --load and --wake-delay then have no
    // effect.
    if (!controlLines.empty())
        return runControl(socketPath, controlLines);

    EmulatedSmc::Profile profile;
    try {
        struct stat st;
        // A regular file wins over a built-in profile of the same name, so a file called mini1 in
        // the working directory is read instead of that profile.
        if (::stat(profileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            std::ifstream file(profileName);
            std::stringstream text;
            text << file.rdbuf();
            profile = EmulatedSmc::parseProfile(text.str());
        } else {
            profile = EmulatedSmc::profile(profileName);
        }
    } catch (const EmulatedSmc::ProfileError& e) {
        return fail(profileName + ": " + e.what());
    }
    EmulatedSmc smc(std::move(profile));
    smc.setCallLogging(false);
    if (wakeDelay)
        smc.setWakeDelay(*wakeDelay);
    if (load)
        smc.setLoad(*load);

    // Signals are taken by one thread, which removes the socket file on the way out.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // Must come before any thread starts, because threads inherit the mask. An unblocked thread
    // could take the signal with its default action and end the process with the socket file left
    // behind.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a client that has gone then returns an error to its thread instead of ending the
    // whole process.
    std::signal(SIGPIPE, SIG_IGN);

    int listener = UnixSocket::listen(socketPath, 16);
    if (listener < 0)
        return fail("cannot listen on " + socketPath + ": " + std::strerror(errno));
    ::chmod(socketPath.c_str(), 0666);

    // _Exit skips destructors, which matters because other threads may still be using the
    // emulator.
    std::thread([socketPath, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        ::unlink(socketPath.c_str());
        std::_Exit(0);
    }).detach();
    std::thread([&smc] {
        auto last = std::chrono::steady_clock::now();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            auto now = std::chrono::steady_clock::now();
            // Passes the measured time, not the nominal 0.1 s: a wake after 130 ms advances the
            // physics by 0.13 s, so late wakes do not slow it down.
            smc.advance(std::chrono::duration<double>(now - last).count());
            last = now;
        }
    }).detach();

    std::cerr << "norlo-smc-emu: serving profile " << profileName << " on " << socketPath << std::endl;
    for (;;) {
        int fd = UnixSocket::acceptNext(listener);
        if (fd < 0)
            return 1;
        // fd is captured by value because the loop reuses the variable; an idle client holds up
        // only its own thread.
        std::thread([&smc, fd] { serveClient(smc, fd); }).detach();
    }
}
