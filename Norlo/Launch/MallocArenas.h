#pragma once
// How many allocator arenas the application's threads share. Each thread that allocates takes an arena of
// its own by default; the pictures the drawing pool and the air's frame thread let go then stay in the
// arena of the thread that drew them, for that thread alone. With one arena any thread takes them again:
// 2–5 MB less with the window open, at the same CPU.

#include <optional>
#include <string_view>

namespace norlo {

struct MallocArenas {
    static constexpr int forTheApplication = 1;

    // Whether the application sets its own limit: not when the user gave one, as MALLOC_ARENA_MAX or in
    // GLIBC_TUNABLES (`arenaMax` and `tunables` are those variables, none when unset).
    static bool ownLimit(std::optional<std::string_view> arenaMax, std::optional<std::string_view> tunables);
    // Sets the limit unless the environment gave one. Before the first thread starts.
    static void limitForTheApplication();
};

} // namespace norlo
