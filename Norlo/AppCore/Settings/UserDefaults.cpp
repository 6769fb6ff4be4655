/*
 * Keeps a JSON object of settings in memory and mirrors it to one file. Readers and setters work
 * on values_, while onDisk_ remembers what the file was last known to hold; comparing a freshly
 * read document with onDisk_ tells outside edits from changes made here. Setters end in assign(),
 * which marks the store dirty, and flush(), called directly, by the destructor or by the writer
 * thread, merges and writes. writing_ serialises the file work and is taken before lock_, which
 * guards the in-memory state and is not held while the disk is touched.
 */
#include "Norlo/AppCore/Settings/UserDefaults.h"

#include "Norlo/AppCore/Settings/AtomicFile.h"
#include "Norlo/AppCore/Settings/CoalescingWriter.h"
#include "NorloSMC/UserFolders.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <QByteArray>
#include <QtGlobal>

namespace norlo {

namespace {

using json = nlohmann::json;

// An object whose only member has this name and holds a text is read as raw bytes by data().
// stringMap() refuses any object that has it, so the name is reserved among dictionary keys.
constexpr const char* dataTag = "$data";

// Builds the document like the library's own parser, but remembers which top-level member is being read,
// so that a file cut off in the middle keeps every member that was complete.
class TolerantHandler : public json::json_sax_t {
public:
    // The false turns off the library's exceptions: a syntax error arrives in parse_error()
    // instead, where the unfinished member can still be removed from root.
    explicit TolerantHandler(json& root) : root_(root), dom_(root, false) {}

    bool null() override { return scalar(dom_.null()); }
    bool boolean(bool v) override { return scalar(dom_.boolean(v)); }
    bool number_integer(number_integer_t v) override { return scalar(dom_.number_integer(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(dom_.number_unsigned(v)); }
    bool number_float(number_float_t v, const string_t& s) override {
        return scalar(dom_.number_float(v, s));
    }
    bool string(string_t& v) override { return scalar(dom_.string(v)); }
    bool binary(binary_t& v) override { return scalar(dom_.binary(v)); }
    bool start_object(std::size_t n) override {
        // The top-level object counts as depth 1, so 64 nested containers pass and the 65th is
        // refused.
        if (++depth_ > UserDefaults::maxDepth) {
            return refuseDepth();
        }
        return dom_.start_object(n);
    }
    bool key(string_t& k) override {
        // Only names directly inside the outermost object are remembered; names at depth 2 and
        // below belong to the member already pending.
        if (depth_ == 1) {
            pending_ = k;
        }
        return dom_.key(k);
    }
    bool end_object() override {
        // The depth drops first, so closing a container that is a direct member brings it to 1 and
        // completes that member, while closing a deeper one leaves the member pending.
        --depth_;
        bool ok = dom_.end_object();
        completeIfTopLevel();
        return ok;
    }
    bool start_array(std::size_t n) override {
        if (++depth_ > UserDefaults::maxDepth) {
            return refuseDepth();
        }
        return dom_.start_array(n);
    }
    bool end_array() override {
        --depth_;
        bool ok = dom_.end_array();
        completeIfTopLevel();
        return ok;
    }
    bool parse_error(std::size_t pos, const std::string& tok,
                     const nlohmann::detail::exception& ex) override {
        failed_ = true;
        // The library's builder creates the entry as soon as it sees the key, so the half-read
        // member must be taken out again. In {"a":1,"b":[2 the text ends while b is pending: b is
        // erased and a stays. After a complete member nothing is pending and nothing is erased.
        if (pending_ && root_.is_object()) {
            root_.erase(*pending_);
        }
        return dom_.parse_error(pos, tok, ex);
    }

    bool failed() const { return failed_; }

private:
    // Nesting deeper than any setting needs is refused like a syntax error: the parse stops here, and
    // nothing deeper is ever built (copying or printing it would recurse as deep).
    bool refuseDepth() {
        failed_ = true;
        if (pending_ && root_.is_object()) {
            root_.erase(*pending_);
        }
        return false;
    }

    // The argument has already been handed to dom_ when this runs, so the value is in place before
    // the member counts as complete. Inside a nested container the depth is above 1 and the member
    // stays pending.
    bool scalar(bool ok) {
        completeIfTopLevel();
        return ok;
    }
    void completeIfTopLevel() {
        if (depth_ == 1) {
            pending_.reset();
        }
    }

    json& root_;
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    int depth_ = 0;
    std::optional<std::string> pending_;
    bool failed_ = false;
};

// The document in text, and whether it was whole; when not, root holds the members complete before the
// defect (or is not an object at all).
bool parseDocument(const std::string& text, json& root) {
    TolerantHandler handler(root);
    bool whole = false;
    try {
        whole = json::sax_parse(text, &handler);
    } catch (const std::exception&) {
        // The handler does not throw; any library error still means a damaged file.
    }
    // A text such as [1, 2] is valid JSON but still gives false, since the store can only work on
    // an object; load() then finds no members to keep.
    return whole && !handler.failed() && root.is_object();
}

// Temporary files of writes that never finished (the process was killed between creating and renaming
// one): "<file>.tmp-XXXXXX" of this user, untouched for a while.
void removeStaleTemporaries(const std::string& path) {
    // Splits the path into folder and name: "/a/b.json" gives "/a" and "b.json.tmp-", "/b.json"
    // gives "/", and a bare "b.json" gives ".".
    auto slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) {
        return;
    }
    // The system clock is used because file times are wall-clock times.
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(folder)) {
        std::string_view name(entry->d_name);
        // The exact length, prefix plus six characters, keeps files that merely begin the same way
        // from being deleted.
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) {
            continue;
        }
        std::string file = dir + "/" + std::string(name);
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is skipped as not being a regular
        // file, whatever it points to.
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
            continue;
        }
        auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
        // A younger file may belong to a write still running in another process. A modification
        // time in the future gives a negative age, so that file is kept too.
        if (now - modified >= UserDefaults::staleTemporaryAge) {
            ::unlink(file.c_str());
        }
    }
    ::closedir(folder);
}

