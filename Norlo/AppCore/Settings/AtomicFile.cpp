/*
 * Replaces settings files whole and reads them back within a size limit. Both writers first have
 * writeTemporary put the text into a synced file beside the target, then move it into place and
 * sync the folder. They differ in the move: writeFileAtomically renames over whatever is there,
 * while replaceFileIfUnchanged lets a callback judge the old file and takes its own file back if
 * the answer is no. Failures come back as false, with a text built by errnoText or, from
 * readWholeFile, a bare code.
 */
#include "Norlo/AppCore/Settings/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norlo {

std::string errnoText(const std::string& what, int err) {
    if (err == notARegularFile) {
        return what + ": not a regular file";
    }
    if (err == largerThanAllowed) {
        return what + ": larger than any file it could be";
    }
    return what + ": " + std::strerror(err);
}

namespace {

// Purely textual, without touching the disk: "/a/b" gives "/a", "/b" gives "/" and a bare "b"
// gives ".".
std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

// Works from the leaf upwards: for "/a/b/c" with only "/a" present, it recurses to "/a", which
// ends the descent, then creates "/a/b" and "/a/b/c" on the way back.
bool makeDirectories(const std::string& dir, std::string& error) {
    if (dir.empty()) {
        return true;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return true;
        }
        error = dir + " is not a folder";
        return false;
    }
    auto slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(dir.substr(0, slash), error)) {
        return false;
    }
    // EEXIST counts as success, since another process may have made the folder after the stat
    // above; a trailing slash leads here too, as "a/b/" first creates "a/b".
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errnoText("cannot create " + dir, errno);
        return false;
    }
    return true;
}

namespace {

// Writes text to a new, synced temporary file beside path, named in tmp; false with error set.
bool writeTemporary(const std::string& path, std::string_view text, std::string& tmp, std::string& error) {
    std::string dir = folderOf(path);
    if (!makeDirectories(dir, error)) {
        return false;
    }
    // mkostemp overwrites the six X characters in place, so from here on tmp holds the real name
    // that the callers rename or unlink.
    tmp = path + ".tmp-XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errnoText("cannot create a file in " + dir, errno);
        return false;
    }
    auto abandon = [&](const std::string& what) {
        // Saved first, because close and unlink may set errno themselves.
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        error = errnoText(what, err);
        return false;
    };
    // fchmod ignores the umask, so the mode is exactly 0600 whatever the process has set.
    if (::fchmod(fd, 0600) != 0) {
        return abandon("cannot set the mode of " + tmp);
    }
    size_t done = 0;
    // write may accept only part: if 4096 of 10000 bytes go through, the next round offers the
    // remaining 5904. Empty text skips the loop and leaves an empty file.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return abandon("cannot write " + tmp);
        }
        done += size_t(n);
    }
    // Must come before the rename; otherwise a crash could leave the final name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) {
        return abandon("cannot sync " + tmp);
    }
    // Some file systems report a write error only at close. This path does not use abandon, which
    // would close the descriptor a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        error = errnoText("cannot write " + tmp, err);
        return false;
    }
    return true;
}

// A rename is durable only once the folder is synced.
void syncFolderOf(const std::string& path) {
    // Best effort: the rename has already taken effect, so a failure here is not reported.
    int dfd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error) {
    std::string tmp;
    if (!writeTemporary(path, text, tmp, error)) {
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        error = errnoText("cannot replace " + path, err);
        return false;
    }
    syncFolderOf(path);
    return true;
}

// Tries three moves in turn: an exchange, a rename that refuses to overwrite, and a plain rename
// after a test. isExpected can run twice, with nullptr and then again in the last step, so it must
// tolerate repeated calls.
bool replaceFileIfUnchanged(const std::string& path, std::string_view text,
                            const std::function<bool(const std::string* oldFile)>& isExpected, bool& replaced,
                            std::string& error) {
    replaced = false;
    std::string tmp;
    if (!writeTemporary(path, text, tmp, error)) {
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        ::unlink(tmp.c_str());
        error = errnoText(what, err);
        return false;
    };
    // The two files swap places: afterwards tmp names the old file, which can still be looked at.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        // The callback gets tmp, not path, because path already names the new text by now.
        if (isExpected(&tmp)) {
            ::unlink(tmp.c_str());
            syncFolderOf(path);
            return true;
        }
        // Someone else's file was there: it goes back, over ours.
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            return fail("cannot put back " + path, errno);
        }
        replaced = true;
        return false;
    }
    // An exchange needs both names to exist, and tmp was just created.
    if (errno == ENOENT) {
        // No file yet: ours is the first, unless one appears at this very moment.
        if (!isExpected(nullptr)) {
            replaced = true;
            ::unlink(tmp.c_str());
            return false;
        }
        if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolderOf(path);
            return true;
        }
        if (errno == EEXIST) {
            replaced = true;
            ::unlink(tmp.c_str());
            return false;
        }
    }
    // EINVAL and ENOSYS mean that the file system or kernel lacks the flag or the call, so the
    // plain way below is still worth trying.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) {
        return fail("cannot replace " + path, errno);
    }
    // A file system without the exchange: test, then rename.
    if (!isExpected(::access(path.c_str(), F_OK) == 0 ? &path : nullptr)) {
        replaced = true;
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        return fail("cannot replace " + path, errno);
    }
    syncFolderOf(path);
    return true;
}

// The text is meaningful only when true is returned; an empty file is a success with empty text.
bool readWholeFile(const std::string& path, std::string& text, int& errnoOut, std::size_t maxBytes) {
    errnoOut = 0;
    text.clear();
    // Non-blocking: opening a FIFO must not wait for a writer (it is refused just below).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        errnoOut = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        errnoOut = errno;
        ::close(fd);
        return false;
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || std::size_t(st.st_size) > maxBytes) {
        errnoOut = S_ISREG(st.st_mode) ? largerThanAllowed : notARegularFile;
        ::close(fd);
        return false;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            errnoOut = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        // With maxBytes 10000, a first read of 8192 fits, but 3000 more would make 11192 and is
        // refused before being appended.
        if (text.size() + size_t(n) > maxBytes) { // it grew while being read
            errnoOut = largerThanAllowed;
            ::close(fd);
            text.clear();
            return false;
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

} // namespace norlo
