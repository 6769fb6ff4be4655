#pragma once
// The fan service of the machine the application runs on: fans and sensors read from the SMC, fan
// commands sent to the helper daemon, or written directly when the process runs as root. The key
// sequences that force, release and wake fans are shared with the daemon.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "NorloCore/SensorInventory.h"
#include "NorloSMC/ControlTemperature.h"
#include "NorloSMC/FanService.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/SMCConnection.h"

namespace norlo {

class RealFanService : public FanService {
public:
    static constexpr const char* hottestCoreName = "CPU hottest core";
    static constexpr const char* cpuMaximumKeyName = "TCMz";
    static constexpr double fallbackMinRPM = 1200;
    static constexpr double fallbackMaxRPM = 6200;
    static constexpr int maxFans = 8;
    static constexpr int samplingRounds = 3;
    static constexpr double samplingPause = 0.12; // seconds between sampling rounds
    static constexpr uint8_t wakingResult = 130;  // the SMC's answer while a stopped fan is being woken

    // What the service takes from its surroundings; the defaults are the real ones.
    struct Environment {
        std::function<bool()> isRoot;                      // effective user id 0
        HelperClient* helper = nullptr;                    // HelperClient::shared()
        std::function<void(double seconds)> pause;         // a blocking sleep
        std::function<std::optional<int>()> physicalCores; // RealFanService::physicalCores
        // Keep a machine whose SMC lists no fan (its sensors are still real); without it, no service.
        bool allowNoFans = false;
        // What is wrong with this machine's SMC, as a sentence for the user (FanService::machineNote).
        std::optional<std::string> machineNote;
    };

    // Absent when the SMC cannot be opened, or no fan reads (unless the environment allows that).
    static std::unique_ptr<RealFanService> make();
    static std::unique_ptr<RealFanService> make(std::unique_ptr<SMCConnection> smc);
    static std::unique_ptr<RealFanService> make(std::unique_ptr<SMCConnection> smc, Environment environment);

    bool isSimulated() const override { return false; }
    std::vector<FanInfo> fans() const override { return fans_; }
    // The sensor that gave the last control temperature; before the first, the one most likely to.
    std::string sensorName() const override;
    std::optional<double> readRPM(int fanIndex) override;
    std::optional<double> readTemperature() override;
    std::vector<SensorReading> sensors() override;
    // The fan's mode and target keys: mode 1 is forced. The mode is left out where the driver cannot
    // read it back.
    FanHold readHold(int fanIndex) override;
    bool canControl() const override;
    std::optional<std::string> controlUnavailableReason() const override;
    std::map<int, std::string> fansLeftToSystem() const override { return fansLeftToSystem_; }
    std::optional<std::string> machineNote() const override { return environment_.machineNote; }
    void setTarget(int fanIndex, double rpm) override;
    void setAuto(int fanIndex) override;
    // "alive" to the helper, when the fans go through it. A helper that predates the word refuses it,
    // which changes nothing.
    void heartbeat() override;

    const std::vector<SensorSpec>& specs() const { return specs_; }
    const std::optional<std::string>& cpuMaximumKey() const { return cpuMaximumKey_; }
    const std::vector<std::string>& coreKeys() const { return coreKeys_; }
    const ControlTemperature::Choice& controlChoice() const { return control_; }

    // The sensor catalogue of an SMC: every temperature key sampled three rounds apart and vetted, each named
    // by the hardware's own name for it, else by humanName. The helper builds it to find the control
    // temperature as the application does.
    static std::vector<SensorSpec> buildCatalogue(SMCConnection& smc,
                                                  const std::function<void(double)>& pause,
                                                  std::optional<int> physicalCores);

    // The key sequences, shared with the helper daemon.
    static std::vector<FanInfo> discoverFans(FanKeyWriting& smc);
    // Forces the fan (mode 1) and writes its target; when the target write fails after the mode landed,
    // the fan is handed back (mode 0) before the failure is passed on.
    static void writeTarget(int fanIndex, double rpm, FanKeyWriting& smc);
    static void writeAuto(int fanIndex, FanKeyWriting& smc);
    // Turns the wake switch off unless a fan other than `after` is still forced; never fails.
    static void releaseWake(std::optional<int> after, const std::vector<FanInfo>& fans, FanKeyWriting& smc);
    // Turns the daemon's reply into success or the matching FanControlError.
    static void verify(const std::optional<HelperReply>& reply);
    // The catalogue name of a temperature key before core naming.
    static std::string humanName(const std::string& key);
    // Distinct physical cores of this machine; absent when that cannot be told.
    static std::optional<int> physicalCores();
    static std::optional<int> physicalCores(const std::string& cpuinfoText);

private:
    RealFanService(std::unique_ptr<SMCConnection> smc, Environment environment);
    std::optional<double> readValue(const std::string& key);

    std::unique_ptr<SMCConnection> smc_;
    Environment environment_;
    std::vector<FanInfo> fans_;
    std::vector<SensorSpec> specs_;
    std::optional<std::string> cpuMaximumKey_;
    std::vector<std::string> coreKeys_;
    ControlTemperature::Choice control_;
    // The key a reading is known by: the SMC key, or the driver's name where it knows the sensor only so.
    std::map<std::string, std::string> readingKeys_;
    std::map<int, std::string> fansLeftToSystem_;
    // The vetting states change on every read of the poll thread; guard them against any other caller.
    std::mutex vettingMutex_;
    // The control sensor's name, asked from the main thread: never behind a slow read of the poll thread.
    mutable std::mutex nameMutex_;
    std::string controlName_; // under nameMutex_
    // Why the driver takes no speeds, as the last poll found it (under nameMutex_): the main thread asks
    // often (the band, the tray's tooltip) and must never wait behind the poll's reads to learn it.
    std::optional<std::string> unavailableReason_;
    SensorVetting::Live listVetting_{std::vector<std::string>{}};
    SensorVetting::Live controlVetting_{std::vector<std::string>{}};
};

} // namespace norlo
