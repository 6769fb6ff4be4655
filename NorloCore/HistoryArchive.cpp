/*
 * Stores two groups of sample series as a compact byte block, reads them back, and shifts them
 * forward over time in which nothing was recorded. The block holds a magic, the save time, then
 * the built-in and the custom group, with numbers little-endian and samples as 32-bit floats.
 * Writing skips series that reading would refuse, while reading is all or nothing. A series places
 * its first value by absolute sample index and marks blanks with NaN, so ageing has to move
 * indices, values and the group's total together.
 */
#include "NorloCore/HistoryArchive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace norlo {

namespace {

constexpr char magic[8] = {'N', 'O', 'R', 'L', 'O', 'H', '0', '1'};

// Clamps instead of overflowing. A sum can overflow only when both operands have the same sign, so
// the sign of b tells which limit was passed.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// Appends to a vector it does not own, which must outlive it. Shifting bytes out, lowest first,
// gives the same result on any host byte order.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            out_.push_back(std::uint8_t(v >> (8 * i)));
        }
    }
    void i64(std::int64_t v) { u64(std::uint64_t(v)); }
    void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    void floats(const std::vector<float>& values) {
        // On a little-endian host the floats already lie in memory as the format wants them; the
        // loop below produces the same bytes elsewhere.
        if constexpr (std::endian::native == std::endian::little) {
            bytes(values.data(), values.size() * sizeof(float)); // one block per series
        } else {
            for (float v : values) {
                auto bits = std::bit_cast<std::uint32_t>(v);
                for (int i = 0; i < 4; ++i) {
                    out_.push_back(std::uint8_t(bits >> (8 * i)));
                }
            }
        }
    }

private:
    std::vector<std::uint8_t>& out_;
};