// What identifies the file's current content well enough to notice a replacement: an edit saved by an
// atomic rename is another inode, one saved in place another time or size.
struct FileStamp {
    // When false the other fields stay zero, so two stamps of a missing file compare equal.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A failed stat of whatever cause gives the same stamp as a missing file.
        return {};
    }
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Strings that are not UTF-8 are written with replacement characters instead of failing the whole file.
std::string serialized(const json& values) {
    // The library's default object keeps its keys sorted, so equal documents give equal text;
    // flushLocked() relies on this to see whether memory changed during a write.
    return values.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Searches nested arrays and objects as well, so [1.0, [NaN]] is found. The library would print
// such a number as null, and the setting would come back in another form.
bool hasNonFinite(const json& v) {
    if (v.is_number_float()) {
        return !std::isfinite(v.get<double>());
    }
    if (v.is_structured()) {
        for (const auto& e : v) {
            if (hasNonFinite(e)) {
                return true;
            }
        }
    }
    return false;
}

// Moves a file to the first free name "<path>.corrupt", "<path>.corrupt-2", ... without replacing anything.
std::optional<std::string> moveAside(const std::string& path, std::string& error) {
    for (int n = 1; n <= 100; ++n) {
        std::string target = path + ".corrupt" + (n == 1 ? std::string() : "-" + std::to_string(n));
        // link() fails with EEXIST when the target exists, which makes taking the name a single
        // atomic step. The old name goes only once the new one stands, so the content has a name
        // throughout.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) {
            continue;
        }
        // Filesystems without hard links: a rename after checking the name is free.
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT &&
            ::rename(path.c_str(), target.c_str()) == 0) {
            return target;
        }
        // Only a taken name leads to another try; any other failure ends the search at once.
        error = errnoText("cannot move " + path + " aside", errno);
        return std::nullopt;
    }
    error = "cannot move " + path + " aside: no free name";
    return std::nullopt;
}

} // namespace

UserDefaults::UserDefaults(std::string path, std::chrono::milliseconds writeDelay)
    : path_(std::move(path)), writeDelay_(writeDelay) {
    // Runs without lock_, since no other thread can know the object during construction.
    load();
}

// path_ stays empty, and that alone marks a store in memory: flushing and reloading return early
// on it, while reads and setters work as usual.
UserDefaults::UserDefaults() = default;

UserDefaults::~UserDefaults() {
    try {
        // The writer's callback calls flush() on this object, so the writer has to be gone before
        // the last flush and while the mutexes still exist.
        writer_.reset();
        if (hasUnsavedChanges() && !flush()) {
            qWarning("norlo: settings not saved: %s", lastError().c_str());
        }
    } catch (const std::exception& error) {
        // Nothing may leave a destructor; the settings stay as last written.
        qWarning("norlo: settings not saved: %s", error.what());
    }
}

std::string UserDefaults::configHome() {
    return UserFolders::configHome().value_or(std::string());
}

std::string UserDefaults::standardPath() {
    std::string folder = configHome();
    return folder.empty() ? folder : folder + "/norlo/defaults.json";
}

