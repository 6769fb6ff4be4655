#include "Norlo/AppCore/Platform/DesktopEntry.h"

#include <fstream>
#include <sstream>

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
    auto data = UserFolders::dataHome();
    return data ? *data + "/applications/" + fileName : std::string();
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
