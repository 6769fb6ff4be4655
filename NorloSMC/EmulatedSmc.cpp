/*
 * Answers SMC parameter blocks from a table of typed keys and moves the fans and temperatures in
 * it as simulated time passes. Profile text becomes keys, the constructor takes them over, and the
 * transport at the end forwards each call to handle, which logs it, applies a matching injected
 * failure and then reads or writes the table. Time moves only in advance, so the wake rule in
 * write depends on how far that has been called. One mutex guards this state; find, valueLocked,
 * setValueLocked, write and fanCount expect it to be held already and must not lock it again.
 */
#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/FanKeyWriting.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "NorloCore/NumberFormat.h"
#include "NorloCore/TextTrim.h"
#include "NorloSMC/SMCConnection.h"

namespace norlo {

namespace {

// Cuts or fills to exactly four characters, so "ui8" and "ui8 " name the same type.
std::string padType(std::string_view type) {
    std::string t(type.substr(0, 4));
    t.resize(4, ' ');
    return t;
}

// Fills from the last byte backwards: 4800 in two bytes is 12 C0 in hex. Bits beyond n bytes are
// dropped, so encode checks the range first.
std::vector<uint8_t> bigEndian(uint64_t v, int n) {
    std::vector<uint8_t> out(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i, v >>= 8)
        out[size_t(i)] = uint8_t(v);
    return out;
}

// Takes a single digit: "F0Md" with "Md" gives 0, while "F10Md" has five characters and gives
// nothing. The length test must stay first, since the later tests index into the key.
std::optional<int> fanIndexOf(std::string_view key, std::string_view suffix) {
    if (key.size() != 4 || key[0] != 'F' || key.substr(2) != suffix || key[1] < '0' || key[1] > '9')
        return std::nullopt;
    return key[1] - '0';
}

} // namespace

// Floats are stored little-endian, the integer and fixed-point types big-endian. An unknown type
// or a value outside the type's range gives nothing.
std::optional<std::vector<uint8_t>> EmulatedSmc::encode(std::string_view type, double value) {
    std::string t = padType(type);
    if (t == "flt ") {
        uint32_t bits = std::bit_cast<uint32_t>(float(value));
        return std::vector<uint8_t>{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                                    uint8_t(bits >> 24)};
    }
    // This must follow the float branch, as a float key may hold NaN or infinity. For the other
    // types NaN would pass both range comparisons below and reach an integer conversion that is
    // undefined.
    if (!std::isfinite(value))
        return std::nullopt;
    // The range is checked after rounding: for "ui8 ", 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and does not.
    auto whole = [&](double scaled, double lo, double hi) -> std::optional<double> {
        double r = std::round(scaled);
        if (r < lo || r > hi)
            return std::nullopt;
        return r;
    };
    // Unsigned with two fraction bits: steps of 0.25 up to 16383.75. 1200 is stored as 4800.
    if (t == "fpe2") {
        auto r = whole(value * 4, 0, 65535);
        return r ? std::optional(bigEndian(uint64_t(*r), 2)) : std::nullopt;
    }
    // Signed with eight fraction bits: 42.5 becomes 10880, bytes 2A 80. The casts keep the two's
    // complement pattern of a negative value, so -1 becomes FF 00.
    if (t == "sp78") {
        auto r = whole(value * 256, -32768, 32767);
        return r ? std::optional(bigEndian(uint16_t(int16_t(*r)), 2)) : std::nullopt;
    }
    if (t == "ui8 " || t == "flag") {
        auto r = whole(value, 0, t == "flag" ? 1 : 255);
        return r ? std::optional(bigEndian(uint64_t(*r), 1)) : std::nullopt;
    }
    if (t == "ui16") {
        auto r = whole(value, 0, 65535);
        return r ? std::optional(bigEndian(uint64_t(*r), 2)) : std::nullopt;
    }
    if (t == "ui32") {
        auto r = whole(value, 0, 4294967295.0);
        return r ? std::optional(bigEndian(uint64_t(*r), 4)) : std::nullopt;
    }
    return std::nullopt;
}

// Hex bytes are taken as they stand, without comparing their number with the type. In a profile
// they therefore set the key's size, whereas setText accepts only the size the key already has.
std::optional<std::vector<uint8_t>> EmulatedSmc::encode(std::string_view type, std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        std::string_view hex = text.substr(2);
        if (hex.empty() || hex.size() % 2 != 0)
            return std::nullopt;
        std::vector<uint8_t> out;
        for (size_t i = 0; i < hex.size(); i += 2) {
            uint8_t byte = 0;
            // Both digits must be consumed: "1g" parses as 1 but stops one character early, which
            // the pointer test catches.
            auto res = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
            if (res.ec != std::errc() || res.ptr != hex.data() + i + 2)
                return std::nullopt;
            out.push_back(byte);
        }
        return out;
    }
    if (text == "nan" && padType(type) == "flt ")
        return encode(type, std::nan(""));
    auto value = parseDouble(text);
    return value ? encode(type, *value) : std::nullopt;
}

