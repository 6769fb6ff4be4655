/*
 * Reads the sysfs root from the environment at each call, dropping trailing slashes so absolute
 * paths can be appended.
 */
#include "NorloSMC/SysfsRoot.h"

#include <cstdlib>

namespace norlo {

std::string SysfsRoot::current() {
    const char* root = std::getenv(variable);
    std::string text = root ? root : "";
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

std::string SysfsRoot::under(const std::string& absolute) {
    return current() + absolute;
}

} // namespace norlo
