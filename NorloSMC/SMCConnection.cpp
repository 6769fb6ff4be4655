/*
 * Keeps one SMC connection usable while the device comes and goes, and turns four-character keys
 * into typed reads and writes on it. Public operations take mutex_ and then use private helpers
 * that expect it held. Key requests go through call(), which reopens a lost device, replays the
 * remembered writes and repeats the failed request once. Successful writes enter written_, the
 * list that replay works from.
 */
#include "NorloSMC/SMCConnection.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "NorloSMC/FanControlError.h"

namespace norlo {

// Decodes by the four-character type; an unknown type or too few bytes gives no value. Integer and
// fixed-point types are big-endian: "fpe2" bytes 12 C0 are 4800, divided by 4 gives 1200.
std::optional<double> SMCReading::value() const {
    auto need = [&](size_t n) { return bytes.size() >= n; };
    auto be = [&](size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | bytes[i];
        return v;
    };
    if (dataType == "flt ") {
        if (!need(4))
            return std::nullopt;
        // Unlike the other types, a float arrives lowest byte first: 00 00 96 44 becomes
        // 0x44960000, which is 1200.0. NaN and infinity pass through, so callers that need a
        // finite number must check.
        uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24;
        return double(std::bit_cast<float>(bits));
    }
    if (dataType == "fpe2")
        return need(2) ? std::optional<double>(be(2) / 4.0) : std::nullopt;
    // The cast to int16_t carries the sign: 2D 80 gives 45.5, and FF 80 gives -0.5 instead of
    // 255.5.
    if (dataType == "sp78")
        return need(2) ? std::optional<double>(int16_t(uint16_t(be(2))) / 256.0) : std::nullopt;
    if (dataType == "ui8 ")
        return need(1) ? std::optional<double>(be(1)) : std::nullopt;
    if (dataType == "ui16")
        return need(2) ? std::optional<double>(be(2)) : std::nullopt;
    if (dataType == "ui32")
        return need(4) ? std::optional<double>(be(4)) : std::nullopt;
    return std::nullopt;
}

// "#KEY" becomes 0x234B4559. A key shorter than four bytes is not padded and ends up in the low
// bytes; the cast to uint8_t stops a negative char from smearing its sign over the higher bytes.
uint32_t SMCConnection::fourCC(std::string_view key) {
    uint32_t code = 0;
    for (size_t i = 0; i < key.size() && i < 4; ++i)
        code = code << 8 | uint8_t(key[i]);
    return code;
}

std::string SMCConnection::fourCCString(uint32_t code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = uint8_t(code >> (8 * (3 - i)));
        if (byte >= 0x80)
            return {};
        text[i] = char(byte);
    }
    return text;
}

SMCConnection::SMCConnection(std::unique_ptr<SmcTransport> transport, uint32_t connection, Now now)
    : transport_(std::move(transport)), connection_(connection), now_(std::move(now)) {}

SMCConnection::~SMCConnection() {
    // connection_ is 0 after a failed reopening, whose old handle is already closed, so nothing is
    // closed twice.
    if (transport_ && connection_ != 0)
        transport_->closeService(connection_);
}

std::unique_ptr<SMCConnection> SMCConnection::open() {
    return open(makeDefaultSmcTransport());
}

std::unique_ptr<SMCConnection> SMCConnection::open(std::unique_ptr<SmcTransport> transport) {
    return open(std::move(transport), [] { return std::chrono::steady_clock::now(); });
}

std::unique_ptr<SMCConnection> SMCConnection::open(std::unique_ptr<SmcTransport> transport, Now now) {
    if (!transport)
        return nullptr;
    uint32_t connection = openFirst(*transport);
    if (connection == 0)
        return nullptr;
    return std::unique_ptr<SMCConnection>(
        new SMCConnection(std::move(transport), connection, std::move(now)));
}

