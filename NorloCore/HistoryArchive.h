#pragma once
// The per-second history as it is kept across restarts, and its file format "history.bin":
// little-endian, magic "NORLOH01", refused as a whole on any defect.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

struct HistoryArchive {
    // Seconds between the Unix epoch and 00:00:00 UTC on 1 January 2001, the file's date origin.
    static constexpr double referenceDateOffset = 978307200.0;
    static constexpr double referenceSeconds(double unixSeconds) { return unixSeconds - referenceDateOffset; }

    // Limits the reader enforces; the writer leaves out series that would break them.
    static constexpr std::uint64_t maxSeries = 4096;
    static constexpr std::uint64_t maxKeyBytes = 512;

    struct Series {
        std::vector<float> values; // oldest first; NaN where no sample was available
        std::int64_t firstAbsolute = 0;
        bool operator==(const Series&) const = default;
    };

    struct Group {
        std::int64_t totalSamples = 0; // absolute index of the next sample
        std::map<std::string, Series> series;

        // Each list narrowed to 32-bit values, ending at the group's newest sample.
        static Group fromDoubles(std::int64_t totalSamples,
                                 const std::map<std::string, std::vector<double>>& lists);
        // The values under a key widened to 64 bits; empty when there is no such series.
        std::vector<double> doubles(const std::string& key) const;

        bool operator==(const Group&) const = default;
    };

    double savedAt = 0; // seconds since the 2001 reference date: the time of the newest sample
    Group builtIn;      // the model's series "temp", "rpm", "watts", "gpu"
    Group custom;       // one series per sensor key that a custom chart shows

    // Whether the reader would accept a series under this key (length 1..512 bytes, valid UTF-8, and
    // a non-negative first index).
    static bool isStorable(std::string_view key, const Series& series);

    // The file's bytes. Never fails. Series the reader would refuse, and series beyond the reader's
    // per-group limit, are left out, so that one bad series cannot make the whole file unreadable;
    // a valid archive is written exactly.
    std::vector<std::uint8_t> encoded() const;

    // The archive in the bytes, or absent for anything but one complete, valid file.
    static std::optional<HistoryArchive> decode(std::span<const std::uint8_t> bytes);

    // Moved forward to now, with NaN samples for the time the application did not run; absent when
    // nothing of it would remain within capacity. A series left with no sample at all (only NaN) starts
    // again empty at the current sample, so that what ageing costs is bounded by the real samples, never
    // by how many series a file claims.
    std::optional<HistoryArchive> aged(double now, std::int64_t capacity, double secondsPerSample) const;

    // The series under these keys only, in each group: whatever a file claims, nothing beyond the series
    // the application will use is kept (and then aged, and then saved again).
    HistoryArchive narrowed(const std::set<std::string>& builtInKeys,
                            const std::set<std::string>& customKeys) const;

    bool operator==(const HistoryArchive&) const = default;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

} // namespace norlo
