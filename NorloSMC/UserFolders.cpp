/*
 * Works out the user's base folders from a set of inputs, which ofProcess fills from the
 * environment. The config and data folders take their own variable when it is absolute and
 * otherwise build on home(), which tries HOME before the password database. Folder paths come back
 * without trailing slashes, so a caller can append "/name". Nothing here creates a folder or
 * checks that it exists.
 */
#include "NorloSMC/UserFolders.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace norlo {

namespace {

// A variable set to nothing gives an empty string rather than none; the absolute-path checks treat
// both alike.
std::optional<std::string> folderVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Only absolute paths count, as the XDG rules say: a relative one would land under the working folder.
bool isAbsolutePath(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

bool isAbsoluteFolder(const std::optional<std::string>& path) {
    return path && isAbsolutePath(*path);
}

std::string folderWithoutTrailingSlashes(std::string path) {
    // The size test keeps a lone "/" from becoming empty: "/home/a//" gives "/home/a", and "//"
    // gives "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::optional<std::string> passwordDatabaseHomeFolder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so
    // both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    // Copied because pw_dir points into the buffer, which ends with this function.
    return std::string(found->pw_dir);
}

// A home must be absolute and not the root folder itself: files of one user never go straight under "/".
std::optional<std::string> usableHomeFolder(const std::optional<std::string>& path) {
    if (!isAbsoluteFolder(path)) {
        return std::nullopt;
    }
    std::string trimmed = folderWithoutTrailingSlashes(*path);
    // Compared after trimming, so "//" is refused as well.
    return trimmed == "/" ? std::nullopt : std::optional<std::string>(trimmed);
}

} // namespace

UserFolders::Inputs UserFolders::Inputs::ofProcess() {
    Inputs in;
    in.home = folderVariable("HOME");
    in.xdgConfigHome = folderVariable("XDG_CONFIG_HOME");
    in.xdgDataHome = folderVariable("XDG_DATA_HOME");
    in.xdgDataDirs = folderVariable("XDG_DATA_DIRS");
    // Only the function is stored; the database is not asked until home() finds HOME unusable.
    in.passwordHome = &passwordDatabaseHomeFolder;
    return in;
}

std::optional<std::string> UserFolders::home(const Inputs& in) {
    if (auto h = usableHomeFolder(in.home)) {
        return h;
    }
    return usableHomeFolder(in.passwordHome ? in.passwordHome() : std::nullopt);
}

std::optional<std::string> UserFolders::configHome(const Inputs& in) {
    if (isAbsoluteFolder(in.xdgConfigHome)) {
        return folderWithoutTrailingSlashes(*in.xdgConfigHome);
    }
    auto h = home(in);
    return h ? std::optional<std::string>(*h + "/.config") : std::nullopt;
}

std::optional<std::string> UserFolders::dataHome(const Inputs& in) {
    if (isAbsoluteFolder(in.xdgDataHome)) {
        return folderWithoutTrailingSlashes(*in.xdgDataHome);
    }
    auto h = home(in);
    return h ? std::optional<std::string>(*h + "/.local/share") : std::nullopt;
}

std::vector<std::string> UserFolders::dataDirs(const Inputs& in) {
    std::vector<std::string> dirs;
    if (in.xdgDataDirs) {
        std::string list = *in.xdgDataDirs;
        std::size_t start = 0;
        // Empty and relative pieces are dropped while order and duplicates stay: "/a/:rel::/b"
        // gives "/a" and "/b".
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            std::string dir = list.substr(start, end == std::string::npos ? end : end - start);
            if (isAbsolutePath(dir)) {
                dirs.push_back(folderWithoutTrailingSlashes(std::move(dir)));
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    // Reached also when the variable is set but holds no absolute path.
    if (dirs.empty()) {
        dirs = {"/usr/local/share", "/usr/share"};
    }
    return dirs;
}

} // namespace norlo