// Keys keep the order of their lines, which is the order keyAtIndex later reports. The first bad
// line aborts the whole parse; blank and comment lines are counted too, so the number in the error
// matches the text.
EmulatedSmc::Profile EmulatedSmc::parseProfile(std::string_view text) {
    Profile profile;
    bool countKeys = false;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        size_t lf = text.find('\n');
        std::string_view line = trimWhitespace(text.substr(0, lf));
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        // Trimming turns a lone "# " into "#", hence the separate test. The blank after "#" is
        // required because "#KEY" is a key, not a comment.
        if (line.empty() || line == "#" || line.starts_with("# "))
            continue;
        if (line == "parked") {
            profile.parked = true;
            continue;
        }
        // The rest is trimmed after each word, so runs of blanks or tabs make no empty words.
        std::vector<std::string_view> words;
        while (!line.empty()) {
            size_t end = line.find_first_of(" \t");
            words.push_back(line.substr(0, end));
            line = trimWhitespace(end == std::string_view::npos ? std::string_view{} : line.substr(end));
        }
        // This always throws, so the code after a failed check never runs and may rely on what was
        // checked, such as bytes holding a value.
        auto fail = [&](const std::string& why) {
            throw ProfileError("line " + std::to_string(lineNumber) + ": " + why);
        };
        if (words.size() < 3 || words.size() > 4 || (words.size() == 4 && words[3] != "live"))
            fail("expected KEY TYPE VALUE [live]");
        if (words[0].size() != 4 ||
            !std::all_of(words[0].begin(), words[0].end(), [](char c) { return c > ' ' && c < 0x7f; }))
            fail("a key has four ASCII characters: " + std::string(words[0]));
        if (words[1].empty() || words[1].size() > 4)
            fail("a type has at most four characters: " + std::string(words[1]));
        Key key{std::string(words[0]), padType(words[1]), {}, words.size() == 4};
        // The number of keys is not known yet; four zero bytes keep the place until all lines are
        // read.
        if (key.name == SMCConnection::keyCountKey && words[2] == "count") {
            countKeys = true;
            key.bytes = {0, 0, 0, 0};
        } else {
            auto bytes = encode(key.type, words[2]);
            if (!bytes)
                fail("value " + std::string(words[2]) + " does not fit type \"" + key.type + "\"");
            key.bytes = std::move(*bytes);
        }
        // Names must be unique because find returns the first match, so a second entry could never
        // be read by name.
        if (std::any_of(profile.keys.begin(), profile.keys.end(),
                        [&](const Key& k) { return k.name == key.name; }))
            fail("key " + key.name + " listed twice");
        profile.keys.push_back(std::move(key));
    }
    // The total includes "#KEY" itself: with two other keys it is 3, stored as 00 00 00 03.
    if (countKeys) {
        for (auto& key : profile.keys)
            if (key.name == SMCConnection::keyCountKey)
                key.bytes = bigEndian(profile.keys.size(), int(key.bytes.size()));
    }
    return profile;
}

// Each name here needs its branch in profile, whose error text repeats the list.
std::vector<std::string> EmulatedSmc::profileNames() {
    return {"laptop2", "mini1", "many10", "gap2", "nolimits", "noTCMz", "parked", "nofans", "broken"};
}

