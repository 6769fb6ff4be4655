#pragma once
// The fan service of the machine the application runs on: fans and sensors read from the SMC, fan
// commands sent to the helper daemon, or written directly when the process runs as root. The key
// sequences that force, release and wake fans are shared with the daemon.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "NorloCore/SensorInventory.h"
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
    };

    // Absent when the SMC cannot be opened or no fan reads.
    static std::unique_ptr<RealFanService> make();
    static std::unique_ptr<RealFanService> make(std::unique_ptr<SMCConnection> smc);
    static std::unique_ptr<RealFanService> make(std::unique_ptr<SMCConnection> smc, Environment environment);

    bool isSimulated() const override { return false; }
    std::vector<FanInfo> fans() const override { return fans_; }
    std::string sensorName() const override { return hottestCoreName; }
    std::optional<double> readRPM(int fanIndex) override;
    std::optional<double> readTemperature() override;
    std::vector<SensorReading> sensors() override;
    bool canControl() const override;
    std::optional<std::string> controlUnavailableReason() const override;
    void setTarget(int fanIndex, double rpm) override;
    void setAuto(int fanIndex) override;

    const std::vector<SensorSpec>& specs() const { return specs_; }
    const std::optional<std::string>& cpuMaximumKey() const { return cpuMaximumKey_; }
    const std::vector<std::string>& coreKeys() const { return coreKeys_; }

    // The key sequences, shared with the helper daemon.
    static std::vector<FanInfo> discoverFans(FanKeyWriting& smc);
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
    // The vetting states change on every read of the poll thread; guard them against any other caller.
    std::mutex vettingMutex_;
    SensorVetting::Live listVetting_{std::vector<std::string>{}};
    SensorVetting::Live controlVetting_{std::vector<std::string>{}};
};

} // namespace norlo
