#include "NorloSMC/SysfsSmcTransport.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NorloCore/Localization.h"
#include "NorloSMC/SMCConnection.h"
#include "NorloSMC/SuspendClock.h"

namespace norlo {

namespace {

std::string trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\0'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// A driver's label as it may be shown and logged: control characters (a terminal's escape sequences, a
// bell, a line break that would forge a log line), the C1 controls' UTF-8 forms included, become visible
// \xNN escapes, and a backslash is doubled so that an escape can always be told from the label's own text.
std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c1) {
            escape(c);
            escape(static_cast<unsigned char>(text[++i]));
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += char(c);
        }
    }
    return out;
}

// A temperature key of this transport's own for the driver's sensor number n: "T#" and two base-36 digits.
std::string namedSensorKey(int n) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    return std::string("T#") + digits[(n / 36) % 36] + digits[n % 36];
}

// A decimal whole number with an optional minus sign, nothing else.
std::optional<int64_t> wholeNumber(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

bool isKeyText(const std::string& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

void putFloat(SMCParamStruct& output, double value) {
    uint32_t bits = std::bit_cast<uint32_t>(float(value));
    auto bytes = output.bytes();
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = uint8_t(bits >> (8 * i));
}

std::optional<double> takeFloat(const SMCParamStruct& input) {
    auto bytes = input.bytes();
    uint32_t bits =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    double value = double(std::bit_cast<float>(bits));
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Reads a driver file without ever waiting on it: opened non-blocking, and read only when it is a regular
// file, as every sysfs attribute is. Anything else in its place (a FIFO, a device) fails at once instead of
// blocking the caller until something writes to it.
int readWholeFile(const std::string& path, std::string& contents) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    char buffer[SysfsSmcTransport::maxFileBytes];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    int error = n < 0 ? errno : 0;
    ::close(fd);
    if (error == 0)
        contents.assign(buffer, size_t(n));
    return error;
}

// Whether a file is there, without opening it: a missing file or folder is the only "no".
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

} // namespace

SysfsSmcTransport::Files SysfsSmcTransport::Files::system() {
    Files files;
    files.read = readWholeFile;
    files.exists = fileExists;
    files.write = [](const std::string& path, const std::string& contents) {
        // Truncating matters only to the regular files of a test tree; sysfs ignores it.
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return errno;
        ssize_t n;
        do {
            n = ::write(fd, contents.data(), contents.size());
        } while (n < 0 && errno == EINTR);
        int error = n < 0 ? errno : (size_t(n) == contents.size() ? 0 : EIO);
        // sysfs reports some refusals only when the file is closed.
        if (::close(fd) != 0 && error == 0 && errno != EINTR)
            error = errno;
        return error;
    };
    files.hasWriteBits = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
    };
    files.suspendedSeconds = SuspendClock::suspendedSeconds;
    return files;
}

SysfsSmcTransport::SysfsSmcTransport(SysfsSmcDevice device, Files files, Log log)
    : device_(std::move(device)), files_(std::move(files)), log_(std::move(log)) {
    if (!files_.suspendedSeconds)
        files_.suspendedSeconds = [] { return 0.0; };
    if (!log_) {
        log_ = [](const std::string& line) {
            std::string text = "norlo: " + line + "\n";
            // One write per line, so that lines of different threads never mix.
            [[maybe_unused]] auto written = ::write(STDERR_FILENO, text.data(), text.size());
        };
    }
}

int32_t SysfsSmcTransport::ioKitCode(int error) {
    switch (error) {
    case 0:
        return IOKitReturn::success;
    case EACCES:
    case EPERM:
    case EROFS:
        return IOKitReturn::notPrivileged;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return IOKitReturn::notFound;
    case EIO:
    case EBUSY:
    case ETIMEDOUT:
    case EAGAIN:
        return IOKitReturn::notResponding;
    case EINVAL:
    case ERANGE:
        return IOKitReturn::badArgument;
    case EOPNOTSUPP:
        return IOKitReturn::unsupported;
    default:
        return IOKitReturn::error;
    }
}

void SysfsSmcTransport::logFailure(const std::string& file, const std::string& what, int error) {
    std::string line = path(file) + ": " + what;
    if (error != 0)
        line += ": " + std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")";
    auto& last = logged_[file];
    if (last == line)
        return;
    last = line;
    log_(line);
}

