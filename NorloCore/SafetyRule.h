#pragma once
// When the CPU is hot enough that every fan must go back to the system's own control.

namespace norlo {

struct SafetyRule {
    // °C at which fans revert while the user's safety cutoff is on.
    static constexpr double cutoffTemp = 95;
    // °C at which fans revert with the cutoff off: this backstop cannot be switched off.
    static constexpr double backstopTemp = 98;

    static double revertThreshold(bool cutoffEnabled) { return cutoffEnabled ? cutoffTemp : backstopTemp; }
    // True at or above the threshold; a temperature that is not a number never triggers it.
    static bool shouldRevert(double cpuTemp, bool cutoffEnabled) {
        return cpuTemp >= revertThreshold(cutoffEnabled);
    }
};

} // namespace norlo
