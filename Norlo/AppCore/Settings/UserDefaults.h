#pragma once
// The user-defaults database: typed values under text keys, kept as one JSON object in
// $XDG_CONFIG_HOME/norlo/defaults.json (or only in memory, for tests and rendering).
//
// Values keep their form: Booleans, integers, numbers, texts, lists of texts or numbers, dictionaries of
// texts and raw data (stored as {"$data": "<base64>"}). A read in another form than the stored one gives
// nothing, as a read of a missing key does.
//
// Writes change memory only; flush() puts the whole object on disk atomically (temporary file in the same
// folder, fsync, rename), and scheduleFlush() has that done on a writer thread shortly after, once for a
// burst of changes. A file that is not a JSON object is moved aside, never overwritten, and whatever could
// still be read from it is kept. Changes made to the file by someone else are taken in by
// reloadOutsideChanges(), so that a later write never undoes them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace norlo {

class UserDefaults {
public:
    // How long scheduleFlush() gathers changes before the writer thread puts them on disk.
    static constexpr std::chrono::milliseconds defaultWriteDelay{500};
    // Far above any real settings file; a bigger one is damaged (kept aside), never parsed.
    static constexpr std::size_t maxFileBytes = 4u << 20;
    // Far deeper than any setting nests; a deeper document is damaged.
    static constexpr int maxDepth = 64;
    // A temporary file of a write left this long is one a killed process never finished.
    static constexpr std::chrono::seconds staleTemporaryAge{60};
    // A write whose file is replaced under it (a hand edit) takes the edit in and starts again; the last
    // attempt writes regardless.
    static constexpr int maxWriteAttempts = 4;

    // A store over a file; loads it now. A missing file is an empty store.
    explicit UserDefaults(std::string path, std::chrono::milliseconds writeDelay = defaultWriteDelay);
    // A store that lives only in memory: flush() writes nothing.
    UserDefaults();
    // Stops the writer thread, then flushes pending changes (errors are only logged here).
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // "$XDG_CONFIG_HOME/norlo/defaults.json", with "~/.config" when the variable is unset or not absolute;
    // empty when the user has no home (UserFolders).
    static std::string standardPath();
    // The per-user configuration folder ($XDG_CONFIG_HOME or ~/.config); empty without a home.
    static std::string configHome();

    std::optional<bool> boolValue(std::string_view key) const;
    // Only a stored integer; 1.5 or "1" read as nothing.
    std::optional<std::int64_t> integer(std::string_view key) const;
    // An integer or a floating-point number.
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // Nothing unless every element is a text.
    std::optional<std::vector<std::string>> stringList(std::string_view key) const;
    // Nothing unless every element is a number.
    std::optional<std::vector<double>> numberList(std::string_view key) const;
    // Nothing unless every value is a text.
    std::optional<std::map<std::string, std::string>> stringMap(std::string_view key) const;
    // Raw bytes stored by setData.
    std::optional<std::string> data(std::string_view key) const;
    // The stored JSON value as it is.
    std::optional<nlohmann::json> value(std::string_view key) const;
    bool contains(std::string_view key) const;
    std::vector<std::string> keys() const;

    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    // JSON has no NaN or infinity: a non-finite value is refused (false) and the key left as it was.
    bool setNumber(std::string_view key, double value);
    bool setNumberList(std::string_view key, const std::vector<double>& values);
    void setString(std::string_view key, std::string_view value);
    void setStringList(std::string_view key, const std::vector<std::string>& values);
    void setStringMap(std::string_view key, const std::map<std::string, std::string>& values);
    void setData(std::string_view key, std::string_view bytes);
    // Refuses (false) a value holding a non-finite number, which JSON cannot keep.
    bool setValue(std::string_view key, const nlohmann::json& value);
    void remove(std::string_view key);

    // Writes the store to its file when anything changed since the last write. True when the file holds
    // the current state (or the store is in memory); false with lastError() when the write failed.
    bool flush();
    // Has flush() run on the writer thread within the write delay; returns at once. Many calls in a row
    // cost one write. A store in memory writes nothing.
    void scheduleFlush();
    // True when changes wait for flush().
    bool hasUnsavedChanges() const;

    // What reloadOutsideChanges() found.
    struct Reload {
        enum class Outcome {
            read,       // the file was read; changed lists the keys it changed
            unreadable, // not a JSON object now (an editor may be midway): memory kept, try again later
            busy,       // a write of ours was under way: try again later
        };
        Outcome outcome = Outcome::read;
        std::vector<std::string> changed;
    };
    // Reads the file again and takes in every key whose stored value differs from what this store last
    // read or wrote there: someone else changed it, and that edit wins over memory. Keys changed only in
    // memory stay as they are and are written with the next flush. A file that stays unreadable is moved
    // aside by the next flush rather than overwritten. Never waits for the disk writer.
    Reload reloadOutsideChanges();

    bool isInMemory() const { return path_.empty(); }
    const std::string& path() const { return path_; }
    // Where an unreadable defaults file was moved at load, if one was.
    std::optional<std::string> keptAsidePath() const;
    std::string lastError() const;

private:
    void load();
    void assign(std::string_view key, nlohmann::json value);
    bool flushLocked();
    // Takes in every key whose value in fresh differs from onDisk_ (an outside edit, which wins), makes
    // fresh what is on disk, and returns those keys. Under lock_.
    std::vector<std::string> takeIn(const nlohmann::json& fresh);

    std::string path_;
    // Held through a whole write, so that the writer thread and a synchronous flush never interleave.
    std::mutex writing_;
    mutable std::mutex lock_;
    nlohmann::json values_ = nlohmann::json::object();
    // What the file holds as far as this store knows: read at load or by a reload, or last written.
    nlohmann::json onDisk_ = nlohmann::json::object();
    // The file was found damaged by a reload: the next flush keeps it aside before writing.
    bool damagedOnDisk_ = false;
    // Keys a write took in from an outside edit, announced by the next reloadOutsideChanges().
    std::vector<std::string> takenInByWrite_;
    bool dirty_ = false;
    bool writable_ = true;
    std::optional<std::string> keptAside_;
    std::string lastError_;
    std::chrono::milliseconds writeDelay_ = defaultWriteDelay;
    std::unique_ptr<class CoalescingWriter> writer_; // started by the first scheduleFlush()
};

} // namespace norlo