void SysfsSmcTransport::logRecovered(const std::string& file) {
    if (!logged_.empty())
        logged_.erase(file);
}

std::optional<std::string> SysfsSmcTransport::readText(const std::string& file, int* error) {
    std::string contents;
    int failure = files_.read(path(file), contents);
    if (error)
        *error = failure;
    if (failure != 0) {
        logFailure(file, "cannot read", failure);
        return std::nullopt;
    }
    return contents;
}

std::optional<int64_t> SysfsSmcTransport::readNumber(const std::string& file, int* error) {
    auto text = readText(file, error);
    if (!text)
        return std::nullopt;
    auto value = wholeNumber(trimmed(*text));
    if (!value) {
        if (error)
            *error = 0;
        logFailure(file, "not a number: \"" + printable(trimmed(*text).substr(0, 32)) + "\"", 0);
        return std::nullopt;
    }
    logRecovered(file);
    return value;
}

void SysfsSmcTransport::scan() {
    keys_.clear();
    forced_.clear();
    armed_.clear();
    fanCount_ = 0;
    auto exists = [&](const std::string& file) { return files_.exists(path(file)); };
    for (int n = 1; n <= maxFanNumber; ++n)
        if (exists(fanFile(n, "input")))
            fanCount_ = n;
    keys_.push_back({SMCConnection::keyCountKey, "ui32", Source::keyCount, 0, {}});
    keys_.push_back({"FNum", "ui8 ", Source::fanCount, 0, {}});
    const bool macsmc = device_.isMacsmc();
    for (int n = 1; n <= fanCount_; ++n) {
        if (!exists(fanFile(n, "input")))
            continue;
        int i = n - 1;
        keys_.push_back({fanKey(i, "Ac"), "flt ", Source::fanActual, n, {}});
        if (exists(fanFile(n, "min")))
            keys_.push_back({fanKey(i, "Mn"), "flt ", Source::fanMin, n, {}});
        if (exists(fanFile(n, "max")))
            keys_.push_back({fanKey(i, "Mx"), "flt ", Source::fanMax, n, {}});
        if (exists(macsmc ? device_.targetFile(n) : device_.manualFile(n)))
            keys_.push_back({fanKey(i, "Md"), "ui8 ", Source::fanMode, n, {}});
        if (exists(device_.targetFile(n)))
            keys_.push_back({fanKey(i, "Tg"), "flt ", Source::fanTarget, n, {}});
        // The driver's name for the fan, for whoever reads the log.
        std::string label;
        if (files_.read(path(fanFile(n, "label")), label) == 0 && !trimmed(label).empty())
            log_(path(fanFile(n, "label")) + ": fan " + std::to_string(i) + " is \"" +
                 printable(trimmed(label)) + "\"");
    }
    // applesmc labels every temperature with its SMC key. macsmc_hwmon labels them with names, or not at
    // all: such a sensor gets a key of this transport's own and is known by its name (the label, else the
    // driver's name for the file, "temp5").
    int missing = 0;
    for (int n = 1; n <= maxTemperatureNumber; ++n) {
        std::string stem = "temp" + std::to_string(n);
        if (!exists(stem + "_input")) {
            // Numbers run without gaps; a few missing in a row end the list.
            if (++missing >= 8)
                break;
            continue;
        }
        missing = 0;
        std::string labelFile = stem + "_label";
        std::string label;
        int error = files_.read(path(labelFile), label);
        if (error != 0 && !(macsmc && error == ENOENT)) {
            logFailure(labelFile, "no label, so no SMC key: temperature left out", error);
            continue;
        }
        label = error == 0 ? trimmed(label) : stem;
        if (isKeyText(label) && label.front() == 'T') {
            if (find(SMCConnection::fourCC(label)))
                continue; // two sensors naming one key: the first one stands
            keys_.push_back({label, "flt ", Source::temperature, n, {}});
            continue;
        }
        if (!macsmc) {
            logFailure(labelFile,
                       "\"" + printable(label.substr(0, 32)) + "\" is not an SMC key: temperature left out",
                       0);
            continue;
        }
        // Two sensors of one name stay apart by their number.
        label = printable(label);
        std::string name = label;
        for (int k = 2;
             std::any_of(keys_.begin(), keys_.end(), [&](const Key& key) { return key.label == name; }); ++k)
            name = label + " " + std::to_string(k);
        keys_.push_back({namedSensorKey(n), "flt ", Source::temperature, n, name});
    }
}

