#pragma once
// The application's own start: the exporters, one copy per user, then the application itself. The
// launcher has already handled the roles that need no Qt.

#include <optional>
#include <string>

namespace norlo {

struct Main {
    // pendingURL: a norlo:// URL to perform once the application has started. The exit status.
    static int runApplication(int argc, char** argv, std::optional<std::string> pendingURL);
};

} // namespace norlo