// Profiles are put together as text and parsed, so they pass the same checks as a profile file and
// get their key count the same way.
EmulatedSmc::Profile EmulatedSmc::profile(std::string_view name) {
    // Apple-silicon style: speeds and temperatures are little-endian floats, counts big-endian integers.
    auto fans = [](int count, bool parked) {
        std::string text = "FNum ui8 " + std::to_string(count) + "\n";
        // Fans alternate between the two ranges: even ones run from 1100 to 5700, odd ones from
        // 1300 to 6500. A single fan gets 1000 to 4900 instead.
        static const int mins[] = {1100, 1300};
        static const int maxs[] = {5700, 6500};
        for (int i = 0; i < count; ++i) {
            int mn = count == 1 ? 1000 : mins[i % 2];
            int mx = count == 1 ? 4900 : maxs[i % 2];
            std::string f = "F" + std::to_string(i);
            text += f + "Ac flt " + std::to_string(parked ? 0 : mn) + "\n";
            text += f + "Mn flt " + std::to_string(mn) + "\n";
            text += f + "Mx flt " + std::to_string(mx) + "\n";
            text += f + "Md ui8 0\n";
            text += f + "Tg flt 0\n";
        }
        if (count > 0)
            text += "Ftst ui8 0\n";
        return text;
    };
    const std::string sensors = R"(TCMz flt 55 live
TC0D flt 58 live
TC0E flt 57 live
TC0P sp78 42.5
TG0D flt 48 live
TG0P flt 47 live
Tm0P flt 45
TB0T flt 33
Ts0P flt 36
TaLP flt 38
TaRP flt 39
TH0x flt 41
TW0P flt 44
Tp01 flt 60 live
Tp02 flt 62 live
Tp03 flt 64 live
Tp04 flt 66 live
Tp05 flt 68 live
Tp06 flt 70 live
Tp0A flt 63 live
Tp0C flt 65 live
Te05 flt 54 live
Te06 flt 55 live
Te07 flt 56 live
Tg05 flt 50 live
Tg0D flt 51 live
Tf04 flt 40
TZ0P flt 0
TCMb flt 52 live
BNum ui8 1
PSTR flt 12.5
)";
    // Cuts from the key's name through the end of its line; a key that is not found is ignored.
    // This happens before parsing, so "#KEY" counts only the keys that are left.
    auto without = [](std::string text, const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            size_t at = text.find(key + " ");
            if (at != std::string::npos)
                text.erase(at, text.find('\n', at) - at + 1);
        }
        return text;
    };
    std::string count = "#KEY ui32 count\n";
    std::string text;
    if (name == "laptop2")
        text = count + fans(2, false) + sensors;
    else if (name == "mini1")
        text = count + fans(1, false) + sensors;
    else if (name == "many10")
        text = count + fans(10, false) + sensors;
    else if (name == "gap2")
        text = count + without(fans(2, false), {"F1Ac"}) + sensors;
    else if (name == "nolimits")
        text = count + without(fans(2, false), {"F0Mn", "F0Mx"}) + sensors;
    else if (name == "noTCMz")
        text = count + fans(2, false) + without(sensors, {"TCMz"});
    else if (name == "parked")
        text = count + fans(2, true) + sensors + "parked\n";
    else if (name == "nofans")
        text = count + fans(0, false) + sensors;
    else if (name == "broken")
        text = fans(2, false) + sensors;
    else
        throw ProfileError("no profile named " + std::string(name) +
                           " (profiles: laptop2, mini1, many10, gap2, "
                           "nolimits, noTCMz, parked, nofans, broken)");
    return parseProfile(text);
}

// No lock is taken, as no other thread can know the object yet. Each live key's distance from the
// die temperature is kept, so that all move together: with TCMz at 55 and TC0D at 58 the offset is
// 3, and a die at 60 puts TC0D at 63.
EmulatedSmc::EmulatedSmc(Profile profile) : keys_(std::move(profile.keys)), parked_(profile.parked) {
    // Stands in when TCMz is missing or cannot be decoded.
    die_ = 50;
    if (auto t = valueLocked("TCMz"))
        die_ = *t;
    for (const auto& key : keys_)
        if (key.live)
            if (auto v = valueLocked(key.name))
                liveOffsets_[key.name] = *v - die_;
}