uint32_t SMCConnection::openFirst(SmcTransport& transport) {
    uint32_t connection = 0;
    for (const char* name : classNames) {
        uint32_t service = transport.matchingService(name);
        if (service == 0)
            continue;
        uint32_t handle = 0;
        int32_t rc = transport.openService(service, 0, handle);
        // The service object is only needed to open the connection, so it is released whether or
        // not that worked.
        transport.releaseObject(service);
        if (rc == IOKitReturn::success && handle != 0) {
            connection = handle;
            break;
        }
    }
    if (connection == 0)
        return 0;
    // An open connection whose key count does not read is no usable SMC; the other name is not tried.
    SMCParamStruct input, output;
    input.setKeyCode(fourCC(keyCountKey));
    input.setCommand(SMCParamStruct::readKeyInfo);
    bool counted = false;
    if (transport.callStructMethod(connection, SmcTransport::smcSelector, input, output) ==
            IOKitReturn::success &&
        output.result() == 0) {
        SMCReading count{fourCCString(output.dataType()), {}};
        auto size = int32_t(output.dataSize());
        // The byte read needs the size that the key info call has just returned, so the same input
        // block is completed and sent a second time. A size with its top bit set turns negative
        // and fails the check below.
        input.setDataSize(uint32_t(size));
        input.setCommand(SMCParamStruct::readBytes);
        if (size > 0 &&
            transport.callStructMethod(connection, SmcTransport::smcSelector, input, output) ==
                IOKitReturn::success &&
            output.result() == 0) {
            size_t n = std::min<size_t>(size_t(size), SMCParamStruct::maxBytes);
            count.bytes.assign(output.bytes().begin(), output.bytes().begin() + std::ptrdiff_t(n));
            counted = count.value().has_value();
        }
    }
    if (!counted) {
        // No SMCConnection owns this handle yet, so it has to be closed here.
        transport.closeService(connection);
        return 0;
    }
    return connection;
}

// Waits after failed attempts run 500 ms, 1 s, 2 s, 4 s, 8 s, 16 s, then 30 s, since doubling 16 s
// exceeds the ceiling. Expects mutex_ to be held.
bool SMCConnection::reopenIfDue() {
    if (!lost_)
        return true;
    auto now = now_();
    if (now < nextReopen_)
        return false;
    if (connection_ != 0)
        transport_->closeService(connection_);
    connection_ = openFirst(*transport_);
    if (connection_ == 0) {
        nextReopen_ = now + reopenDelay_;
        reopenDelay_ = std::min(reopenDelay_ * 2, maxReopenDelay);
        return false;
    }
    // Another device may answer now: what was learnt about its keys is learnt again.
    keyInfoCache_.clear();
    // Must be cleared before the replay: replayWrites() goes through call(), which would otherwise
    // enter this function again and open the device once more.
    lost_ = false;
    replayWrites();
    // The device vanished during the replay, so this opening counts as failed and the wait keeps
    // growing. The handle stays in connection_ and is closed by the next attempt.
    if (lost_) {
        nextReopen_ = now + reopenDelay_;
        reopenDelay_ = std::min(reopenDelay_ * 2, maxReopenDelay);
        return false;
    }
    reopenDelay_ = firstReopenDelay;
    return true;
}

void SMCConnection::replayWrites() {
    // While this is set, call() reports a lost device instead of reopening it, which would start a
    // second replay inside this one.
    replaying_ = true;
    // Uses call() and not write(), which would lock mutex_ a second time and change written_
    // during the loop.
    for (const auto& [code, bytes] : written_) {
        auto info = keyInfo(code);
        if (lost_)
            break;
        if (!info || size_t(info->dataSize) != bytes.size())
            continue; // the key is gone or changed its size: nothing to put back
        // Only what the device forgot is written: one that merely failed a call still holds the rest.
        SMCParamStruct readInput, readOutput;
        readInput.setKeyCode(code);
        readInput.setDataSize(uint32_t(info->dataSize));
        readInput.setCommand(SMCParamStruct::readBytes);
        // call() returns a failure, so an empty result means the read worked. If the read fails
        // without losing the device, the value is unknown and is written anyway.
        if (!call(readInput, readOutput) &&
            std::equal(bytes.begin(), bytes.end(), readOutput.bytes().begin()))
            continue;
        if (lost_)
            break;
        SMCParamStruct input, output;
        input.setKeyCode(code);
        input.setDataSize(uint32_t(bytes.size()));
        input.setCommand(SMCParamStruct::writeBytes);
        std::copy(bytes.begin(), bytes.end(), input.bytes().begin());
        call(input, output);
        if (lost_)
            break;
    }
    replaying_ = false;
}

