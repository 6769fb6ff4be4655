#pragma once
// What this machine offers Norlo: whether it is a Mac, and which of the kernel's SMC drivers serves it. From
// that, the one sentence the user must read when Norlo cannot drive real fans here: the readings are
// simulated because the machine has no SMC driver at all, or a Mac's driver is missing or lists no fans,
// with what to do about it.

#include <optional>
#include <string>

#include "NorloSMC/SysfsSmcDevice.h"

namespace norlo {

struct SmcMachine {
    static constexpr const char* dmiVendorPath = "/sys/class/dmi/id/sys_vendor";
    static constexpr const char* appleVendor = "Apple Inc.";
    static constexpr const char* deviceTreeModelPath = "/proc/device-tree/model";

    enum class State {
        served,            // an SMC driver with fans
        noSmc,             // no SMC driver and no Mac: the simulation stands in
        macWithoutDriver,  // a Mac, but no SMC driver is loaded
        driverWithoutFans, // an SMC driver that lists no fans
    };

    struct Facts {
        bool intelMac = false;                // DMI names Apple as the maker
        bool appleSilicon = false;            // the device tree names an Apple machine
        std::optional<SysfsSmcDevice> device; // the SMC driver found
        bool isMac() const { return intelMac || appleSilicon; }
    };

    // The machine under root (SysfsRoot::current() on a machine, a fake tree in tests).
    static Facts probe(const std::string& root);
    static State state(const Facts& facts);
    // The sentence for the band, the command line's status and the log (marked with Lkey; look it up with
    // L); absent for a served machine.
    static std::optional<std::string> note(const Facts& facts);
    // The sentence of a machine with no SMC driver, whose readings the simulation makes up.
    static std::string simulatedNote();
};

} // namespace norlo