void UserDefaults::load() {
    removeStaleTemporaries(path_);
    std::string text;
    int err = 0;
    json root;
    bool whole = false;
    if (readWholeFile(path_, text, err, maxFileBytes)) {
        whole = parseDocument(text, root);
    } else if (err == ENOENT) {
        // A first start: the store stays empty, writable and not dirty, so no file appears until
        // something is set.
        return;
    } else if (err != largerThanAllowed) {
        // Present but unreadable, or not a file at all (a FIFO, a device): keep it untouched and work in
        // memory.
        lastError_ = errnoText("cannot read " + path_, err);
        writable_ = false;
        qWarning("norlo: %s; settings will not be saved", lastError_.c_str());
        return;
    }
    text.clear();
    if (whole) {
        values_ = std::move(root);
        // Both copies start equal; from here on, a key that differs between them was changed in
        // memory.
        onDisk_ = values_;
        return;
    }
    // A file over the size limit was never parsed, so root is still null and values_ keeps its
    // initial empty object. values_ must always be an object, as the lookups and takeIn() depend
    // on it.
    if (root.is_object()) {
        values_ = std::move(root); // the members that were complete
    }
    std::string error;
    keptAside_ = moveAside(path_, error);
    if (!keptAside_) {
        // With writable_ false, flushLocked() reports failure before it reaches the file, so the
        // damaged content stays where it is.
        lastError_ = error;
        writable_ = false;
        qWarning("norlo: %s is damaged and %s; settings will not be saved", path_.c_str(), error.c_str());
        return;
    }
    qWarning("norlo: %s was damaged%s; kept as %s", path_.c_str(),
             err == largerThanAllowed ? " (too large to be settings)" : "", keptAside_->c_str());
    // The path is free now and onDisk_ is empty, so rescued members have to be written again. With
    // nothing rescued there is nothing to write.
    dirty_ = !values_.empty();
}

// Returns a copy made under lock_, so the caller can use it while other threads change the store.
// The typed readers below call this and must not hold lock_ themselves, as the mutex is not
// recursive.
std::optional<nlohmann::json> UserDefaults::value(std::string_view key) const {
    std::lock_guard guard(lock_);
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return *it;
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard guard(lock_);
    return values_.contains(key);
}

std::vector<std::string> UserDefaults::keys() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    for (const auto& [k, v] : values_.items()) {
        out.push_back(k);
    }
    return out;
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_boolean()) {
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_number_integer()) {
        return std::nullopt;
    }
    // The parser stores non-negative integers as unsigned. 9223372036854775808 is one more than
    // the largest int64 and would turn negative in the conversion, so it reads as nothing.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
        return std::nullopt;
    }
    return v->get<std::int64_t>();
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_number()) {
        return std::nullopt;
    }
    // Integers beyond 2^53 are rounded to the nearest double: 9007199254740993 reads as
    // 9007199254740992.
    return v->get<double>();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_string()) {
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<std::vector<std::string>> UserDefaults::stringList(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_array()) {
        return std::nullopt;
    }
    // An empty array gives an empty list, not nothing, so callers can tell "set to no entries"
    // from "not set". numberList() does the same.
    std::vector<std::string> out;
    for (const auto& e : *v) {
        if (!e.is_string()) {
            return std::nullopt;
        }
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::vector<double>> UserDefaults::numberList(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_array()) {
        return std::nullopt;
    }
    std::vector<double> out;
    for (const auto& e : *v) {
        if (!e.is_number()) {
            return std::nullopt;
        }
        out.push_back(e.get<double>());
    }
    return out;
}

std::optional<std::map<std::string, std::string>> UserDefaults::stringMap(std::string_view key) const {
    auto v = value(key);
    // Without the tag check, raw data would pass as a dictionary with one text entry.
    if (!v || !v->is_object() || v->contains(dataTag)) {
        return std::nullopt;
    }
    std::map<std::string, std::string> out;
    for (const auto& [k, e] : v->items()) {
        if (!e.is_string()) {
            return std::nullopt;
        }
        out.emplace(k, e.get<std::string>());
    }
    return out;
}

std::optional<std::string> UserDefaults::data(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_object() || v->size() != 1) {
        return std::nullopt;
    }
    auto it = v->find(dataTag);
    if (it == v->end() || !it->is_string()) {
        return std::nullopt;
    }
    const auto& text = it->get_ref<const std::string&>();
    // fromRawData() does not copy; the bytes belong to v, which lives until the method returns.
    // The abort flag makes an invalid character fail the read instead of being skipped, which
    // would give wrong bytes.
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded.toStdString();
}

