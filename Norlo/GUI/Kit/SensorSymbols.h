#pragma once
// The symbol drawn beside a sensor: by its SMC key for one reading, by its group for a section.

#include <string_view>

#include "NorloCore/SensorGroup.h"

namespace norlo {

// The symbol name of an SMC temperature key, by its leading characters (case-sensitive).
std::string_view sensorSymbol(std::string_view key);
// The symbol of one sensor: by its key, or by its group for a sensor known only by its name.
std::string_view sensorSymbol(std::string_view key, std::string_view name);
// The symbol name of a sensor group's header.
std::string_view sensorGroupSymbol(SensorGroup group);

} // namespace norlo
