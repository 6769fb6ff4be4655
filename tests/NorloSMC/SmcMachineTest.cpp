// What Norlo makes of a machine: a served SMC, none on a PC (the simulation stands in), or a Mac whose
// driver is missing or lists no fans, with the sentence that says what is wrong and what to do.
#include <gtest/gtest.h>

#include "NorloCore/Localization.h"
#include "NorloSMC/SmcMachine.h"
#include "support/FakeSysfs.h"
#include "support/TempDir.h"

using namespace norlo;
using test::FakeSysfs;

namespace {

// Runs one table of fake machines through the same steps: build a sysfs tree in a temporary
// folder, probe it once, then check the state and the note derived from those facts. The fan here,
// with a range of 1200 to 6200 RPM and turning at 2000, is shared by the cases that need one.
const std::vector<FakeSysfs::Fan> oneFan = {{1200, 6200, 2000, "Master  "}};

TEST(SmcMachineTest, EveryMachineGetsItsStateAndSentence) {
    struct Case {
        const char* what;
        // Fills the empty root before the probe; the PC case leaves it empty.
        std::function<void(const std::string& root)> build;
        SmcMachine::State state;
        const char* noteSays; // empty: no note
    } cases[] = {
        {"a PC", [](const std::string&) {}, SmcMachine::State::noSmc, "no applesmc or macsmc_hwmon driver"},
        {"an Intel Mac without applesmc", [](const std::string& root) { FakeSysfs::appleVendor(root); },
         SmcMachine::State::macWithoutDriver, "modprobe applesmc"},
        {"an Apple-silicon Mac without macsmc_hwmon",
         [](const std::string& root) {
             FakeSysfs::deviceTreeModel(root, "Apple MacBook Pro (14-inch, M1, 2021)");
         },
         SmcMachine::State::macWithoutDriver, "modprobe macsmc_hwmon"},
        {"a board whose device tree is no Apple's",
         [](const std::string& root) { FakeSysfs::deviceTreeModel(root, "Raspberry Pi 4 Model B"); },
         SmcMachine::State::noSmc, "no applesmc or macsmc_hwmon driver"},
        {"a MacBook Air: macsmc_hwmon without fans",
         [](const std::string& root) {
             FakeSysfs::deviceTreeModel(root, "Apple MacBook Air (13-inch, M2, 2022)");
             // The empty fan list with one sensor at 40000 millidegrees gives a driver that is
             // present but has no fan to control.
             FakeSysfs::make(FakeSysfs::Layout::macsmcHwmon, root, {}, {{"NAND Flash Temperature", "40000"}});
         },
         SmcMachine::State::driverWithoutFans, "MacBook Air"},
        {"applesmc whose fans this build cannot find",
         [](const std::string& root) {
             FakeSysfs::appleVendor(root);
             auto tree = FakeSysfs::make(FakeSysfs::Layout::applesmcPlatform, root, oneFan, {});
             // Without its speed file the only fan no longer counts, though the driver's folder
             // remains, so the state is not macWithoutDriver.
             std::filesystem::remove(tree.path("fan1_input"));
         },
         SmcMachine::State::driverWithoutFans, "uname -r"},
        {"every layout with a fan is served",
         [](const std::string& root) { FakeSysfs::make(FakeSysfs::Layout::applesmcHwmon, root, oneFan, {}); },
         SmcMachine::State::served, ""},
    };
    for (const auto& c : cases) {
        // A new root for each case keeps one machine's files out of the next probe.
        test::TempDir root;
        c.build(root.path());
        const auto facts = SmcMachine::probe(root.path());
        EXPECT_EQ(SmcMachine::state(facts), c.state) << c.what;
        const auto note = SmcMachine::note(facts);
        // An empty text needs its own branch, because find("") matches every string and would
        // prove nothing.
        if (std::string(c.noteSays).empty()) {
            EXPECT_FALSE(note) << c.what;
        } else {
            // Stops the whole test, later cases included, since the next lines dereference the
            // note.
            ASSERT_TRUE(note) << c.what;
            EXPECT_NE(note->find(c.noteSays), std::string::npos) << c.what << ": " << *note;
            // The finished note is itself the lookup key, so rewording a sentence without its
            // German entry fails here.
            EXPECT_NE(Localization::lookup("de", *note), nullptr) << c.what; // said in German as well
        }
    }
}

} // namespace
