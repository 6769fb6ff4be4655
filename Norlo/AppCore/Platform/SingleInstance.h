#pragma once
// One running application per user: an advisory lock on /tmp/norlo-<uid>.lock holding the owner's pid.

#include <functional>
#include <optional>
#include <string>

namespace norlo {

class SingleInstance {
public:
    // Asks the copy with this pid to come forward; false when it cannot be reached.
    using Activate = std::function<bool(int pid)>;

    // "/tmp/norlo-<real uid>.lock".
    static std::string lockPath();

    // True: this process may run the application (also when the lock file cannot be opened safely).
    // False: another copy holds the lock and was asked to come forward (or told the user it runs).
    // The lock is kept for the life of the process.
    static bool claim(const std::string& path, const Activate& activate);

    // The pid text of a lock file: optional sign, digits, no overflow; surrounding white space ignored.
    static std::optional<int> parsePid(const std::string& text);

private:
    static void handOff(int fd, const Activate& activate);
};

} // namespace norlo