// The pointer goes into the vector, so it is valid only until a key is added or removed.
EmulatedSmc::Key* EmulatedSmc::find(std::string_view name) {
    auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.name == name; });
    return it == keys_.end() ? nullptr : &*it;
}

const EmulatedSmc::Key* EmulatedSmc::find(std::string_view name) const {
    return const_cast<EmulatedSmc*>(this)->find(name);
}

std::optional<double> EmulatedSmc::valueLocked(std::string_view name) const {
    const Key* key = find(name);
    if (!key)
        return std::nullopt;
    return SMCReading{key->type, key->bytes}.value();
}

// The new bytes must have the size the key has now; otherwise nothing changes.
bool EmulatedSmc::setValueLocked(std::string_view name, double value) {
    Key* key = find(name);
    if (!key)
        return false;
    auto bytes = encode(key->type, value);
    if (!bytes || bytes->size() != key->bytes.size())
        return false;
    key->bytes = std::move(*bytes);
    return true;
}

void EmulatedSmc::setClassNames(std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    classNames_ = std::move(names);
}

bool EmulatedSmc::offers(std::string_view className) const {
    std::lock_guard lock(mutex_);
    return std::find(classNames_.begin(), classNames_.end(), className) != classNames_.end();
}

// A second call for the same key and command replaces the first, its remaining count included. For
// keyAtIndex the key is the one found at the index, not the one in the input block.
void EmulatedSmc::failOn(const std::string& key, uint8_t command, Failure failure) {
    std::lock_guard lock(mutex_);
    failures_[{key, command}] = failure;
}

void EmulatedSmc::clearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

std::vector<EmulatedSmc::Call> EmulatedSmc::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void EmulatedSmc::setCallLogging(bool on) {
    std::lock_guard lock(mutex_);
    logCalls_ = on;
    if (!on)
        calls_.clear();
}

void EmulatedSmc::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::optional<SMCReading> EmulatedSmc::key(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const Key* key = find(name);
    if (!key)
        return std::nullopt;
    return SMCReading{key->type, key->bytes};
}

std::optional<double> EmulatedSmc::value(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return valueLocked(name);
}

// Forgetting the offset keeps the next advance from overwriting the value. Setting TCMz here does
// not move the die temperature that the other live keys follow.
bool EmulatedSmc::setValue(std::string_view name, double value) {
    std::lock_guard lock(mutex_);
    if (!setValueLocked(name, value))
        return false;
    liveOffsets_.erase(std::string(name));
    return true;
}

bool EmulatedSmc::setText(std::string_view name, std::string_view text) {
    std::lock_guard lock(mutex_);
    Key* key = find(name);
    if (!key)
        return false;
    auto bytes = encode(key->type, text);
    if (!bytes || bytes->size() != key->bytes.size())
        return false;
    key->bytes = std::move(*bytes);
    liveOffsets_.erase(key->name);
    return true;
}

// An existing key is replaced in place and a new one goes to the end, so the indices of the other
// keys do not change.
void EmulatedSmc::setKey(Key key) {
    std::lock_guard lock(mutex_);
    liveOffsets_.erase(key.name);
    if (Key* existing = find(key.name))
        *existing = std::move(key);
    else
        keys_.push_back(std::move(key));
}

// Keys behind the removed one move down by one index.
void EmulatedSmc::removeKey(std::string_view name) {
    std::lock_guard lock(mutex_);
    std::erase_if(keys_, [&](const Key& k) { return k.name == name; });
    liveOffsets_.erase(std::string(name));
}

void EmulatedSmc::setLoad(double load) {
    std::lock_guard lock(mutex_);
    // NaN must be replaced before the clamp, which would let it through; infinities count as no
    // load too.
    load_ = std::clamp(std::isfinite(load) ? load : 0.0, 0.0, 1.0);
}

void EmulatedSmc::setWakeDelay(double seconds) {
    std::lock_guard lock(mutex_);
    // With 0.0 as the first argument NaN also gives 0, because the comparison with it is false.
    wakeDelay_ = std::max(0.0, seconds);
}

// At most ten, as a fan's index is a single digit in its four-character key. A missing, negative
// or NaN count means no fans.
int EmulatedSmc::fanCount() const {
    auto n = valueLocked("FNum");
    return n && *n > 0 ? int(std::min(*n, 10.0)) : 0;
}

