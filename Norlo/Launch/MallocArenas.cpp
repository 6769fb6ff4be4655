/*
 * Caps glibc's malloc at one arena through mallopt unless the environment already names a limit;
 * without glibc nothing is called.
 */
#include "Norlo/Launch/MallocArenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace norlo {

namespace {

std::optional<std::string_view> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

} // namespace

bool MallocArenas::ownLimit(std::optional<std::string_view> arenaMax,
                            std::optional<std::string_view> tunables) {
    // A variable set to an empty value still counts as given; the tunables are searched for the
    // name alone.
    return !arenaMax && !(tunables && tunables->find("glibc.malloc.arena_max") != std::string_view::npos);
}

void MallocArenas::limitForTheApplication() {
#if defined(__GLIBC__)
    if (ownLimit(variable("MALLOC_ARENA_MAX"), variable("GLIBC_TUNABLES"))) {
        ::mallopt(M_ARENA_MAX, forTheApplication);
    }
#endif
}

} // namespace norlo