// A cursor over bytes it does not own. The number readers check the length themselves and leave
// the position alone on failure; take does not check, so its callers must compare with remaining
// first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t remaining() const { return data_.size() - pos_; }

    std::optional<std::uint64_t> u64() {
        if (remaining() < 8) {
            return std::nullopt;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= std::uint64_t(data_[pos_ + std::size_t(i)]) << (8 * i);
        }
        pos_ += 8;
        return v;
    }
    std::optional<std::int64_t> i64() {
        auto v = u64();
        return v ? std::optional<std::int64_t>(std::int64_t(*v)) : std::nullopt;
    }
    // The caller has checked that enough bytes remain.
    std::span<const std::uint8_t> take(std::size_t n) {
        auto part = data_.subspan(pos_, n);
        pos_ += n;
        return part;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// The count precedes the records, so the series to write are collected first. The pointers refer
// to entries of the group's own map, which does not change meanwhile.
void writeGroup(Writer& w, const HistoryArchive::Group& group) {
    // A negative count would make the reader refuse the file; no sample has a negative index.
    w.i64(std::max<std::int64_t>(group.totalSamples, 0));
    std::vector<const std::pair<const std::string, HistoryArchive::Series>*> kept;
    for (const auto& entry : group.series) { // std::map iterates in byte order of the keys
        // Counts only storable series, so a refused one uses up no slot. Beyond the limit, the
        // keys that sort last are left out.
        if (kept.size() == HistoryArchive::maxSeries) {
            break;
        }
        if (HistoryArchive::isStorable(entry.first, entry.second)) {
            kept.push_back(&entry);
        }
    }
    w.u64(kept.size());
    for (const auto* entry : kept) {
        w.u64(entry->first.size());
        w.bytes(entry->first.data(), entry->first.size());
        w.i64(entry->second.firstAbsolute);
        w.i64(std::int64_t(entry->second.values.size()));
        w.floats(entry->second.values);
    }
}

// Reads the fields in the order writeGroup emits them and gives up at the first one out of range.
// Each length is checked while still 64 bits wide, before it is narrowed or used to take bytes.
std::optional<HistoryArchive::Group> readGroup(Reader& r) {
    auto total = r.i64();
    if (!total || *total < 0) {
        return std::nullopt;
    }
    auto count = r.u64();
    if (!count || *count > HistoryArchive::maxSeries) {
        return std::nullopt;
    }
    HistoryArchive::Group group;
    group.totalSamples = *total;
    for (std::uint64_t n = 0; n < *count; ++n) {
        auto keyLength = r.u64();
        if (!keyLength || *keyLength < 1 || *keyLength > HistoryArchive::maxKeyBytes ||
            *keyLength > r.remaining()) {
            return std::nullopt;
        }
        auto keyBytes = r.take(std::size_t(*keyLength));
        std::string key(reinterpret_cast<const char*>(keyBytes.data()), keyBytes.size());
        if (!isValidUtf8(key)) {
            return std::nullopt;
        }
        auto first = r.i64();
        if (!first || *first < 0) {
            return std::nullopt;
        }
        auto valueCount = r.i64();
        // Compared with the bytes left before multiplying, so no product can overflow.
        if (!valueCount || *valueCount < 0 || std::uint64_t(*valueCount) > r.remaining() / 4) {
            return std::nullopt;
        }
        auto raw = r.take(std::size_t(*valueCount) * 4);
        HistoryArchive::Series series;
        series.firstAbsolute = *first;
        // The check above also bounds this allocation: a damaged count cannot ask for more values
        // than the remaining bytes hold.
        series.values.resize(std::size_t(*valueCount));
        if constexpr (std::endian::native == std::endian::little) {
            if (!raw.empty()) { // memcpy from an empty vector's null data would be undefined
                std::memcpy(series.values.data(), raw.data(), raw.size());
            }
        } else {
            for (std::size_t i = 0; i < series.values.size(); ++i) {
                std::uint32_t bits = 0;
                for (std::size_t b = 0; b < 4; ++b) {
                    bits |= std::uint32_t(raw[4 * i + b]) << (8 * b);
                }
                series.values[i] = std::bit_cast<float>(bits);
            }
        }
        group.series[std::move(key)] = std::move(series); // a repeated key keeps the later record
    }
    return group;
}

// True when any of the newest `newest` values is a real sample.
bool hasSample(const std::vector<float>& values, std::size_t newest) {
    return std::any_of(values.end() - std::ptrdiff_t(std::min(newest, values.size())), values.end(),
                       [](float v) { return !std::isnan(v); });
}

// Relies on aged for 0 < missed < capacity, which makes the unsigned conversions below harmless.
// The total moves first because an emptied series restarts at the new total. Barring saturation,
// the index just past a series that is kept advances by missed, exactly as the total does.
void ageGroup(HistoryArchive::Group& group, std::int64_t missed, std::int64_t capacity) {
    group.totalSamples = saturatingAdd(group.totalSamples, missed);
    const auto cap = std::uint64_t(capacity);
    for (auto& [key, series] : group.series) {
        auto& values = series.values;
        // Only the newest capacity values could ever survive: a longer series is cut before it grows.
        if (values.size() > cap) {
            // Cutting from the front moves the first index by the same number, so the remaining
            // values keep their absolute positions.
            const std::uint64_t cut = values.size() - cap;
            values.erase(values.begin(), values.end() - std::ptrdiff_t(cap));
            series.firstAbsolute = saturatingAdd(series.firstAbsolute, std::int64_t(cut));
        }
        const std::uint64_t count = values.size();
        // With capacity 10, 8 values and 5 missed, grown is 13, three too many: the newest 5 old
        // values stay, 5 blanks follow, and the first index rises by 3.
        const std::uint64_t grown = count + std::uint64_t(missed);
        // Of the old values, those that stay within capacity.
        const std::size_t keep = std::size_t(count - std::min(grown > cap ? grown - cap : 0, count));
        if (!hasSample(values, keep)) {
            values.clear();
            // Nothing to keep: it starts again at the current sample, as a newly tracked key does, rather
            // than as up to a day of blanks (thousands of empty series would cost gigabytes).
            series.firstAbsolute = group.totalSamples;
            continue;
        }
        // Everything fits, so blanks are appended and the first index stays: 3 values and 5 missed
        // become 8.
        if (grown <= cap) {
            values.resize(std::size_t(grown), std::numeric_limits<float>::quiet_NaN());
            continue;
        }
        // Drop the oldest values beyond capacity; only the newest of the old ones survive.
        const std::uint64_t dropped = grown - cap;
        std::vector<float> next;
        next.reserve(std::size_t(cap));
        next.insert(next.end(), values.end() - std::ptrdiff_t(keep), values.end());
        next.resize(std::size_t(cap), std::numeric_limits<float>::quiet_NaN());
        values = std::move(next);
        series.firstAbsolute = saturatingAdd(
            series.firstAbsolute,
            std::int64_t(std::min<std::uint64_t>(dropped, std::numeric_limits<std::int64_t>::max())));
    }
}

} // namespace

// Decodes each sequence to its code point, since the byte pattern alone does not reveal overlong
// forms or surrogates. An empty text is valid.
bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t cp;
        // Lead bytes C0 and C1 could only start overlong forms, and those from F5 up would exceed
        // U+10FFFF, so they fall through to the refusal.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0 and is refused as overlong; F4 90 80 80 gives 0x110000, past the
        // last code point.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Assumes that every list ends at the current sample: 30 values at a total of 100 start at index
