#pragma once
// Where the history file lives, and reading and writing it safely. The one part of the core that
// touches the file system.

#include "NorloCore/HistoryArchive.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>

namespace norlo {

class HistoryStore {
public:
    static constexpr const char* defaultFileName = "history.bin";
    // A day of samples for the built-in series and for well over a hundred charted sensors fits many
    // times over; a bigger file is refused unread.
    static constexpr std::uint64_t maxFileBytes = 64ull << 20;

    // The environment values the standard location depends on, passed in rather than read here.
    struct Environment {
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::optional<std::string> xdgRuntimeDir;
        unsigned uid = 0;
        std::string tempRoot = "/tmp"; // where the per-user fallback folder "norlo-<uid>" goes

        // XDG_DATA_HOME, HOME, XDG_RUNTIME_DIR and the effective user of this process.
        static Environment ofProcess();
    };

    struct Location {
        std::filesystem::path folder;
        // A folder that must be a real directory owned by the user and closed to everyone else (created
        // with mode 0700 when missing) before anything is read or written under it; set for the
        // fallbacks in shared places.
        std::optional<std::filesystem::path> privateRoot;
        bool operator==(const Location&) const = default;
    };

    // "$XDG_DATA_HOME/Norlo", else "$HOME/.local/share/Norlo"; without either, "Norlo" in the user's
    // temporary directory: $XDG_RUNTIME_DIR when it is a private directory of the user, else
    // "<tempRoot>/norlo-<uid>". Never a folder that other users can write into.
    static Location standardLocation(const Environment& environment);
    static HistoryStore standard(const Environment& environment,
                                 const std::string& fileName = defaultFileName);

    explicit HistoryStore(std::filesystem::path folder, std::string fileName = defaultFileName,
                          std::optional<std::filesystem::path> privateRoot = std::nullopt);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path path() const { return folder_ / fileName_; }

    // The archive in the file aged to now; absent when the file is missing, unreadable, invalid or too
    // old for the capacity. Never reports why.
    std::optional<HistoryArchive> load(double now, std::int64_t capacity, double secondsPerSample) const;
    // The same with only the series under these keys kept, before ageing: memory is bounded by the keys
    // the application uses and the capacity, whatever the file claims.
    std::optional<HistoryArchive> load(double now, std::int64_t capacity, double secondsPerSample,
                                       const std::set<std::string>& builtInKeys,
                                       const std::set<std::string>& customKeys) const;

    // Creates the folder when needed and replaces the file atomically (temporary file in the same
    // folder, fsync, rename): a reader sees the old file or the new one, whole. Returns the error of the
    // step that failed, else an empty code; on failure the previous file is untouched.
    std::error_code save(const HistoryArchive& archive) const;

    // Checks (and with create, makes with mode 0700) a directory that only the given user may use.
    static std::error_code ensurePrivateDirectory(const std::filesystem::path& dir, unsigned uid,
                                                  bool create);

private:
    // The file's archive as it is, not aged; absent as for load().
    std::optional<HistoryArchive> read() const;

    std::filesystem::path folder_;
    std::string fileName_;
    std::optional<std::filesystem::path> privateRoot_;
};

} // namespace norlo