// Two kinds of failure are told apart: the return value is the IOKit code of the call, while an
// SMC refusal returns success and puts its result byte in the output. A caller must check both.
int32_t EmulatedSmc::handle(uint32_t selector, const SMCParamStruct& input, SMCParamStruct& output,
                            bool callerIsRoot) {
    if (selector != SmcTransport::smcSelector)
        return IOKitReturn::badArgument;
    std::lock_guard lock(mutex_);
    // Clearing first keeps data of an earlier call out of the answer.
    output = SMCParamStruct{};
    output.setKeyCode(input.keyCode());
    uint8_t command = input.command();
    std::string name = SMCConnection::fourCCString(input.keyCode());
    if (command == SMCParamStruct::keyAtIndex)
        name = input.index() < keys_.size() ? keys_[input.index()].name : std::string();
    Call call{command, name, command == SMCParamStruct::keyAtIndex ? input.index() : 0, {}};
    if (command == SMCParamStruct::writeBytes) {
        auto bytes = input.bytes();
        // The size comes from the caller, so it is capped at what the block can hold before
        // copying.
        size_t n = std::min<size_t>(input.dataSize(), SMCParamStruct::maxBytes);
        call.bytes.assign(bytes.begin(), bytes.begin() + n);
    }
    // Logging comes before failures and the privilege check, so refused calls appear in the log as
    // well.
    if (logCalls_)
        calls_.push_back(call);

    // A positive count runs down to 0, after which the entry stays but no longer matches: with
    // times 2 the third call goes through. A negative count never runs down.
    if (auto it = failures_.find({name, command}); it != failures_.end() && it->second.times != 0) {
        Failure failure = it->second;
        if (it->second.times > 0)
            --it->second.times;
        if (failure.ioKit)
            return *failure.ioKit;
        output.setResult(failure.smcResult);
        return IOKitReturn::success;
    }

    switch (command) {
    case SMCParamStruct::readKeyInfo: {
        const Key* key = find(name);
        if (!key) {
            output.setResult(unknownKeyResult);
            break;
        }
        output.setDataSize(uint32_t(key->bytes.size()));
        output.setDataType(SMCConnection::fourCC(key->type));
        break;
    }
    case SMCParamStruct::readBytes: {
        const Key* key = find(name);
        if (!key) {
            output.setResult(unknownKeyResult);
            break;
        }
        size_t n = std::min(key->bytes.size(), SMCParamStruct::maxBytes);
        std::copy_n(key->bytes.begin(), n, output.bytes().begin());
        output.setDataSize(uint32_t(key->bytes.size()));
        break;
    }
    case SMCParamStruct::writeBytes: {
        // The kernel refuses writes of unprivileged tasks before the SMC sees them.
        if (!callerIsRoot)
            return IOKitReturn::notPrivileged;
        output.setResult(write(name, call.bytes));
        break;
    }
    case SMCParamStruct::keyAtIndex:
        if (input.index() >= keys_.size())
            output.setResult(indexOutOfRangeResult);
        else
            output.setKeyCode(SMCConnection::fourCC(keys_[input.index()].name));
        break;
    default:
        return IOKitReturn::badArgument;
    }
    return IOKitReturn::success;
}

// Checks the key, then the size, then the wake rule; a refusal leaves the key as it was, and 0
// means done. Live offsets stay, so a live temperature written this way returns to the thermal
// model at the next advance.
uint8_t EmulatedSmc::write(const std::string& name, const std::vector<uint8_t>& bytes) {
    Key* key = find(name);
    if (!key)
        return unknownKeyResult;
    if (bytes.size() != key->bytes.size())
        return badSizeResult;
    auto newValue = SMCReading{key->type, bytes}.value();
    // Handing a fan back with mode 0 is never held up; only a nonzero mode has to pass the wake
    // rule.
    if (auto fan = fanIndexOf(name, "Md"); fan && newValue && *newValue != 0) {
        // A stopped fan can be forced only once the wake switch has been on for the wake delay.
        auto speed = valueLocked(fanKey(*fan, "Ac"));
        // A fan whose speed cannot be read counts as stopped, so it needs waking too.
        bool stopped = !speed || *speed <= 0;
        // With a delay of 3 and Ftst written at time 10, forcing is accepted from time 13 on. With
        // no delay it is accepted as soon as Ftst has been written as 1.
        bool woken = valueLocked("Ftst").value_or(0) == 1 && wokenAt_ && now_ - *wokenAt_ >= wakeDelay_;
        if (stopped && !woken)
            return wakingResult;
    }
    // The clock starts only on a change to 1, so repeating the write does not restart the delay.
    // This compares with the old value and so must run before the new bytes are stored.
    if (name == "Ftst" && newValue) {
        if (*newValue == 1 && valueLocked("Ftst").value_or(0) != 1)
            wokenAt_ = now_;
        else if (*newValue != 1)
            wokenAt_.reset();
    }
    key->bytes = bytes;
    return 0;
}

