#include "Norlo/AppCore/Platform/DesktopEntry.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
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
            out += "\\\\";
            out += c;
        } else {
            out += c;
        }
    }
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

std::optional<std::string> readEntryText(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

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
    return lines == std::vector<std::string>(std::begin(earlierLines), std::end(earlierLines));
}

bool DesktopEntry::ensure(const std::string& path, const std::string& executablePath) {
    std::string wanted = text(executablePath);
    if (readEntryText(path) == wanted) {
        return true;
    }
    std::string error;
    return writeFileAtomically(path, wanted, error);
}

DesktopEntry::Outcome DesktopEntry::reconcile(const std::string& perUserPath,
                                              const std::vector<std::string>& dataDirs,
                                              const std::string& executablePath) {
    Outcome outcome;
    auto current = readEntryText(perUserPath);
    const bool ownThere = current && isOwn(*current);
    if (entryExists(perUserPath) && !ownThere) {
        // Installed into the user's own folder (cmake --install --prefix ~/.local), or the user's own edit.
        outcome.installedFound = true;
        return outcome;
    }
    for (const std::string& dir : dataDirs) {
        if (entryExists(dir + "/applications/" + fileName)) {
            outcome.installedFound = true;
        }
    }
    if (outcome.installedFound) {
        outcome.ownTakenBack = true;
        if (ownThere && ::unlink(perUserPath.c_str()) != 0 && errno != ENOENT) {
            outcome.failed = true;
        }
        return outcome;
    }
    outcome.ownInPlace = ensure(perUserPath, executablePath);
    outcome.failed = !outcome.ownInPlace;
    return outcome;
}

} // namespace norlo
