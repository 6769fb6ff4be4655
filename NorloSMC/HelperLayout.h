#pragma once
// Where the helper daemon is installed and the programs its scripts run. The product uses the defaults;
// tests put every path under a temporary root and substitute a stand-in systemctl.

#include <string>

namespace norlo {

struct HelperLayout {
    static constexpr const char* label = "app.norlo.helper";
    static constexpr const char* unitName = "app.norlo.helper.service";

    std::string helperDir = "/usr/local/libexec/norlo";
    std::string helperPath = "/usr/local/libexec/norlo/app.norlo.helper";
    std::string unitPath = "/etc/systemd/system/app.norlo.helper.service";
    std::string socketPath = "/var/run/norlo-helper.sock";
    std::string logPath = "/var/log/norlo-helper.log";
    std::string systemctl = "/usr/bin/systemctl";

    // The product's paths.
    static HelperLayout standard() { return {}; }
    // Every path of the standard layout below root (which must be absolute); systemctl as given.
    static HelperLayout under(const std::string& root, const std::string& systemctl);
};

} // namespace norlo
