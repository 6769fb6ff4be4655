/*
 * Finds the fans and temperature sensors behind an SMC connection, reads them, and forces or
 * releases fan speeds. Construction discovers the fans, samples the temperature keys into a
 * catalogue and chooses the control sensors; later temperature reads follow that catalogue and
 * pass through a vetting filter. Speed commands take one of two paths: root writes the SMC keys
 * directly, while other users send a command to the helper, whose reply is turned into the same
 * kind of exceptions. vettingMutex_ covers the filters and nameMutex_ the control name and the
 * unavailable reason; where both are held, vettingMutex_ is taken first.
 */
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/FanKeyWriting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "NorloCore/NumberFormat.h"
#include "NorloCore/SensorGroup.h"
#include "NorloCore/SensorNaming.h"
#include "NorloSMC/FanControlError.h"

namespace norlo {

namespace {

// Empty both when the key gives no reading and when the reading has no numeric value. The number
// may still be NaN or infinite, so callers that compute with it check that themselves.
std::optional<double> decoded(FanKeyWriting& smc, const std::string& key) {
    auto reading = smc.read(key);
    return reading ? reading->value() : std::nullopt;
}

// A limit that reads as a finite number, else the fallback: a NaN limit would make every clamp NaN.
double limit(FanKeyWriting& smc, const std::string& key, double fallback) {
    auto value = decoded(smc, key);
    return value && std::isfinite(*value) ? *value : fallback;
}

} // namespace

std::unique_ptr<RealFanService> RealFanService::make() {
    return make(SMCConnection::open());
}

std::unique_ptr<RealFanService> RealFanService::make(std::unique_ptr<SMCConnection> smc) {
    return make(std::move(smc), Environment{});
}

std::unique_ptr<RealFanService> RealFanService::make(std::unique_ptr<SMCConnection> smc,
                                                     Environment environment) {
    if (!smc)
        return nullptr;
    // Only the hooks left unset get the real implementation, so a caller can replace one and keep
    // the others.
    if (!environment.isRoot)
        environment.isRoot = [] { return ::geteuid() == 0; };
    if (!environment.helper)
        environment.helper = &HelperClient::shared();
    if (!environment.pause)
        environment.pause = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
    if (!environment.physicalCores)
        environment.physicalCores = [] { return physicalCores(); };
    // Read before environment is moved into the constructor, because it is needed again after
    // that.
    const bool allowNoFans = environment.allowNoFans;
    std::unique_ptr<RealFanService> service(new RealFanService(std::move(smc), std::move(environment)));
    if (service->fans_.empty() && !allowNoFans)
        return nullptr;
    return service;
}

// Samples every key once per round instead of finishing one key at a time, so a single pause
// spaces the samples of all keys. A failed read adds no sample, so keys may end up with different
// numbers of samples, or none.
std::vector<SensorSpec> RealFanService::buildCatalogue(SMCConnection& smc,
                                                       const std::function<void(double)>& pause,
                                                       std::optional<int> physicalCores) {
    std::vector<std::string> keys;
    for (auto& key : smc.allKeys())
        if (key.starts_with('T'))
            keys.push_back(std::move(key));
    // Sorting makes the catalogue's input order independent of the order in which the SMC lists
    // its keys.
    std::sort(keys.begin(), keys.end());
    std::vector<SensorInventory::Sampled> sampled;
    std::map<std::string, std::string> names;
    for (const auto& key : keys) {
        sampled.push_back({key, {}});
        names[key] = smc.sensorName(key).value_or(humanName(key));
    }
    for (int round = 0; round < samplingRounds; ++round) {
        for (auto& entry : sampled)
            if (auto value = decoded(smc, entry.key))
                entry.samples.push_back(*value);
        // No pause follows the last round, since nothing is sampled after it: n rounds cost n - 1
        // pauses.
        if (round < samplingRounds - 1)
            pause(samplingPause);
    }
    return SensorInventory::build(
        sampled, [&](const std::string& key) { return names.at(key); }, physicalCores);
}

RealFanService::RealFanService(std::unique_ptr<SMCConnection> smc, Environment environment)
    : smc_(std::move(smc)), environment_(std::move(environment)) {
    fans_ = discoverFans(*smc_);
    // make discards a service without fans unless they are allowed to be absent, so the slow
    // sampling below is skipped for it.
    if (fans_.empty() && !environment_.allowNoFans)
        return;
    for (const auto& fan : fans_)
        if (auto why = smc_->fanLeftToSystem(fan.index))
            fansLeftToSystem_[fan.index] = *why;

    specs_ = buildCatalogue(*smc_, environment_.pause, environment_.physicalCores());
    std::vector<std::string> specKeys;
    for (const auto& spec : specs_) {
        specKeys.push_back(spec.key);
        // A sensor the hardware names in words is known by that name: its key here is the transport's own.
        readingKeys_[spec.key] = smc_->sensorName(spec.key) ? spec.name : spec.key;
        // The maximum key is kept apart, so it is not listed among the cores as well.
        if (spec.key == cpuMaximumKeyName)
            cpuMaximumKey_ = spec.key;
        else if (spec.isPrimary && SensorGroups::of(spec.key, spec.name) == SensorGroup::cpu)
            coreKeys_.push_back(spec.key);
    }
    unavailableReason_ = smc_->fanControlUnavailable();
    control_ = ControlTemperature::choose(specs_);
    if (control_.hottestCore)
        controlName_ = control_.hottestCore->name;
    else if (!control_.standIns.empty())
        controlName_ = control_.standIns.front().name;
    // Two filters over the same keys, so that values read for the sensor list do not feed the
    // filter of the control temperature, or the reverse.
    listVetting_ = SensorVetting::Live(specKeys);
    controlVetting_ = SensorVetting::Live(specKeys);
}

std::optional<double> RealFanService::readValue(const std::string& key) {
    return decoded(*smc_, key);
}

std::optional<double> RealFanService::readRPM(int fanIndex) {
    auto value = readValue(fanKey(fanIndex, "Ac"));
    // The fan is searched by index because discovery may skip one, which makes positions in fans_
    // differ from fan indices. An index that was not discovered returns its value unchecked.
    for (const auto& fan : fans_)
        if (fan.index == fanIndex)
            return plausibleRPM(value, fan);
    return value;
}

std::optional<double> RealFanService::readTemperature() {
    std::lock_guard lock(vettingMutex_);
    // Each value is vetted before ControlTemperature sees it, and a rejected value counts as
    // unreadable. The name changes only on success, so a failed read leaves the last one in place.
    auto reading =
        ControlTemperature::read(control_, [this](const std::string& key) -> std::optional<double> {
            auto value = readValue(key);
            return value ? controlVetting_.accept(key, *value) : std::nullopt;
        });
    if (!reading)
        return std::nullopt;
    std::lock_guard nameLock(nameMutex_);
    controlName_ = reading->name;
    return reading->celsius;
}

std::string RealFanService::sensorName() const {
    std::lock_guard lock(nameMutex_);
    return controlName_.empty() ? std::string(hottestCoreName) : controlName_;
}

std::vector<SensorReading> RealFanService::sensors() {
    // Asked before the lock is taken, so readers of the name or reason never wait for this call.
    // controlUnavailableReason and canControl therefore report the state as of the last sensors()
    // call or the construction.
    auto why = smc_->fanControlUnavailable();
    {
        std::lock_guard nameLock(nameMutex_);
        unavailableReason_ = std::move(why);
    }
    std::lock_guard lock(vettingMutex_);
    std::vector<SensorReading> readings;
    for (const auto& spec : specs_) {
        auto value = readValue(spec.key);
        auto accepted = value ? listVetting_.accept(spec.key, *value) : std::nullopt;
        // An unreadable or rejected sensor is left out of this pass, so the list can change length
        // between calls.
        if (accepted)
            readings.push_back({spec.name, readingKeys_[spec.key], *accepted, spec.isPrimary});
    }
    return readings;
}

FanHold RealFanService::readHold(int fanIndex) {
    FanHold hold;
    // forced is set only by a mode of exactly 0 or 1. An empty mode equals neither, so an
    // unreadable or other mode leaves the default of FanHold.
    if (smc_->readsFanModes()) {
        if (auto mode = readValue(fanKey(fanIndex, "Md")); mode == 0.0 || mode == 1.0)
            hold.forced = *mode == 1.0;
    }
    if (auto target = readValue(fanKey(fanIndex, "Tg")); target && std::isfinite(*target) && *target >= 0)
        hold.target = target;
    return hold;
}

std::optional<std::string> RealFanService::controlUnavailableReason() const {
    std::lock_guard lock(nameMutex_);
    return unavailableReason_;
}

bool RealFanService::canControl() const {
    // A driver that keeps the fans to itself takes no speeds from root either.
    if (controlUnavailableReason())
        return false;
    return environment_.isRoot() || environment_.helper->isAvailable();
}

void RealFanService::setTarget(int fanIndex, double rpm) {
    // Checked before the paths split, so a NaN or infinite speed never reaches the helper either.
    if (!std::isfinite(rpm))
        throw FanControlError::smcError("speed is not a finite number");
    if (environment_.isRoot())
        writeTarget(fanIndex, rpm, *smc_);
    else
        verify(environment_.helper->send(HelperCommand::set(fanIndex, rpm)));
}

void RealFanService::setAuto(int fanIndex) {
    if (environment_.isRoot())
        writeAuto(fanIndex, *smc_);
    else
        verify(environment_.helper->send(HelperCommand::autoMode(fanIndex)));
}

void RealFanService::heartbeat() {
    // Root writes the SMC itself and needs no watching helper. The reply is ignored, so a lost
    // beat raises no error here; the helper goes on counting the owner as watching until its bound
    // has passed since the last one it heard.
    if (!environment_.isRoot())
        environment_.helper->send(HelperCommand::alive());
}

std::vector<FanInfo> RealFanService::discoverFans(FanKeyWriting& smc) {
    auto number = decoded(smc, "FNum");
    // The SMC stores the count as a small integer; anything not finite or not positive means no fans.
    if (!number || !std::isfinite(*number) || *number < 1)
        return {};
    // Bounded before the cast, because converting a double beyond int's range is undefined: 2.9
    // becomes 2 and 1e12 becomes 255. The loop is limited further by maxFans.
    int count = int(std::min(std::trunc(*number), 255.0));
    std::vector<FanInfo> fans;
    for (int i = 0; i < std::min(count, maxFans); ++i) {
        // A fan whose speed cannot be read is skipped but keeps its number. With a count of 3 and
        // fan 1 unreadable, the result holds indices 0 and 2, and their names are still made from
        // a count of 3.
        if (!decoded(smc, fanKey(i, "Ac")))
            continue;
        fans.push_back({i, SensorNaming::fanCanonical(i, count), fanKey(i, "Ac"),
                        limit(smc, fanKey(i, "Mn"), fallbackMinRPM),
                        limit(smc, fanKey(i, "Mx"), fallbackMaxRPM)});
    }
    return fans;
}

// Forces the mode first and writes the target second, so a refused mode leaves the target
// untouched. On return both writes were accepted; otherwise an exception tells the caller whether
// to repeat the command (waking) or report a failure.
void RealFanService::writeTarget(int fanIndex, double rpm, FanKeyWriting& smc) {
    if (!std::isfinite(rpm))
        throw FanControlError::smcError("speed is not a finite number");
    try {
        smc.write(fanKey(fanIndex, "Md"), std::vector<uint8_t>{1});
    } catch (const FanControlError& e) {
        auto refused = std::get_if<FanControlError::SmcRefused>(&e.kind());
        if (refused && refused->result == wakingResult) {
            // Let the stopped fans start; the caller repeats the command once they turn.
            try {
                // A failure of this write is swallowed: the caller is told waking either way, and
                // the repeated command comes through here again if the fans still refuse.
                smc.write("Ftst", std::vector<uint8_t>{1});
            } catch (const FanControlError&) {
            }
            throw FanControlError::waking();
        }
        throw;
    }
    try {
        smc.write(fanKey(fanIndex, "Tg"), float(rpm));
    } catch (const FanControlError&) {
        // Forced but without the target asked for: the fan goes back to the system rather than stay held
        // at whatever target it had.
        try {
            writeAuto(fanIndex, smc);
        } catch (const FanControlError&) {
        }
        // The inner handler has ended by now, so this rethrows the failed target write, not a
        // failure of the hand-back.
        throw;
    }
}

// Returns the fan to the system. A refusal with wakingResult counts as done, while other failures
// reach the caller.
void RealFanService::writeAuto(int fanIndex, FanKeyWriting& smc) {
    try {
        smc.write(fanKey(fanIndex, "Md"), std::vector<uint8_t>{0});
    } catch (const FanControlError& e) {
        auto refused = std::get_if<FanControlError::SmcRefused>(&e.kind());
        if (!refused || refused->result != wakingResult)
            throw;
    }
}

// Clears Ftst, which writeTarget sets, once no fan other than after reads as forced. With fans 0
// and 1, after = 0 and fan 1 in mode 1, it returns without writing. A mode that cannot be read
// does not count as forced, and a failed write is ignored.
void RealFanService::releaseWake(std::optional<int> after, const std::vector<FanInfo>& fans,
                                 FanKeyWriting& smc) {
    for (const auto& fan : fans) {
        if (after && fan.index == *after)
            continue;
        if (decoded(smc, fanKey(fan.index, "Md")) == 1.0)
            return;
    }
    try {
        smc.write("Ftst", std::vector<uint8_t>{0});
    } catch (const FanControlError&) {
    }
}

// Maps the helper's reply to the exceptions the direct writes throw, so callers handle waking
// alike on both paths. No reply at all becomes permissionDenied.
void RealFanService::verify(const std::optional<HelperReply>& reply) {
    if (!reply)
        throw FanControlError::permissionDenied();
    if (reply->isOk())
        return;
    // Relies on every reply that is not ok carrying a text.
    std::string reason = *reply->text();
    if (reason == HelperProtocol::wakingReason)
        throw FanControlError::waking();
    throw FanControlError::smcError(reason);
}

// Tries the exact key, then its two-letter prefix with the rest of the key appended, then the key
// itself. TC1C is not a known name, so it becomes "CPU sensor 1C". Case matters: Tp is a CPU
// sensor and TP a power sensor.
std::string RealFanService::humanName(const std::string& key) {
    static const std::map<std::string, std::string> knownNames = {
        {"TC0D", "CPU die"},           {"TC0P", "CPU proximity"},  {"TC0E", "CPU die average"},
        {"TCMz", "CPU hottest core"},  {"TG0D", "GPU die"},        {"TG0P", "GPU proximity"},
        {"Tm0P", "Memory proximity"},  {"TB0T", "Battery TS_MAX"}, {"Ts0P", "Palm rest"},
        {"TaLP", "Airflow left"},      {"TaRP", "Airflow right"},  {"TH0x", "SSD controller"},
        {"TW0P", "Wireless proximity"}};
    static const std::pair<const char*, const char*> prefixes[] = {
        {"Tp", "CPU sensor"},     {"TC", "CPU sensor"},     {"Tc", "CPU sensor"},     {"Te", "CPU sensor"},
        {"Tg", "GPU sensor"},     {"TG", "GPU sensor"},     {"Tm", "Memory sensor"},  {"TM", "Memory sensor"},
        {"TH", "Storage sensor"}, {"TB", "Battery sensor"}, {"Ta", "Airflow sensor"}, {"Ts", "Skin sensor"},
        {"TP", "Power sensor"}};
    if (auto it = knownNames.find(key); it != knownNames.end())
        return it->second;
    for (const auto& [prefix, name] : prefixes)
        if (key.starts_with(prefix))
            return std::string(name) + " " + key.substr(2);
    return key;
}

// Logical CPUs that share a core give the same pair and count once: four blocks with physical id 0
// and core ids 0, 1, 0, 1 make 2 cores.
std::optional<int> RealFanService::physicalCores(const std::string& cpuinfoText) {
    // Distinct (physical id, core id) pairs, one block per logical CPU.
    std::set<std::pair<std::string, std::string>> cores;
    std::string physical, core;
    // A block is counted only at the line that ends it, so the added line feeds close the last
    // block even when the text stops right after it.
    std::istringstream lines(cpuinfoText + "\n\n");
    std::string line;
    while (std::getline(lines, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) {
            // A block that lacks either id is not counted; if no block has both, the result is
            // empty and the caller below uses its fallback.
            if (!physical.empty() && !core.empty())
                cores.insert({physical, core});
            physical.clear();
            core.clear();
            continue;
        }
        // Cuts the blanks before the colon, so a line "core id", two tabs, ": 3" gives the name
        // "core id" and the value "3".
        std::string name = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (name == "physical id")
            physical = value;
        else if (name == "core id")
            core = value;
    }
    if (cores.empty())
        return std::nullopt;
    return int(cores.size());
}

// A file that cannot be opened gives an empty text and so no cores. The fallback counts the
// logical CPUs online, which can exceed the physical cores, and stays empty when sysconf fails
// with -1.
std::optional<int> RealFanService::physicalCores() {
    std::ifstream file("/proc/cpuinfo");
    std::stringstream text;
    text << file.rdbuf();
    if (auto cores = physicalCores(text.str()))
        return cores;
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? std::optional<int>(int(online)) : std::nullopt;
}

} // namespace norlo