void UserDefaults::assign(std::string_view key, nlohmann::json value) {
    std::lock_guard guard(lock_);
    auto it = values_.find(key);
    // Setting the value already held leaves dirty_ alone, so repeated sets of the same value cause
    // no disk write.
    if (it != values_.end() && *it == value) {
        return;
    }
    values_[std::string(key)] = std::move(value);
    dirty_ = true;
}

void UserDefaults::setBool(std::string_view key, bool value) {
    assign(key, value);
}

void UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    assign(key, value);
}

// A whole value such as 2.0 set under a new key is stored as a floating-point number, so integer()
// reads nothing there while number() gives 2.0.
bool UserDefaults::setNumber(std::string_view key, double value) {
    return setValue(key, value);
}

bool UserDefaults::setNumberList(std::string_view key, const std::vector<double>& values) {
    return setValue(key, json(values));
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    assign(key, std::string(value));
}

void UserDefaults::setStringList(std::string_view key, const std::vector<std::string>& values) {
    assign(key, json(values));
}

void UserDefaults::setStringMap(std::string_view key, const std::map<std::string, std::string>& values) {
    // Starts as an object because a default json is null: an empty map must be stored as {} for
    // stringMap() to read it back.
    json obj = json::object();
    for (const auto& [k, v] : values) {
        obj[k] = v;
    }
    assign(key, std::move(obj));
}

void UserDefaults::setData(std::string_view key, std::string_view bytes) {
    QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    // The bytes "hi" become {"$data": "aGk="}. Base64 keeps bytes that are not valid UTF-8, which
    // a plain JSON text could not hold.
    assign(key, json{{dataTag, raw.toBase64().toStdString()}});
}

bool UserDefaults::setValue(std::string_view key, const nlohmann::json& value) {
    if (hasNonFinite(value)) {
        return false;
    }
    assign(key, value);
    return true;
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard guard(lock_);
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

bool UserDefaults::hasUnsavedChanges() const {
    std::lock_guard guard(lock_);
    // Setters mark a store in memory dirty too, but it has no file to wait for.
    return dirty_ && !path_.empty();
}

std::optional<std::string> UserDefaults::keptAsidePath() const {
    std::lock_guard guard(lock_);
    return keptAside_;
}

std::string UserDefaults::lastError() const {
    // The writer thread may set the message, hence the lock and the copy. A later successful write
    // does not clear it, so it is meaningful only after a failure.
    std::lock_guard guard(lock_);
    return lastError_;
}

bool UserDefaults::flush() {
    std::lock_guard writing(writing_);
    return flushLocked();
}

// The caller holds writing_. Each pass reads the file, merges it into memory, then tries to
// replace it; lock_ is held only around the in-memory steps, so readers do not wait for the disk.
bool UserDefaults::flushLocked() {
    for (int attempt = 1;; ++attempt) {
        {
            std::lock_guard guard(lock_);
            if (path_.empty() || !dirty_) {
                return true;
            }
            if (!writable_) {
                return false;
            }
        }
        // What changed on disk since this store last read or wrote it is taken in before writing, so that
        // a hand edit made meanwhile is never written over. Should the file be replaced again before ours
        // takes its place, all of this is done again.
        FileStamp stamp = stampOf(path_);
        std::string current;
        int err = 0;
        // Has three states: empty when the file could not be read, a null json when it was read
        // but damaged, and an object when it was whole.
        std::optional<json> fresh;
        if (readWholeFile(path_, current, err, maxFileBytes)) {
            json parsed;
            fresh = parseDocument(current, parsed) ? std::optional<json>(std::move(parsed)) : json();
        }
        current.clear();
        std::string text;
        nlohmann::json written;
        bool keepAside = false;
        {
            std::lock_guard guard(lock_);
            if (fresh && fresh->is_object()) {
                for (auto& key : takeIn(*fresh)) {
                    takenInByWrite_.push_back(std::move(key));
                }
            } else if (fresh || err == largerThanAllowed) {
                damagedOnDisk_ = true;
            }
            // Copy and text are taken under one lock, so onDisk_ later records exactly what was
            // written, even if a setter runs meanwhile.
            written = values_;
            text = serialized(written);
            keepAside = damagedOnDisk_;
        }
        if (keepAside) {
            std::string error;
            auto aside = moveAside(path_, error);
            std::lock_guard guard(lock_);
            if (!aside) {
                // dirty_ and damagedOnDisk_ stay set, so the next flush tries again.
                lastError_ = error;
                return false;
            }
            qWarning("norlo: %s was damaged; kept as %s", path_.c_str(), aside->c_str());
            keptAside_ = aside;
            damagedOnDisk_ = false;
            stamp = {}; // nothing is there now
        }
        std::string error;
        bool replaced = false;
        bool ok = false;
        // With maxWriteAttempts at 4, attempts 1 to 3 replace the file only if it still matches
        // the stamp, or is still missing when the stamp says so.
        if (attempt < maxWriteAttempts) {
            ok = replaceFileIfUnchanged(
                path_, text,
                [&](const std::string* old) { return old ? stampOf(*old) == stamp : !stamp.exists; },
                replaced, error);
        } else {
            // The last attempt writes regardless: settings that are never saved are lost too.
            ok = writeFileAtomically(path_, text, error);
        }
        if (replaced) {
            continue;
        }
        std::lock_guard guard(lock_);
        if (!ok) {
            lastError_ = error;
            return false;
        }
        onDisk_ = std::move(written);
        // A change made while writing stays pending; the compare keeps that simple and exact.
        dirty_ = serialized(values_) != text;
        return true;
    }
}

// A three-way merge with onDisk_ as the common base. With onDisk_ {a:1, b:2}, fresh {a:5, b:2} and
// values_ {a:1, b:9}, only a differs from the base: a becomes 5, b stays 9, the result is ["a"],
// and the store is dirty because b is not yet in the file.
std::vector<std::string> UserDefaults::takeIn(const nlohmann::json& fresh) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : fresh.items()) {
        keys.push_back(k);
    }
    // Adds the keys deleted from the file. Only those absent from fresh are added, so no key is
    // visited twice.
    for (const auto& [k, v] : onDisk_.items()) {
        if (!fresh.contains(k)) {
            keys.push_back(k);
        }
    }
    std::vector<std::string> changed;
    for (const auto& k : keys) {
        auto now = fresh.find(k);
        auto before = onDisk_.find(k);
        bool inNow = now != fresh.end(), inBefore = before != onDisk_.end();
        if (inNow == inBefore && (!inNow || *now == *before)) {
            continue;
        }
        if (inNow) {
            values_[k] = *now;
        } else {
            // A key deleted from the file is dropped from memory as well, even if it was changed
            // here since.
            values_.erase(k);
        }
        changed.push_back(k);
    }
    // Replaced only after the loop, which still needs the old base for its comparisons.
    onDisk_ = fresh;
    damagedOnDisk_ = false;
    // Memory may still differ from the file in keys changed here: those wait for the next flush.
    dirty_ = values_ != onDisk_;
    return changed;
}

