#pragma once
// The fan service of a Mac whose SMC no driver serves: no fans, no readings, and the note that says what
// is wrong and what to do. Nothing is made up: every read is absent and every write refused.

#include <string>

#include "NorloSMC/FanControlError.h"
#include "NorloSMC/FanService.h"

namespace norlo {

class UnservedFanService : public FanService {
public:
    explicit UnservedFanService(std::string note) : note_(std::move(note)) {}

    bool isSimulated() const override { return false; }
    std::vector<FanInfo> fans() const override { return {}; }
    std::string sensorName() const override { return {}; }
    std::optional<double> readRPM(int) override { return std::nullopt; }
    std::optional<double> readTemperature() override { return std::nullopt; }
    std::vector<SensorReading> sensors() override { return {}; }
    bool canControl() const override { return false; }
    std::optional<std::string> controlUnavailableReason() const override { return note_; }
    std::optional<std::string> machineNote() const override { return note_; }
    void setTarget(int, double) override { throw FanControlError::smcError("no SMC driver"); }
    void setAuto(int) override { throw FanControlError::smcError("no SMC driver"); }

private:
    std::string note_;
};

} // namespace norlo
