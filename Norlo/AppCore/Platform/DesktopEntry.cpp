#include "Norlo/AppCore/Platform/DesktopEntry.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Norlo/AppCore/Settings/AtomicFile.h"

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

} // namespace

std::string DesktopEntry::text(const std::string& executablePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Norlo\n"
           "Comment=Fan control and thermal monitoring\n"
           "Exec=" +
           execWord(executablePath) +
           " %u\n"
           "Icon=norlo\n"
           "Terminal=false\n"
           "Categories=System;Monitor;\n"
           "MimeType=x-scheme-handler/norlo;\n";
}

std::string DesktopEntry::standardPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    return base + "/applications/" + fileName;
}

bool DesktopEntry::ensure(const std::string& path, const std::string& executablePath) {
    std::string wanted = text(executablePath);
    {
        std::ifstream in(path);
        std::stringstream current;
        current << in.rdbuf();
        if (in && current.str() == wanted) {
            return true;
        }
    }
    std::string error;
    return writeFileAtomically(path, wanted, error);
}

} // namespace norlo