// Does more than report: when a reopening is due it is tried here, replay included, so this can
// block. A loss that no call has met yet is not noticed.
bool SMCConnection::isLost() {
    std::lock_guard lock(mutex_);
    return !reopenIfDue();
}

std::optional<SMCConnection::CallFailure> SMCConnection::call(const SMCParamStruct& input,
                                                              SMCParamStruct& output) {
    output = SMCParamStruct{};
    // During the back-off the request fails here without touching the device.
    if (!reopenIfDue())
        return CallFailure{IOKitReturn::notResponding, 0};
    int32_t rc = transport_->callStructMethod(connection_, SmcTransport::smcSelector, input, output);
    if (rc == IOKitReturn::notResponding && replaying_) {
        lost_ = true; // the opening that is replaying gives up; the back-off paces the next
        return CallFailure{rc, 0};
    }
    if (rc == IOKitReturn::notResponding) {
        // The device went away or hangs: open it again now, and repeat the call once on the new
        // connection (every call here is safe to repeat: a read, or a write of the same bytes).
        lost_ = true;
        // Clears a due time left from an earlier loss, so that the first attempt after this one is
        // not held back.
        nextReopen_ = {};
        if (!reopenIfDue())
            return CallFailure{rc, 0};
        output = SMCParamStruct{};
        rc = transport_->callStructMethod(connection_, SmcTransport::smcSelector, input, output);
        if (rc == IOKitReturn::notResponding)
            lost_ = true;
    }
    // Two layers can fail: the transport call itself, or the SMC, which answers with a non-zero
    // result byte. write() turns them into different errors.
    if (rc != IOKitReturn::success)
        return CallFailure{rc, 0};
    if (output.result() != 0)
        return CallFailure{std::nullopt, output.result()};
    return std::nullopt;
}

// Only successful answers are cached, so a failed key is asked again next time. The result is a
// copy because a later call() may reopen the device and clear the cache.
std::optional<SMCConnection::KeyInfo> SMCConnection::keyInfo(uint32_t code) {
    if (auto it = keyInfoCache_.find(code); it != keyInfoCache_.end())
        return it->second;
    SMCParamStruct input, output;
    input.setKeyCode(code);
    input.setCommand(SMCParamStruct::readKeyInfo);
    if (call(input, output))
        return std::nullopt;
    KeyInfo info{int(int32_t(output.dataSize())), fourCCString(output.dataType())};
    keyInfoCache_.emplace(code, info);
    return info;
}

std::optional<SMCConnection::Reading> SMCConnection::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    return readLocked(key);
}

// Separate from read() because allKeys() already holds mutex_, which cannot be locked twice by one
// thread.
std::optional<SMCConnection::Reading> SMCConnection::readLocked(const std::string& key) {
    uint32_t code = fourCC(key);
    auto info = keyInfo(code);
    if (!info || info->dataSize <= 0)
        return std::nullopt;
    SMCParamStruct input, output;
    input.setKeyCode(code);
    input.setDataSize(uint32_t(info->dataSize));
    input.setCommand(SMCParamStruct::readBytes);
    if (call(input, output))
        return std::nullopt;
    // A key may claim more than the block carries; only the bytes that fit are returned.
    size_t n = std::min<size_t>(size_t(info->dataSize), SMCParamStruct::maxBytes);
    auto bytes = output.bytes();
    return Reading{info->dataType, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)};
}

