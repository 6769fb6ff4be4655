/*
 * Appends one timestamped line to a log when the effective user is root, and does nothing
 * otherwise. announceIfElevated() checks the user, line() builds the text and append() writes it.
 */
#include "Norlo/AppCore/Platform/ElevatedSession.h"

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norlo {

std::string ElevatedSession::line(Stage stage, std::chrono::system_clock::time_point now, int pid) {
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // "euid 0" is fixed text, true only because announceIfElevated() checks the user id before
    // calling.
    return std::string("[") + stamp + "] elevated " + (stage == Stage::gui ? "gui" : "process") +
           " reached, pid " + std::to_string(pid) + ", euid 0\n";
}

bool ElevatedSession::append(const std::string& path, const std::string& text) {
    // A root write into /tmp: refuse links and files someone else planted.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // Checked on the open descriptor rather than the path, so the file examined is the very one
    // written to.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (ok) {
        ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    }
    ::close(fd);
    return ok;
}

void ElevatedSession::announceIfElevated(Stage stage) {
    if (::geteuid() != 0) {
        return;
    }
    append(logPath, line(stage, std::chrono::system_clock::now(), int(::getpid())));
}

} // namespace norlo
