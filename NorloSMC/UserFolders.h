#pragma once
// The user's home and the XDG base folders under it. HOME counts only when it is an absolute path;
// otherwise the password database's home of the real user stands in. With neither, there is no home:
// callers refuse rather than write under "/" or the working folder.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norlo {

struct UserFolders {
    // What the folders are made of; tests give their own.
    struct Inputs {
        std::optional<std::string> home;          // $HOME
        std::optional<std::string> xdgConfigHome; // $XDG_CONFIG_HOME
        std::optional<std::string> xdgDataHome;   // $XDG_DATA_HOME
        std::optional<std::string> xdgDataDirs;   // $XDG_DATA_DIRS
        // The real user's home in the password database, absent when there is none.
        std::function<std::optional<std::string>()> passwordHome;

        static Inputs ofProcess();
    };

    // The one line said when no home can be found.
    static constexpr const char* noHomeMessage =
        "norlo: no home folder: HOME is not an absolute path and the password database names none for "
        "this user; set HOME to your home folder";

    // HOME when absolute, else the password database's home when absolute, else absent.
    static std::optional<std::string> home(const Inputs& in = Inputs::ofProcess());
    // $XDG_CONFIG_HOME when absolute, else <home>/.config; absent without either.
    static std::optional<std::string> configHome(const Inputs& in = Inputs::ofProcess());
    // $XDG_DATA_HOME when absolute, else <home>/.local/share; absent without either.
    static std::optional<std::string> dataHome(const Inputs& in = Inputs::ofProcess());
    // The absolute folders of $XDG_DATA_DIRS, else /usr/local/share and /usr/share; in order.
    static std::vector<std::string> dataDirs(const Inputs& in = Inputs::ofProcess());
};

} // namespace norlo
