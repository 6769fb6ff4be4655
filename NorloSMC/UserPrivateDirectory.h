#pragma once
// The user's private directory for per-user sockets and the single-instance lock: $XDG_RUNTIME_DIR when
// it is set, and then only when it is the user's own and closed to everyone else; without it (unset, or
// not an absolute path) /tmp/norlo-<uid>/ made with mode 0700.

#include <optional>
#include <string>

namespace norlo {

struct UserPrivateDirectory {
    // The directory, without a trailing "/"; absent when no private directory can be had: the runtime
    // directory named is not usable, or the fallback exists but is not a real directory of this user
    // with mode 0700.
    static std::optional<std::string> find();
    // find() with its inputs given: the runtime-directory value (nullptr when unset) and the
    // folder that holds the fallback.
    static std::optional<std::string> find(const char* runtimeDir, const std::string& fallbackRoot);
};

} // namespace norlo
