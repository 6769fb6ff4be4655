/*
 * Reads the /proc/self/exe link; readlink adds no terminating null, so its returned length bounds
 * the string.
 */
#include "Norlo/Launch/RunningExecutable.h"

#include <unistd.h>

namespace norlo {

std::optional<std::string> runningExecutable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return std::nullopt;
    }
    return std::string(buf, size_t(n));
}

} // namespace norlo
