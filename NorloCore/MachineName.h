#pragma once
// The short machine name shown in the sidebar and on the welcome screen.

#include <optional>
#include <string>

namespace norlo {

struct MachineName {
    // From the processor brand ("machdep.cpu.brand_string") and model ("hw.model"); "This Mac" without both.
    static std::string shortName(const std::optional<std::string>& brand, const std::optional<std::string>& model);
};

} // namespace norlo
