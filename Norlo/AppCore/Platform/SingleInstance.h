#pragma once
// One running application per user: an advisory lock on "norlo.lock" in the user's private directory
// (beside the control and activation sockets), holding the owner's pid.

#include <functional>
#include <optional>
#include <string>

namespace norlo {

class SingleInstance {
public:
    // Asks the copy with this pid to come forward; false when it cannot be reached.
    using Activate = std::function<bool(int pid)>;

    // "<private directory>/norlo.lock"; absent when the user has no private directory.
    static std::optional<std::string> lockPath();
    // The same for a given private directory (absent when it is absent).
    static std::optional<std::string> lockPath(const std::optional<std::string>& privateDirectory);

    struct Claim {
        enum class Outcome {
            run,       // this process holds the lock (kept for the life of the process)
            handedOff, // another copy holds it and was asked to come forward (or the user told it runs)
            refused,   // the lock cannot be taken safely: running would risk two copies driving the fans
        };
        Outcome outcome = Outcome::refused;
        std::string reason; // for refused: one line saying why
    };
    static Claim claim(const std::string& path, const Activate& activate);

    // The pid text of a lock file: optional sign, digits, no overflow; surrounding white space ignored.
    static std::optional<int> parsePid(const std::string& text);

private:
    static void handOff(int fd, const Activate& activate);
};

} // namespace norlo