void UserDefaults::scheduleFlush() {
    if (path_.empty()) {
        return;
    }
    {
        std::lock_guard guard(lock_);
        if (!dirty_) {
            return;
        }
    }
    // writer_ is created outside both mutexes, so calls to this method must not overlap.
    if (!writer_) {
        writer_ = std::make_unique<CoalescingWriter>(
            writeDelay_,
            [this] {
                if (!flush()) {
                    qWarning("norlo: settings not saved: %s", lastError().c_str());
                }
            },
            "norlo-settings");
    }
    writer_->request();
}

UserDefaults::Reload UserDefaults::reloadOutsideChanges() {
    Reload result;
    if (path_.empty()) {
        return result;
    }
    // Held until the end, so that no flush can write between the read and takeIn(); the older
    // content would otherwise be recorded as what is on disk.
    std::unique_lock writing(writing_, std::try_to_lock);
    if (!writing.owns_lock()) {
        result.outcome = Reload::Outcome::busy;
        return result;
    }
    std::string text;
    int err = 0;
    json fresh;
    bool whole = false;
    if (readWholeFile(path_, text, err, maxFileBytes)) {
        whole = parseDocument(text, fresh);
    } else if (err != largerThanAllowed) {
        // Gone (a rename under way, or deleted), or no file at all: nothing to take in; the next write
        // puts it back.
        std::lock_guard guard(lock_);
        // The exchange empties the list, so each key a write took in is reported once. The busy
        // return above leaves the list for the next call.
        result.changed = std::exchange(takenInByWrite_, {});
        return result;
    }
    std::lock_guard guard(lock_);
    result.changed = std::exchange(takenInByWrite_, {});
    if (!whole) {
        // This does not make the store dirty: the file is moved aside only when a change needs
        // writing, and a file that is whole again by then clears the mark in takeIn().
        damagedOnDisk_ = true;
        result.outcome = Reload::Outcome::unreadable;
        return result;
    }
    // A key taken in by a write and edited again since then can appear twice in the list.
    for (auto& key : takeIn(fresh)) {
        result.changed.push_back(std::move(key));
    }
    return result;
}

} // namespace norlo
