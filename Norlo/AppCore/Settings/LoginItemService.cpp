/*
 * Turns start at login on and off by writing or removing a desktop entry. Registering builds the
 * text through entryText and execValue, then replaces the file atomically. The state is not
 * cached: isEnabled reads the file anew, so edits made by other programs count. Failed changes
 * leave their reason in lastError_.
 */
#include "Norlo/AppCore/Settings/LoginItemService.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "Norlo/AppCore/Settings/AtomicFile.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "NorloCore/TextTrim.h"

namespace norlo {

XdgAutostart::XdgAutostart(std::string desktopFile, std::string executable)
    : path_(std::move(desktopFile)), executable_(std::move(executable)) {}

// Stays empty when there is no configuration folder, rather than becoming a path at the root.
std::string XdgAutostart::standardPath() {
    std::string folder = UserDefaults::configHome();
    return folder.empty() ? folder : folder + "/autostart/norlo.desktop";
}

// Escapes in two layers, first for the quoted argument and then for the string value: /opt/a$b
// becomes "/opt/a\$b" in quotes, and is written as "/opt/a\\$b". A plain path passes through
// unquoted.
std::optional<std::string> XdgAutostart::execValue(const std::string& executable) {
    if (executable.empty()) {
        return std::nullopt;
    }
    std::string quoted;
    bool needsQuotes = false;
    for (char c : executable) {
        if (c == '\n' || c == '\r' || c == '\0') {
            return std::nullopt; // a line break cannot stand in an Exec line
        }
        // strchr would also match the terminating zero, but that character has been refused above.
        if (std::strchr(" \t\"'\\><~|&;$*?#()`", c)) {
            needsQuotes = true;
        }
    }
    for (char c : executable) {
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            quoted += '\\';
        }
        if (c == '%') {
            quoted += '%'; // "%%" is a literal percent sign, not a field code
        }
        quoted += c;
    }
    if (needsQuotes) {
        quoted = '"' + quoted + '"';
    }
    // The value is itself an escaped string: every backslash is written twice.
    std::string out;
    for (char c : quoted) {
        out += c;
        if (c == '\\') {
            out += '\\';
        }
    }
    return out;
}

std::optional<std::string> XdgAutostart::entryText(const std::string& executable) {
    auto exec = execValue(executable);
    if (!exec) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Norlo\n"
           "Exec=" +
           *exec +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::registerItem() {
    auto text = entryText(executable_);
    if (!text) {
        lastError_ = "cannot start \"" + executable_ + "\" from an autostart entry";
        return false;
    }
    std::string error;
    if (!writeFileAtomically(path_, *text, error)) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool XdgAutostart::unregisterItem() {
    // An entry that is already gone is the wanted result, so ENOENT is a success.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        lastError_ = "cannot remove " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// An unreadable or missing file counts as disabled.
bool XdgAutostart::isEnabled() const {
    std::string text;
    int err = 0;
    if (!readWholeFile(path_, text, err)) {
        return false;
    }
    std::string_view rest(text);
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A last line without a newline must end the loop here: npos + 1 wraps to 0 and would
        // yield the same text again.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        auto eq = line.find('=');
        // Spaces around either part are ignored, so "Hidden = true" disables the entry, while
        // "True" does not.
        if (eq != std::string_view::npos && trimWhitespace(line.substr(0, eq)) == "Hidden" &&
            trimWhitespace(line.substr(eq + 1)) == "true") {
            return false;
        }
    }
    return true;
}

} // namespace norlo
