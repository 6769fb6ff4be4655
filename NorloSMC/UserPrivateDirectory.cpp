#include "NorloSMC/UserPrivateDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace norlo {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::optional<std::string> UserPrivateDirectory::find() {
    return find(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

std::optional<std::string> UserPrivateDirectory::find(const char* runtimeDir,
                                                      const std::string& fallbackRoot) {
    uid_t uid = ::getuid();
    if (runtimeDir != nullptr && runtimeDir[0] == '/') {
        struct stat st {};
        if (::stat(runtimeDir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
            (st.st_mode & 077) == 0) {
            return withoutTrailingSlashes(runtimeDir);
        }
        // Named but unusable (missing, someone else's, open to others): no fallback. A copy started once
        // the folder is there (the desktop, or a library, may make it later) would look there, and two
        // copies would hold two locks.
        return std::nullopt;
    }
    std::string fallback = withoutTrailingSlashes(fallbackRoot) + "/norlo-" + std::to_string(uid);
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    // lstat: a planted symbolic link to someone else's directory is refused, not followed.
    struct stat st {};
    if (::lstat(fallback.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 07777) != 0700) {
        return std::nullopt;
    }
    return fallback;
}

} // namespace norlo
