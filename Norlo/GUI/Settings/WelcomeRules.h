#pragma once
// What the welcome screen says and shows, as plain rules: the machine's label, which discovered sensors
// have rows and which are lit, and the fan-control texts and buttons for an availability.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "NorloSMC/ControlAvailability.h"

namespace norlo {

struct WelcomeRules {
    // Rows of the "Working already" block.
    static constexpr std::size_t maxRows = 4;
    // Rows rise this far into view as they light, over this long.
    static constexpr double riseDistance = 6;
    static constexpr double riseSeconds = 0.26;

    struct Control {
        std::string heading;
        std::string sentence;
        // The administrator note, only while fan control is not available.
        std::optional<std::string> note;
        // "Get started" when available; otherwise the install button's title ("Waiting for the system…"
        // while an install runs).
        std::string primaryTitle;
        // The primary button installs the helper (else it ends the welcome).
        bool primaryInstalls = false;
        bool primaryEnabled = true;
        bool showsNotNow = false;
    };

    static Control control(ControlAvailability availability, bool busy);

    // A failure that ends with the command to type as root (on its own line) is shown as its sentence
    // and, apart, that command, to select or copy whole; any other failure is its text alone.
    struct FailureParts {
        std::string text;
        std::optional<std::string> command;
        bool operator==(const FailureParts&) const = default;
    };
    static FailureParts failureParts(const std::string& failure, const std::string& rootCommand);

    static std::size_t rowCount(std::size_t sensors) { return sensors < maxRows ? sensors : maxRows; }
    static bool isLit(std::size_t row, int found) { return found > 0 && row < std::size_t(found); }

    // "Simulated machine" on simulated fans (no system value is read); otherwise the short name made
    // from the CPU brand and the model the system reports.
    static std::string machineLabel(bool simulated,
                                    const std::function<std::optional<std::string>()>& cpuBrand,
                                    const std::function<std::optional<std::string>()>& model);
};

} // namespace norlo