std::vector<std::string> SysfsSmcTransport::keys() const {
    std::vector<std::string> names;
    for (const auto& key : keys_)
        names.push_back(key.name);
    return names;
}

const SysfsSmcTransport::Key* SysfsSmcTransport::find(uint32_t code) const {
    for (const auto& key : keys_)
        if (SMCConnection::fourCC(key.name) == code)
            return &key;
    return nullptr;
}

bool SysfsSmcTransport::fanControlOn() const {
    std::string value;
    return files_.read(device_.fanControlPath, value) == 0 &&
           (trimmed(value) == "Y" || trimmed(value) == "1");
}

std::optional<std::string> SysfsSmcTransport::fanControlUnavailable() const {
    if (device_.isMacsmc() && !fanControlOn())
        return std::string(
            Lkey("The kernel\xE2\x80\x99s SMC driver keeps the fans to itself: load macsmc_hwmon with "
                 "fan_control=1 to let Norlo set their speeds."));
    for (int n = 1; n <= fanCount_; ++n)
        if (files_.hasWriteBits(path(device_.targetFile(n))))
            return std::nullopt;
    return std::string(
        Lkey("The kernel\xE2\x80\x99s SMC driver offers no fan speed to set on this machine."));
}

std::optional<std::string> SysfsSmcTransport::driverKeepsTheFans(const std::string& root) {
    auto device = SysfsSmcDevice::find(root);
    if (!device || !device->hasFans())
        return std::nullopt;
    SysfsSmcTransport transport(std::move(*device), Files::system(), [](const std::string&) {});
    uint32_t connection = 0;
    if (transport.openService(handle, 0, connection) != IOKitReturn::success)
        return std::nullopt;
    return transport.fanControlUnavailable();
}

std::optional<std::string> SysfsSmcTransport::sensorName(std::string_view key) const {
    for (const auto& k : keys_)
        if (k.name == key && !k.label.empty())
            return k.label;
    return std::nullopt;
}

std::optional<std::string> SysfsSmcTransport::fanLeftToSystem(int fanIndex) const {
    const int n = fanIndex + 1;
    if (n < 1 || n > fanCount_)
        return std::nullopt;
    std::string text;
    if (device_.isMacsmc() && files_.read(path(fanFile(n, "min")), text) == 0 &&
        wholeNumber(trimmed(text)).value_or(0) <= 0)
        return std::string(Lkey("its minimum speed reads 0, and the kernel\xE2\x80\x99s driver would stop it "
                                "instead of handing it back"));
    const std::string manual = device_.manualFile(n);
    if (files_.read(path(device_.targetFile(n)), text) != 0 ||
        (!manual.empty() && files_.read(path(manual), text) != 0))
        return std::string(Lkey("the kernel\xE2\x80\x99s driver offers no speed to set for it"));
    return std::nullopt;
}

uint32_t SysfsSmcTransport::matchingService(std::string_view className) {
    // The drivers are the SMC itself; there is no second endpoint to fall back to.
    if (className != SMCConnection::classNames[0])
        return 0;
    std::string name;
    if (files_.read(path("name"), name) != 0)
        return 0;
    return handle;
}

int32_t SysfsSmcTransport::openService(uint32_t service, uint32_t type, uint32_t& connection) {
    if (service != handle || type != 0)
        return IOKitReturn::badArgument;
    scan();
    opened_ = true;
    connection = handle;
    return IOKitReturn::success;
}

void SysfsSmcTransport::releaseObject(uint32_t) {}

void SysfsSmcTransport::closeService(uint32_t connection) {
    if (connection == handle)
        opened_ = false;
}

