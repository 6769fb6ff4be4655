/*
 * Keeps the per-user desktop entry, and the handler cache beside it, in step with the entries
 * installed elsewhere. reconcile() reads the per-user file, has isOwn() decide whether the
 * application wrote it, and then leaves it, removes it or writes it through ensure().
 * refreshCache() has to come after that change, because it compares the cache with the file as it
 * then stands on disk. No state is held between calls.
 */
#include "Norlo/AppCore/Platform/DesktopEntry.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Norlo/AppCore/Settings/AtomicFile.h"
#include "NorloSMC/UserFolders.h"

namespace norlo {

namespace {

// Exec= arguments: quote paths with blanks or specials, doubling "%" as the format requires.
std::string execWord(const std::string& path) {
    std::string out;
    bool quote = false;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == '$' || c == '`') {
            quote = true;
        }
        if (c == '%') {
            out += "%%";
        } else if (c == '"' || c == '`' || c == '$' || c == '\\') {
            // Two backslashes go before a dollar sign because the value is unescaped twice, first
            // as a desktop-file string and then as a quoted argument: a$b becomes "a\\$b".
            out += "\\\\";
            out += c;
        } else {
            out += c;
        }
    }
    // A percent sign alone asks for no quotes: /opt/50%/norlo becomes /opt/50%%/norlo.
    return quote ? "\"" + out + "\"" : out;
}

// The entry that builds before the marker wrote, with its Exec line left out.
const char* const earlierLines[] = {
    "[Desktop Entry]",
    "Type=Application",
    "Name=Norlo",
    "Comment=Fan control and thermal monitoring",
    "Icon=norlo",
    "Terminal=false",
    "Categories=System;Monitor;",
    "MimeType=x-scheme-handler/norlo;",
};

// Absent when the file cannot be opened, whether missing or unreadable; an empty file gives an
// empty string instead.
std::optional<std::string> readEntryText(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as an entry.
bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Runs the cache program on a folder, quietly; true when it ran and succeeded.
bool runCacheTool(const std::string& tool, const std::string& folder) {
    if (::access(tool.c_str(), X_OK) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {tool.c_str(), "-q", folder.c_str(), nullptr};
    // The tool runs with an empty environment, so none of this process's variables reach it.
    char* const envp[] = {nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char**>(argv), envp);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    // Blocks until the tool ends and reaps it; a signal that interrupts the wait only restarts it.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool DesktopEntry::cacheNamesEntry(const std::string& entryPath) {
    std::ifstream in(folderOf(entryPath) + "/mimeinfo.cache");
    const std::string key = std::string(schemeType) + "=";
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key)) {
            // The value is a list split at semicolons and compared by whole name:
            // "other.desktop;norlo.desktop;" matches on its second item, while "my-norlo.desktop;"
            // does not match.
            std::istringstream handlers(line.substr(key.size()));
            for (std::string name; std::getline(handlers, name, ';');) {
                if (name == fileName) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool DesktopEntry::refreshCache(const std::string& entryPath, const std::string& cacheTool) {
    const bool entryThere = entryExists(entryPath);
    // Agreement goes both ways: entry present and named, or entry gone and not named. Either way
    // the tool is not started.
    if (cacheNamesEntry(entryPath) == entryThere) {
        return true;
    }
    // The tool's result is not used, since reading the cache again shows whether the two now
    // agree.
    runCacheTool(cacheTool, folderOf(entryPath));
    return cacheNamesEntry(entryPath) == entryThere;
}

std::string DesktopEntry::text(const std::string& executablePath) {
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Norlo\n"
                       "GenericName=") +
           genericName +
           "\n"
           "Comment=Fan control and thermal monitoring\n"
           "Keywords=" +
           keywords +
           "\n"
           "Exec=" +
           execWord(executablePath) +
           " %u\n"
           "Icon=norlo\n"
           "Terminal=false\n"
           "Categories=System;Monitor;\n"
           "MimeType=x-scheme-handler/norlo;\n" +
           ownMarker + "\n";
}

std::string DesktopEntry::standardPath() {
    auto data = UserFolders::dataHome();
    return data ? *data + "/applications/" + fileName : std::string();
}

bool DesktopEntry::isOwn(const std::string& entryText) {
    std::vector<std::string> lines;
    std::istringstream in(entryText);
    for (std::string line; std::getline(in, line);) {
        if (line == ownMarker) {
            return true;
        }
        if (!line.starts_with("Exec=")) {
            lines.push_back(line);
        }
    }
    // Without the marker, the remaining lines must equal the earlier text exactly and in order.
    // Exec lines were left out above because the path differs between machines; one added or
    // changed line elsewhere makes the entry count as the user's.
    return lines == std::vector<std::string>(std::begin(earlierLines), std::end(earlierLines));
}

bool DesktopEntry::ensure(const std::string& path, const std::string& executablePath) {
    std::string wanted = text(executablePath);
    // An absent text never equals the wanted one, so a missing file goes on to be written. The
    // comparison covers the whole text, so a change to text() also rewrites existing entries.
    if (readEntryText(path) == wanted) {
        return true;
    }
    std::string error;
    return writeFileAtomically(path, wanted, error);
}

DesktopEntry::Outcome DesktopEntry::reconcile(const std::string& perUserPath,
                                              const std::vector<std::string>& dataDirs,
                                              const std::string& executablePath,
                                              const std::string& cacheTool) {
    Outcome outcome;
    auto current = readEntryText(perUserPath);
    const bool ownThere = current && isOwn(*current);
    // An entry that exists but cannot be read has no text to recognise, so it also counts as not
    // the application's and stays untouched.
    if (entryExists(perUserPath) && !ownThere) {
        // Installed into the user's own folder (cmake --install --prefix ~/.local), or the user's own edit.
        outcome.installedFound = true;
        refreshCache(perUserPath, cacheTool);
        return outcome;
    }
    for (const std::string& dir : dataDirs) {
        if (entryExists(dir + "/applications/" + fileName)) {
            outcome.installedFound = true;
        }
    }
    if (outcome.installedFound) {
        outcome.ownTakenBack = true;
        // ENOENT is no failure: the file vanished after it was read, which is the state wanted
        // here.
        if (ownThere && ::unlink(perUserPath.c_str()) != 0 && errno != ENOENT) {
            outcome.failed = true;
        }
        // The installed entry's own folder has its cache; this folder's must stop naming the one removed.
        refreshCache(perUserPath, cacheTool);
        return outcome;
    }
    outcome.ownInPlace = ensure(perUserPath, executablePath);
    outcome.failed = !outcome.ownInPlace;
    if (outcome.ownInPlace) {
        refreshCache(perUserPath, cacheTool);
    }
    return outcome;
}

} // namespace norlo
