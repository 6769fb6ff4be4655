/*
 * Gathers facts about the machine under a root directory, sorts them into one of four states and
 * picks the sentence for that state. probe() collects the facts, state() ranks them, and note()
 * relies on that ranking to know which facts are present.
 */
#include "NorloSMC/SmcMachine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NorloCore/Localization.h"

namespace norlo {

namespace {

// A short firmware file (DMI, the device tree), never waited on: opened non-blocking, read only when regular.
std::string contents(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st {};
    char buffer[256];
    // The type is checked on the open descriptor, so the file tested is the one read. A single
    // read takes at most 256 bytes, and any failure ends as an empty string.
    ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, buffer, sizeof buffer) : -1;
    ::close(fd);
    std::string text = n > 0 ? std::string(buffer, size_t(n)) : std::string();
    // Device-tree strings end in NUL; sysfs lines in a line feed.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

// A missing file reads as empty text and matches neither test. The vendor must match whole, the
// model only by its beginning, where the trailing space demands the full word "Apple".
SmcMachine::Facts SmcMachine::probe(const std::string& root) {
    Facts facts;
    facts.intelMac = contents(rootedPath(root, dmiVendorPath)) == appleVendor;
    facts.appleSilicon = contents(rootedPath(root, deviceTreeModelPath)).starts_with("Apple ");
    facts.device = SysfsSmcDevice::find(root);
    return facts;
}

SmcMachine::State SmcMachine::state(const Facts& facts) {
    // A driver found outranks the Mac flags: one with fans means served even when neither firmware
    // file names Apple.
    if (facts.device)
        return facts.device->hasFans() ? State::served : State::driverWithoutFans;
    return facts.isMac() ? State::macWithoutDriver : State::noSmc;
}

std::string SmcMachine::simulatedNote() {
    return Lkey(
        "These readings are simulated: this machine has no applesmc or macsmc_hwmon driver, and Norlo "
        "drives real fans only on Intel and Apple-silicon Macs that have one.");
}

std::optional<std::string> SmcMachine::note(const Facts& facts) {
    switch (state(facts)) {
    case State::served:
        return std::nullopt;
    case State::noSmc:
        return simulatedNote();
    case State::macWithoutDriver:
        if (facts.appleSilicon)
            return std::string(Lkey(
                "This Mac\xE2\x80\x99s SMC driver is not loaded, so Norlo shows no fans and no readings: "
                "load macsmc_hwmon (sudo modprobe macsmc_hwmon), which needs a kernel from late 2025 "
                "or later."));
        // The literal is split before 2020 because a hex escape takes in every hex digit after it,
        // so \x93 would otherwise swallow the year.
        return std::string(Lkey(
            "This Mac\xE2\x80\x99s SMC driver is not loaded, so Norlo shows no fans and no readings: load "
            "applesmc (sudo modprobe applesmc); a T2 Mac (2018\xE2\x80\x93"
            "2020) needs a kernel with the "
            "T2 patches."));
    case State::driverWithoutFans:
        // The device can be dereferenced here because state() returns driverWithoutFans only when
        // one is present.
        if (facts.device->isMacsmc())
            return std::string(Lkey(
                "macsmc_hwmon lists no fans on this Mac: it has none (a MacBook Air), or this kernel\xE2\x80"
                "\x99s device tree does not describe them yet. Its readings are real."));
        return std::string(
            Lkey("applesmc lists no fans here: this kernel lays its files out in a way Norlo does not know. "
                 "Please report the kernel version (uname -r)."));
    }
    return std::nullopt;
}

} // namespace norlo