int32_t SysfsSmcTransport::callStructMethod(uint32_t connection, uint32_t selector,
                                            const SMCParamStruct& input, SMCParamStruct& output) {
    if (connection != handle || !opened_ || selector != smcSelector)
        return IOKitReturn::badArgument;
    output = SMCParamStruct{};
    output.setKeyCode(input.keyCode());
    switch (input.command()) {
    case SMCParamStruct::keyAtIndex:
        if (input.index() >= keys_.size()) {
            output.setResult(unknownKeyResult);
            return IOKitReturn::success;
        }
        output.setKeyCode(SMCConnection::fourCC(keys_[input.index()].name));
        return IOKitReturn::success;
    case SMCParamStruct::readKeyInfo:
    case SMCParamStruct::readBytes:
    case SMCParamStruct::writeBytes:
        break;
    default:
        return IOKitReturn::badArgument;
    }
    const Key* key = find(input.keyCode());
    if (!key) {
        output.setResult(unknownKeyResult);
        return IOKitReturn::success;
    }
    uint32_t size = key->type == "flt " || key->type == "ui32" ? 4 : 1;
    if (input.command() == SMCParamStruct::readKeyInfo) {
        output.setDataSize(size);
        output.setDataType(SMCConnection::fourCC(key->type));
        return IOKitReturn::success;
    }
    if (input.dataSize() != size) {
        output.setResult(badSizeResult);
        return IOKitReturn::success;
    }
    output.setDataSize(size);
    return input.command() == SMCParamStruct::readBytes ? readKey(*key, output)
                                                        : writeKey(*key, input, output);
}

int32_t SysfsSmcTransport::readKey(const Key& key, SMCParamStruct& output) {
    auto bytes = output.bytes();
    switch (key.source) {
    case Source::keyCount: {
        uint32_t count = uint32_t(keys_.size());
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = uint8_t(count >> (8 * (3 - i)));
        return IOKitReturn::success;
    }
    case Source::fanCount:
        bytes[0] = uint8_t(std::min(fanCount_, 255));
        return IOKitReturn::success;
    case Source::fanMode:
        if (device_.isMacsmc()) {
            bytes[0] = forced_.contains(key.number) && !sleptSinceForced(key.number) ? 1 : 0;
            return IOKitReturn::success;
        }
        break;
    default:
        break;
    }
    std::string file;
    switch (key.source) {
    case Source::fanActual:
        file = fanFile(key.number, "input");
        break;
    case Source::fanMin:
        file = fanFile(key.number, "min");
        break;
    case Source::fanMax:
        file = fanFile(key.number, "max");
        break;
    case Source::fanMode:
        file = device_.manualFile(key.number);
        break;
    case Source::fanTarget:
        file = device_.targetFile(key.number);
        break;
    default:
        file = "temp" + std::to_string(key.number) + "_input";
        break;
    }
    // Only a driver that stops answering (EIO and the like) reads as a device that is not
    // responding, which makes the connection open it again; a missing file or one that holds no
    // number fails this key alone.
    int error = 0;
    auto value = readNumber(file, &error);
    if (!value)
        return error == 0 ? IOKitReturn::error : ioKitCode(error);
    switch (key.source) {
    case Source::fanMode:
        bytes[0] = device_.showsForced(*value) ? 1 : 0;
        break;
    case Source::temperature:
        putFloat(output, double(*value) / 1000.0); // millidegrees
        break;
    default:
        putFloat(output, double(*value));
        break;
    }
    return IOKitReturn::success;
}

int32_t SysfsSmcTransport::writeFile(const std::string& file, const std::string& contents) {
    int error = files_.hasWriteBits(path(file)) ? files_.write(path(file), contents) : EACCES;
    if (error != 0) {
        logFailure(file, "cannot write " + contents, error);
        return ioKitCode(error);
    }
    logRecovered(file);
    return IOKitReturn::success;
}

bool SysfsSmcTransport::sleptSinceForced(int number) const {
    auto forced = forced_.find(number);
    return forced != forced_.end() &&
           files_.suspendedSeconds() - forced->second.suspendedAt > SuspendClock::resumeThreshold;
}

