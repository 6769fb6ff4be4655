#pragma once
// The process entry. The helper, installer and command-line roles run here without Qt; only the
// application and the exporters load the application library that lies beside the executable, so a
// `norlo status` from a script starts in a few milliseconds.

#include <cstddef>
#include <optional>
#include <string>

#include "Norlo/Launch/ActivationAddress.h"

namespace norlo {

struct Launcher {
    static constexpr const char* appLibraryName = "libnorlo-app.so";
    static constexpr const char* appEntryName = "norlo_app_main";
    // argc/argv as given to main; pendingURL is a norlo:// URL to perform once started, or null.
    using AppEntry = int (*)(int argc, char** argv, const char* pendingURL);
    // The longest norlo:// URL: it must fit the activation line "url <text>" and its line feed.
    static constexpr std::size_t maxURLBytes = std::size_t(ActivationAddress::maxLine) - 5;

    // The exit status of the process.
    static int main(int argc, char** argv);

    // The application library beside the executable at executable.
    static std::string appLibraryPath(const std::string& executable);
    // True when arg is a norlo:// URL (the scheme in any case).
    static bool isNorloURL(const std::string& arg);
    // Reads a norlo:// URL with the command grammar: absent when it names a command, else the line to
    // print on standard error (the application would refuse it; better say so here, where someone reads).
    static std::optional<std::string> urlError(const std::string& url);
    // Hands a norlo:// URL to the copy listening at activationPath and prints its answer as the command
    // line prints a reply. A URL that does not read is refused here (exit status 1) and still handed over,
    // so that the running copy shows its panel and applies nothing. Absent when no copy runs and the URL
    // reads: the process then starts the application, which performs it.
    static std::optional<int> handOverURL(const std::string& url, const std::string& activationPath,
                                          std::string& out, std::string& err);
};

} // namespace norlo
