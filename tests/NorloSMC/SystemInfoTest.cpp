#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "NorloCore/ChassisSelection.h"
#include "NorloSMC/SystemInfo.h"

using namespace norlo;

namespace {

// A private folder of stand-in system files, removed afterwards.
class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "norlo-sysinfo-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        paths = {(dir / "cpuinfo").string(), (dir / "product_name").string(), (dir / "model").string()};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::filesystem::path dir;
    SystemInfoPaths paths;
};

TEST_F(SystemInfoTest, ModelFromDmiElseDeviceTree) {
    using namespace std::string_literals;
    struct Case {
        std::optional<std::string> dmi, deviceTree;
        std::optional<std::string> model;
    } cases[] = {
        {"MacBookPro15,1\n", "Apple MacBook Pro\0"s, "MacBookPro15,1"},
        {std::nullopt, "Apple MacBook Pro (13-inch, M1, 2020)\0"s, "Apple MacBook Pro (13-inch, M1, 2020)"},
        {" \n", "Apple Mac mini (M1, 2020)\0\0"s,
         "Apple Mac mini (M1, 2020)"}, // a blank DMI name counts as none
        {"", "j274 \t\0"s, "j274"},
        {"Mac14,2\0junk after\n"s, std::nullopt, "Mac14,2"}, // up to the first NUL
        {"Mac\xFF"
         "14,2\n",
         std::nullopt,
         "Mac\xEF\xBF\xBD"
         "14,2"}, // invalid UTF-8 replaced
        {"Caf\xC3\xA9 Board\n", std::nullopt, "Caf\xC3\xA9 Board"},
        {"\0\0"s, "\n"s, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(paths.dmiProductName);
        std::filesystem::remove(paths.deviceTreeModel);
        if (c.dmi) {
            write(paths.dmiProductName, *c.dmi);
        }
        if (c.deviceTree) {
            write(paths.deviceTreeModel, *c.deviceTree);
        }
        EXPECT_EQ(SystemInfo::model(paths), c.model) << c.dmi.value_or("(none)");
    }
    // A path that cannot be read as a file (a folder) gives none rather than an error.
    std::filesystem::remove(paths.dmiProductName);
    std::filesystem::create_directory(paths.dmiProductName);
    std::filesystem::remove(paths.deviceTreeModel);
    EXPECT_EQ(SystemInfo::model(paths), std::nullopt);
}

TEST_F(SystemInfoTest, PhysicalCoresAndBrand) {
    const std::string twoCoresFourThreads =
        "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i5-8259U CPU @ 2.30GHz\n"
        "physical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i5-8259U CPU @ 2.30GHz\n"
        "physical id\t: 0\ncore id\t\t: 1\n\n"
        "processor\t: 2\nmodel name\t: other\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 3\nmodel name\t: other\nphysical id\t: 0\ncore id\t\t: 1\n";
    write(paths.cpuinfo, twoCoresFourThreads);
    EXPECT_EQ(SystemInfo::physicalCPUCount(paths), 2);
    EXPECT_EQ(SystemInfo::cpuBrand(paths), "Intel(R) Core(TM) i5-8259U CPU @ 2.30GHz");

    // Two sockets whose cores share core ids are still two cores.
    write(paths.cpuinfo,
          "processor : 0\nphysical id : 0\ncore id : 0\n\nprocessor : 1\nphysical id : 1\ncore id : 0\n");
    EXPECT_EQ(SystemInfo::physicalCPUCount(paths), 2);
    EXPECT_EQ(SystemInfo::cpuBrand(paths), std::nullopt);

    // arm64 names neither ids nor a model: the online count, and no brand.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    write(paths.cpuinfo, "processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x61\n\n"
                         "processor\t: 1\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x61\n");
    EXPECT_EQ(SystemInfo::physicalCPUCount(paths), online > 0 ? int(online) : 1);
    EXPECT_EQ(SystemInfo::cpuBrand(paths), std::nullopt);

    // An empty first model name gives none.
    write(paths.cpuinfo, "model name\t:\nmodel name\t: later\n");
    EXPECT_EQ(SystemInfo::cpuBrand(paths), std::nullopt);

    std::filesystem::remove(paths.cpuinfo);
    EXPECT_GE(SystemInfo::physicalCPUCount(paths), 1);
    EXPECT_EQ(SystemInfo::cpuBrand(paths), std::nullopt);
}

TEST_F(SystemInfoTest, HardwareIdentifierReadsTheMachine) {
    // Whatever this machine says, the chassis selection sees the same text.
    EXPECT_EQ(ChassisSelection::hardwareIdentifier(), SystemInfo::model());
    if (auto id = ChassisSelection::hardwareIdentifier()) {
        EXPECT_FALSE(id->empty());
        EXPECT_NE(id->back(), '\n');
    }
}

} // namespace