int32_t SysfsSmcTransport::writeMacsmcMode(const Key& key, uint8_t mode) {
    const int n = key.number;
    const std::string target = device_.targetFile(n);
    int error = 0;
    auto low = readNumber(fanFile(n, "min"), &error);
    if (!low)
        return error == 0 ? IOKitReturn::error : ioKitCode(error);
    auto forced = forced_.find(n);
    if (mode == 1) {
        // Forced by the target write that follows; here only whether the driver may take it at all.
        if (!fanControlOn()) {
            logFailure(target, "not forced: macsmc_hwmon's fan_control is off", 0);
            return IOKitReturn::unsupported;
        }
        if (*low <= 0) {
            logFailure(target, "not forced: the fan's minimum reads 0, so 0 could not hand it back", 0);
            return IOKitReturn::unsupported;
        }
        if (forced == forced_.end() || !sleptSinceForced(n)) {
            armed_.insert(n);
            return IOKitReturn::success;
        }
        // After a suspend the driver still counts the fan as forced and would write the target alone:
        // hand it back, then write its target, which forces it again.
        const int64_t last = forced->second.target;
        if (int32_t rc = writeFile(target, "0"); rc != IOKitReturn::success)
            return rc;
        forced_.erase(forced);
        int32_t rc = writeFile(target, std::to_string(last));
        if (rc == IOKitReturn::success)
            forced_[n] = {last, files_.suspendedSeconds()};
        return rc;
    }
    if (*low <= 0) {
        if (forced == forced_.end())
            return IOKitReturn::success; // never forced here, and 0 would stop it
        logFailure(target, "not handed back: the fan's minimum reads 0, so 0 would stop it", 0);
        return IOKitReturn::unsupported;
    }
    // With fan_control off the driver refuses every write (EOPNOTSUPP, its first check): a fan forced here
    // stays forced, and one never forced here has nothing to hand back.
    if (!fanControlOn()) {
        if (forced == forced_.end())
            return IOKitReturn::success;
        logFailure(target, "not handed back: macsmc_hwmon's fan_control is off, so the fan stays forced", 0);
        return IOKitReturn::unsupported;
    }
    // 0 outside the range hands back a fan the driver forced, whoever asked it to, and does nothing to any
    // other.
    armed_.erase(n);
    int32_t rc = writeFile(target, "0");
    if (rc == IOKitReturn::success)
        forced_.erase(n);
    return rc;
}

int32_t SysfsSmcTransport::writeKey(const Key& key, const SMCParamStruct& input, SMCParamStruct& output) {
    const bool macsmc = device_.isMacsmc();
    if (key.source == Source::fanMode) {
        uint8_t mode = input.bytes()[0];
        if (mode > 1)
            return IOKitReturn::badArgument;
        if (macsmc)
            return writeMacsmcMode(key, mode);
        return writeFile(device_.manualFile(key.number), device_.manualValue(mode == 1));
    }
    if (key.source != Source::fanTarget) {
        output.setResult(readOnlyKeyResult);
        return IOKitReturn::success;
    }
    auto rpm = takeFloat(input);
    if (!rpm)
        return IOKitReturn::badArgument;
    // The SMC takes whatever it is given; the speed is kept within the fan's own limits here.
    auto low = readNumber(fanFile(key.number, "min"));
    auto high = readNumber(fanFile(key.number, "max"));
    if (!low || !high || *low > *high)
        return IOKitReturn::notResponding;
    if (macsmc && *low <= 0) {
        logFailure(device_.targetFile(key.number), "not written: the fan's minimum reads 0", 0);
        return IOKitReturn::unsupported;
    }
    // A target forces the fan: only one this connection forced, or is forcing (its mode just written 1),
    // takes one. Any other (a handed-back fan's old target written again) would take it from the system.
    if (macsmc && !forced_.contains(key.number) && !armed_.contains(key.number)) {
        logFailure(device_.targetFile(key.number), "not written: the fan is with the system", 0);
        return IOKitReturn::unsupported;
    }
    auto target = std::clamp(int64_t(std::llround(*rpm)), *low, *high);
    // applesmc takes 14-bit speeds only.
    if (!macsmc)
        target = std::min(target, applesmcSpeedLimit);
    int32_t rc = writeFile(device_.targetFile(key.number), std::to_string(target));
    if (rc == IOKitReturn::success && macsmc) {
        forced_[key.number] = {target, files_.suspendedSeconds()};
        armed_.erase(key.number);
    }
    return rc;
}

} // namespace norlo
