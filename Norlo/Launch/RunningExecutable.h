#pragma once
// The path of the executable this process runs.

#include <optional>
#include <string>

namespace norlo {

// From /proc/self/exe; absent when the system does not say.
std::optional<std::string> runningExecutable();

} // namespace norlo