// 70. A list longer than the total gets a negative start, which isStorable then refuses.
HistoryArchive::Group
HistoryArchive::Group::fromDoubles(std::int64_t totalSamples,
                                   const std::map<std::string, std::vector<double>>& lists) {
    Group group;
    group.totalSamples = totalSamples;
    for (const auto& [key, list] : lists) {
        Series series;
        series.values.reserve(list.size());
        for (double v : list) {
            series.values.push_back(float(v)); // NaN stays NaN
        }
        series.firstAbsolute = saturatingAdd(totalSamples, -std::int64_t(list.size()));
        group.series.emplace(key, std::move(series));
    }
    return group;
}

// An unknown key and an empty series look the same to the caller. Blanks come back as NaN.
std::vector<double> HistoryArchive::Group::doubles(const std::string& key) const {
    auto it = series.find(key);
    if (it == series.end()) {
        return {};
    }
    return {it->second.values.begin(), it->second.values.end()};
}

// Mirrors the checks in readGroup on key and first index; loosening one side alone would let a
// single series make the whole archive unreadable.
bool HistoryArchive::isStorable(std::string_view key, const Series& series) {
    return !key.empty() && key.size() <= maxKeyBytes && isValidUtf8(key) && series.firstAbsolute >= 0;
}

std::vector<std::uint8_t> HistoryArchive::encoded() const {
    std::vector<std::uint8_t> out;
    // 16 bytes for magic and save time, then 16 per group for total and count; a series adds three
    // 8-byte fields, its key and its floats. Skipped series are counted too, so this may reserve
    // more than is written.
    std::size_t size = 16 + 32;
    for (const auto* group : {&builtIn, &custom}) {
        for (const auto& [key, series] : group->series) {
            size += 24 + key.size() + 4 * series.values.size();
        }
    }
    out.reserve(size);
    Writer w(out);
    w.bytes(magic, sizeof magic);
    w.f64(savedAt);
    writeGroup(w, builtIn);
    writeGroup(w, custom);
    return out;
}

std::optional<HistoryArchive> HistoryArchive::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
        return std::nullopt;
    }
    Reader r(bytes.subspan(sizeof magic));
    auto saved = r.u64();
    if (!saved) {
        return std::nullopt;
    }
    HistoryArchive archive;
    // Any bit pattern is accepted here, even NaN; aged copes with a save time that is not finite.
    archive.savedAt = std::bit_cast<double>(*saved);
    auto builtIn = readGroup(r);
    if (!builtIn) {
        return std::nullopt;
    }
    auto custom = readGroup(r);
    // Leftover bytes mean the contents do not match the format, so they fail the whole archive
    // too.
    if (!custom || r.remaining() != 0) {
        return std::nullopt;
    }
    archive.builtIn = std::move(*builtIn);
    archive.custom = std::move(*custom);
    return archive;
}

std::optional<HistoryArchive> HistoryArchive::aged(double now, std::int64_t capacity,
                                                   double secondsPerSample) const {
    // The floor prevents division by zero or a negative period. A NaN period passes through and is
    // caught by the finite check on the quotient.
    const double period = secondsPerSample <= 0.001 ? 0.001 : secondsPerSample;
    double quotient = (now - savedAt) / period;
    if (!std::isfinite(quotient)) {
        quotient = 0;
    }
    // Compared as a double first: a damaged date can put the count beyond any integer.
    const double missed = std::round(quotient);
    // With this many samples missed, no old value would still lie within capacity.
    if (missed >= double(capacity)) {
        return std::nullopt;
    }
    // Less than half a sample has passed, or the clock went back. The copy keeps its old save
    // time, so a short gap still counts at a later call.
    if (missed <= 0) {
        return *this;
    }
    // 0 < missed < capacity, so the count fits.
    const auto m = std::int64_t(missed);
    HistoryArchive out = *this;
    out.savedAt = now;
    ageGroup(out.builtIn, m, capacity);
    ageGroup(out.custom, m, capacity);
    return out;
}

// Copies just the requested series. The totals stay whole, since the first indices are measured on
// the same count, and a requested key without a series is skipped.
HistoryArchive HistoryArchive::narrowed(const std::set<std::string>& builtInKeys,
                                        const std::set<std::string>& customKeys) const {
    HistoryArchive out;
    out.savedAt = savedAt;
    out.builtIn.totalSamples = builtIn.totalSamples;
    out.custom.totalSamples = custom.totalSamples;
    // The tuples hold pointers, so no group is copied and the last one writes straight into out.
    for (const auto& [group, keys, into] :
         {std::tuple(&builtIn, &builtInKeys, &out.builtIn), std::tuple(&custom, &customKeys, &out.custom)}) {
        for (const auto& key : *keys) {
            if (auto it = group->series.find(key); it != group->series.end()) {
                into->series.emplace(key, it->second);
            }
        }
    }
    return out;
}

} // namespace norlo
