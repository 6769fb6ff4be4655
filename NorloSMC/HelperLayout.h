#pragma once
// Where the helper daemon is installed and the programs its scripts run. The product uses the defaults;
// tests put every path under a temporary root and substitute a stand-in systemctl.

#include <optional>
#include <string>

namespace norlo {

struct HelperLayout {
    static constexpr const char* label = "app.norlo.helper";
    static constexpr const char* unitName = "app.norlo.helper.service";
    // The variable through which the Debian package's unit learns the user its helper obeys.
    static constexpr const char* ownerVariable = "NORLO_OWNER_UID";

    std::string helperDir = "/usr/local/libexec/norlo";
    std::string helperPath = "/usr/local/libexec/norlo/app.norlo.helper";
    std::string unitPath = "/etc/systemd/system/app.norlo.helper.service";
    std::string socketPath = "/var/run/norlo-helper.sock";
    std::string logPath = "/var/log/norlo-helper.log";
    std::string systemctl = "/usr/bin/systemctl";
    // Empty: the helper is copied in and its unit written (a build, or a prefix of its own). Set: the
    // Debian package ships the helper and its unit, and setting the helper up writes only this drop-in,
    // which names the owner; the package's unit does not start without it.
    std::string ownerDropIn;

    bool packaged() const { return !ownerDropIn.empty(); }

    // The product's paths outside the package.
    static HelperLayout standard() { return {}; }
    // The Debian package's paths: the helper beside the executable in /usr/libexec/norlo.
    static HelperLayout package();
    // Every path of the standard layout below root (which must be absolute); systemctl as given.
    static HelperLayout under(const std::string& root, const std::string& systemctl);
    // The same for the package's layout.
    static HelperLayout packageUnder(const std::string& root, const std::string& systemctl);
    // The package's layout when the executable is the package's own (it runs from the package's folder,
    // whose unit is installed; both below root), else the standard one below root.
    static HelperLayout forExecutable(const std::optional<std::string>& executablePath,
                                      const std::string& root = "",
                                      const std::string& systemctl = "/usr/bin/systemctl");
};

} // namespace norlo