void EmulatedSmc::advance(double seconds) {
    // Written this way round so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0))
        return;
    std::lock_guard lock(mutex_);
    now_ += seconds;
    int count = fanCount();
    double cooling = 0;
    int spinning = 0;
    for (int i = 0; i < count; ++i) {
        auto speed = valueLocked(fanKey(i, "Ac"));
        // Such a fan is neither moved nor counted in the average cooling below.
        if (!speed || !std::isfinite(*speed))
            continue;
        bool forced = valueLocked(fanKey(i, "Md")).value_or(0) == 1;
        double idle = parked_ ? 0 : valueLocked(fanKey(i, "Mn")).value_or(defaultIdleRPM);
        double target = forced ? valueLocked(fanKey(i, "Tg")).value_or(0) : idle;
        // A NaN target would otherwise carry through the clamp into the stored speed.
        if (!std::isfinite(target) || target < 0)
            target = 0;
        // The change is limited to 1000 rpm per second without overshooting: from 1100 toward
        // 3000, half a second gives 1600 and five seconds give 3000.
        double step = slewRPMPerSecond * seconds;
        double next = *speed + std::clamp(target - *speed, -step, step);
        setValueLocked(fanKey(i, "Ac"), next);
        double max = valueLocked(fanKey(i, "Mx")).value_or(6000);
        // A missing, zero, negative or NaN maximum counts as 6000, which avoids a division by
        // zero.
        cooling += std::clamp(next / (max > 0 ? max : 6000), 0.0, 1.5);
        ++spinning;
    }
    // Equilibrium rises with load and falls with the fans' share of their top speed.
    double equilibrium = 35 + 55 * load_ - (spinning > 0 ? 18 * cooling / spinning : 0);
    // Closes a share of the gap that depends on the time passed, about 63% after 20 seconds. At
    // load 0.3 with fans at a fifth of their top speed the equilibrium is 35 + 16.5 - 3.6 = 47.9.
    die_ += (equilibrium - die_) * (1 - std::exp(-seconds / thermalTimeConstant));
    // setValue cannot be used here: it would lock the mutex again and erase the offsets being
    // walked.
    for (const auto& [name, offset] : liveOffsets_)
        setValueLocked(name, die_ + offset);
}

// 0 means not found and 1 is the only service there is. Failed lookups are recorded too.
uint32_t EmulatedSmcTransport::matchingService(std::string_view className) {
    lookups_.emplace_back(className);
    return smc_->offers(className) ? 1 : 0;
}

int32_t EmulatedSmcTransport::openService(uint32_t service, uint32_t type, uint32_t& connection) {
    if (service == 0 || type != 0)
        return IOKitReturn::badArgument;
    open_ = true;
    // callStructMethod accepts just this number, and only while the connection is open.
    connection = 2;
    return IOKitReturn::success;
}

// Services are plain numbers here, so there is nothing to give back.
void EmulatedSmcTransport::releaseObject(uint32_t) {}

int32_t EmulatedSmcTransport::callStructMethod(uint32_t connection, uint32_t selector,
                                               const SMCParamStruct& input, SMCParamStruct& output) {
    if (!open_ || connection != 2)
        return IOKitReturn::badArgument;
    return smc_->handle(selector, input, output, callerIsRoot_);
}

// Only the connection ends; the shared SMC keeps its keys for the next open.
void EmulatedSmcTransport::closeService(uint32_t) {
    open_ = false;
}

} // namespace norlo
