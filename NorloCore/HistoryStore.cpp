/*
 * Picks the folder for the history file and moves the archive between that file and memory.
 * Loading goes through read, which checks the private root, takes in the file under a size limit
 * and decodes it; the result is then optionally narrowed and finally aged. Saving checks or
 * creates the private root first, writes a temporary file beside the target and renames it into
 * place. System call failures are carried as error codes taken from errno, and loading reduces
 * every failure to an absent result.
 */
#include "NorloCore/HistoryStore.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norlo {

namespace {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Only absolute paths count; relative values are ignored, as the XDG rules say.
bool usable(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/';
}

// Must run directly after the failed call, since any later library call may overwrite errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor number twice, perhaps after the system had given it
    // to another open file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor closes nothing.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::optional<std::vector<std::uint8_t>> readWhole(const std::filesystem::path& path) {
    // Non-blocking: opening a FIFO put in its place must not wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the answer holds for the very file
    // that is read below even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt; // a device or a pipe in its place could be read for ever
    }
    // Tested before the reserve, so the size of the file cannot force a huge allocation.
    if (std::uint64_t(st.st_size) > HistoryStore::maxFileBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        if (bytes.size() + std::size_t(n) > HistoryStore::maxFileBytes) {
            return std::nullopt; // grew while being read
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// A write may take fewer bytes than asked, so the loop continues from the count done so far; an
// interrupted call is repeated.
std::error_code writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return lastError();
        }
        done += std::size_t(n);
    }
    return {};
}

} // namespace

HistoryStore::Environment HistoryStore::Environment::ofProcess() {
    Environment env;
    env.xdgDataHome = environmentValue("XDG_DATA_HOME");
    env.home = environmentValue("HOME");
    env.xdgRuntimeDir = environmentValue("XDG_RUNTIME_DIR");
    env.uid = ::geteuid();
    return env;
}

std::error_code HistoryStore::ensurePrivateDirectory(const std::filesystem::path& dir, unsigned uid,
                                                     bool create) {
    // An existing entry is no error here, because the checks below decide whether it is
    // acceptable. Only the last path component is created, so the parent must exist.
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return lastError();
    }
    struct stat st {};
    // Unlike stat, lstat does not follow a symbolic link in the last component, so a link fails
    // the directory test below. For the mode, 0700 passes, while 0750 leaves 050 under the mask
    // and is refused.
    if (::lstat(dir.c_str(), &st) != 0) {
        return lastError();
    }
    // Not a link, not someone else's, not open to group or others: anything else may be a trap.
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return {};
}

HistoryStore::Location HistoryStore::standardLocation(const Environment& environment) {
    if (usable(environment.xdgDataHome)) {
        return {std::filesystem::path(*environment.xdgDataHome) / "Norlo", std::nullopt};
    }
    if (usable(environment.home)) {
        return {std::filesystem::path(*environment.home) / ".local/share/Norlo", std::nullopt};
    }
    // An empty error code means the check passed, hence the negation. The directory is only
    // checked, not created, and a failed check falls through to the temporary root.
    if (usable(environment.xdgRuntimeDir) &&
        !ensurePrivateDirectory(*environment.xdgRuntimeDir, environment.uid, false)) {
        return {std::filesystem::path(*environment.xdgRuntimeDir) / "Norlo", *environment.xdgRuntimeDir};
    }
    // For uid 1000 and the default root this gives /tmp/norlo-1000 as private root and
    // /tmp/norlo-1000/Norlo as folder.
    auto root = std::filesystem::path(environment.tempRoot) / ("norlo-" + std::to_string(environment.uid));
    return {root / "Norlo", root};
}

HistoryStore HistoryStore::standard(const Environment& environment, const std::string& fileName) {
    auto location = standardLocation(environment);
    return HistoryStore(location.folder, fileName, location.privateRoot);
}

HistoryStore::HistoryStore(std::filesystem::path folder, std::string fileName,
                           std::optional<std::filesystem::path> privateRoot)
    : folder_(std::move(folder)), fileName_(std::move(fileName)), privateRoot_(std::move(privateRoot)) {}

std::optional<HistoryArchive> HistoryStore::read() const {
    // An error code that is set converts to true, so a missing or unsuitable root ends the read
    // before the file is opened. Reading creates nothing.
    if (privateRoot_ && ensurePrivateDirectory(*privateRoot_, ::geteuid(), false)) {
        return std::nullopt;
    }
    auto bytes = readWhole(path());
    if (!bytes) {
        return std::nullopt;
    }
    return HistoryArchive::decode(*bytes);
}

std::optional<HistoryArchive> HistoryStore::load(double now, std::int64_t capacity,
                                                 double secondsPerSample) const {
    auto archive = read();
    return archive ? archive->aged(now, capacity, secondsPerSample) : std::nullopt;
}

std::optional<HistoryArchive> HistoryStore::load(double now, std::int64_t capacity, double secondsPerSample,
                                                 const std::set<std::string>& builtInKeys,
                                                 const std::set<std::string>& customKeys) const {
    auto archive = read();
    return archive ? archive->narrowed(builtInKeys, customKeys).aged(now, capacity, secondsPerSample)
                   : std::nullopt;
}

std::error_code HistoryStore::save(const HistoryArchive& archive) const {
    // Has to come before create_directories, which would otherwise make a missing root itself with
    // permissions that depend on the umask.
    if (privateRoot_) {
        if (auto error = ensurePrivateDirectory(*privateRoot_, ::geteuid(), true)) {
            return error;
        }
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        return error;
    }
    const auto bytes = archive.encoded();

    // Placed in the target folder because rename cannot cross file systems. mkostemp overwrites
    // the six X characters in this string, so afterwards it holds the actual name needed by rename
    // and unlink.
    std::string temporary = (folder_ / (fileName_ + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return lastError();
    }
    error = writeAll(fd.get(), bytes);
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (!error && ::fsync(fd.get()) != 0) {
        error = lastError();
    }
    // Closed explicitly because close can still report a write error, which the destructor would
    // drop. Releasing first prevents a second close.
    if (!error && ::close(fd.release()) != 0) {
        error = lastError();
    }
    if (!error && ::rename(temporary.c_str(), path().c_str()) != 0) {
        error = lastError();
    }
    // Whichever step failed, the temporary file is removed and the first error is returned, as
    // each later step is skipped once an error is set.
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    FileDescriptor dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return {};
}

} // namespace norlo
