/*
 * Claims a per-user lock file with flock and writes the owner's pid into it. The lock alone
 * decides who runs; the pid only lets a later copy find the owner, in handOff(), and ask it to
 * come forward. If that fails, the later copy prints a message, and the claim still counts as
 * handed off.
 */
#include "Norlo/AppCore/Platform/SingleInstance.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "NorloSMC/UserPrivateDirectory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norlo {

namespace {
constexpr std::string_view lockFileName = "norlo.lock";
int heldLock = -1; // kept open for the life of the process; the lock ends with it
} // namespace

std::optional<std::string> SingleInstance::lockPath() {
    return lockPath(UserPrivateDirectory::find());
}

std::optional<std::string> SingleInstance::lockPath(const std::optional<std::string>& privateDirectory) {
    if (!privateDirectory) {
        return std::nullopt;
    }
    return *privateDirectory + "/" + std::string(lockFileName);
}

std::optional<int> SingleInstance::parsePid(const std::string& text) {
    const char* ws = " \t\n\r\f\v";
    auto b = text.find_first_not_of(ws);
    if (b == std::string::npos) {
        return std::nullopt;
    }
    auto e = text.find_last_not_of(ws);
    std::string_view t(text.data() + b, e - b + 1);
    // from_chars accepts a minus but no plus, so the plus is removed here. "+-5" is refused first,
    // or it would be read as -5.
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-') {
            return std::nullopt;
        }
    }
    int value = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be used up: " 42\n" gives 42, while "42x" and a number too large for int
    // give nothing.
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size()) {
        return std::nullopt;
    }
    return value;
}

SingleInstance::Claim SingleInstance::claim(const std::string& path, const Activate& activate) {
    using Outcome = Claim::Outcome;
    // Never follow a planted link, and never hand the lock to children we spawn. Non-blocking: a FIFO
    // planted there must not hold the start.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        int err = errno;
        return {Outcome::refused,
                "cannot take the single-instance lock " + path + ": " +
                    (err == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(err)))};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return {Outcome::refused,
                "cannot take the single-instance lock " + path + ": it is not a regular file of this user"};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            // Saved before close(), which may change errno.
            int err = errno;
            ::close(fd);
            return {Outcome::refused,
                    "cannot take the single-instance lock " + path + ": " + std::strerror(err)};
        }
        handOff(fd, activate);
        ::close(fd);
        return {Outcome::handedOff, {}};
    }
    // Emptied first, or a shorter pid would leave old digits behind: "99\n" written over "12345\n"
    // reads "99\n45\n", which parsePid() refuses. A failure here does not matter to the claim, as
    // the lock is already held.
    if (::ftruncate(fd, 0) == 0) {
        std::string line = std::to_string(::getpid()) + "\n";
        ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
        (void)written;
    }
    heldLock = fd;
    return {Outcome::run, {}};
}

void SingleInstance::handOff(int fd, const Activate& activate) {
    // At most 31 bytes are read into 32 zeroed ones, so the text always ends in a NUL.
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, 31, 0);
    if (n >= 1) {
        // The pid must be positive because kill() takes zero and negative values as process
        // groups. Signal 0 delivers nothing and only tests that the process exists and may be
        // signalled.
        if (auto pid = parsePid(std::string(buf)); pid && *pid > 0 && ::kill(*pid, 0) == 0) {
            if (activate && activate(*pid)) {
                return;
            }
        }
    }
    static const char message[] = "norlo: another copy is already running\n";
    ssize_t w = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)w;
}

} // namespace norlo