void SMCConnection::write(const std::string& key, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    uint32_t code = fourCC(key);
    auto info = keyInfo(code);
    // More than the block's 32 bytes can never be sent, whatever the key claims to hold.
    if (!info || size_t(info->dataSize) != bytes.size() || bytes.size() > SMCParamStruct::maxBytes)
        throw FanControlError::smcError("key " + key + " not writable at " + std::to_string(bytes.size()) +
                                        " bytes");
    SMCParamStruct input, output;
    input.setKeyCode(code);
    input.setDataSize(uint32_t(bytes.size()));
    input.setCommand(SMCParamStruct::writeBytes);
    std::copy(bytes.begin(), bytes.end(), input.bytes().begin());
    // If this call finds the device gone, the replay first restores the key's previous bytes, and
    // the repeated call then writes the new ones.
    auto failure = call(input, output);
    if (!failure) {
        // Removing the old entry before appending keeps the order of last writes: writing A, B, A
        // leaves B, A. A failed write leaves the list as it was.
        std::erase_if(written_, [&](const auto& entry) { return entry.first == code; });
        written_.emplace_back(code, bytes);
        return;
    }
    if (!failure->ioKit)
        throw FanControlError::smcRefused(key, failure->smcResult);
    if (*failure->ioKit == IOKitReturn::notPrivileged)
        throw FanControlError::permissionDenied();
    // Eight digits hold any 32-bit code. to_chars adds no terminator, so the string is built from
    // the range up to end.
    char hex[8];
    auto end = std::to_chars(hex, hex + sizeof hex, uint32_t(*failure->ioKit), 16).ptr;
    throw FanControlError::smcError(key + " IOKit 0x" + std::string(hex, end));
}

// Lays the float out lowest byte first, the order SMCReading::value() reads for "flt ". The byte
// overload takes the lock and rejects a key that is not four bytes long.
void SMCConnection::write(const std::string& key, float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    write(key,
          std::vector<uint8_t>{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)});
}

// Asks the transport directly, as the other transport questions below do: the mutex is taken, but
// no reopening is attempted.
std::optional<std::string> SMCConnection::fanControlUnavailable() {
    std::lock_guard lock(mutex_);
    return transport_->fanControlUnavailable();
}

std::optional<std::string> SMCConnection::sensorName(const std::string& key) {
    std::lock_guard lock(mutex_);
    return transport_->sensorName(key);
}

std::optional<std::string> SMCConnection::fanLeftToSystem(int fanIndex) {
    std::lock_guard lock(mutex_);
    return transport_->fanLeftToSystem(fanIndex);
}

void SMCConnection::reassertAfterSuspend() {
    std::lock_guard lock(mutex_);
    // A reopening has already replayed the writes; the second pass then mostly reads, since values
    // still held are skipped.
    if (reopenIfDue() && !lost_)
        replayWrites();
}

bool SMCConnection::readsFanModes() {
    std::lock_guard lock(mutex_);
    return transport_->readsFanModes();
}

// Holds mutex_ for the whole listing, so other callers wait until every index has been asked.
std::vector<std::string> SMCConnection::allKeys() {
    std::lock_guard lock(mutex_);
    auto count = readLocked(keyCountKey);
    auto value = count ? count->value() : std::nullopt;
    // Checked before the conversion to int, which is undefined for NaN or values out of range. A
    // count of 8191 passes; 0 and 8192 give an empty list.
    if (!value || !std::isfinite(*value) || *value < 1 || *value >= maxKeyCount + 1)
        return {};
    int n = int(*value);
    std::vector<std::string> keys;
    keys.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        SMCParamStruct input, output;
        input.setCommand(SMCParamStruct::keyAtIndex);
        input.setIndex(uint32_t(i));
        // An index that fails is skipped, so the list can be shorter than the count and a position
        // in it need not equal the SMC's index.
        if (call(input, output))
            continue;
        keys.push_back(fourCCString(output.keyCode()));
    }
    return keys;
}

} // namespace norlo
