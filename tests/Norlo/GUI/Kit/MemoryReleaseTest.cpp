#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/MemoryRelease.h"

using namespace norlo;
using MemoryRelease::Range;

TEST(MemoryReleaseTest, TheGLDriverFilesAreKnownByName) {
    struct Case {
        const char* path;
        bool driver;
    };
    for (const Case& c : {
             Case{"/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", true},
             Case{"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", true},
             Case{"/usr/lib/x86_64-linux-gnu/dri/iris_dri.so", true},
             Case{"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0.0.0", true},
             Case{"/usr/lib/x86_64-linux-gnu/libglapi.so.0.0.0", true},
             Case{"/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2", false},
             Case{"/usr/lib/x86_64-linux-gnu/libGLX.so.0.0.0", false}, // the dispatcher Qt links
             Case{"/home/someone/libLLVMish/notes.txt", false},
             Case{"", false},
         }) {
        EXPECT_EQ(MemoryRelease::isGLDriverFile(c.path), c.driver) << c.path;
    }
}

// Only the driver's mappings are touched; a read-only one of the file's own pages may be dropped, any
// other (writable, or holding private copies such as relocated tables) only advised out.
TEST(MemoryReleaseTest, DriverRangesAreReadFromTheMaps) {
    const std::string smaps =
        "55d0c0000000-55d0c0001000 r--p 00000000 08:01 12 /opt/norlo/norlo\n"
        "Rss:                   4 kB\n"
        "Anonymous:             0 kB\n"
        "7f0000000000-7f0000400000 r-xp 00100000 08:01 34 "
        "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n"
        "Rss:                2048 kB\n"
        "AnonHugePages:         0 kB\n"
        "Anonymous:             0 kB\n"
        "7f0000400000-7f0000410000 r--p 00500000 08:01 34 "
        "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n"
        "Anonymous:            64 kB\n"
        "7f0000410000-7f0000411000 rw-p 00510000 08:01 34 "
        "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n"
        "Anonymous:             0 kB\n"
        "7f0000420000-7f0000421000 rw-p 00000000 00:00 0 \n"
        "Anonymous:             4 kB\n"
        "7f0000500000-7f0000580000 r--p 00000000 08:01 56 "
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so\n"
        "Anonymous:             0 kB\n"
        "garbage /usr/lib/dri/broken_dri.so\n"
        "7f0000600000-7f0000500000 r--p 00000000 08:01 57 /usr/lib/dri/backwards_dri.so\n"
        "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0 [stack]";
    const auto ranges = MemoryRelease::driverRanges(smaps);
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[0], (Range{0x7f0000000000, 0x400000, true}));
    EXPECT_EQ(ranges[1], (Range{0x7f0000400000, 0x10000, false})); // relocated pages of its own
    EXPECT_EQ(ranges[2], (Range{0x7f0000410000, 0x1000, false}));  // writable
    EXPECT_EQ(ranges[3], (Range{0x7f0000500000, 0x80000, true}));
    EXPECT_TRUE(MemoryRelease::driverRanges("").empty());
}

// The libraries the driver brought with it (its compiler's own) are released with it: the shared libraries
// mapped while its display started, and its own files by name; nothing else, not even a library mapped
// since (one something else loads may be half loaded when a release reads the mappings).
TEST(MemoryReleaseTest, LibrariesTheDriverBroughtGoWithIt) {
    const std::string before = "55d0c0000000-55d0c0001000 r--p 00000000 08:01 12 /opt/norlo/norlo\n"
                               "7e0000000000-7e0000001000 r--p 00000000 08:01 20 "
                               "/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2\n"
                               "7e0000100000-7e0000101000 rw-p 00000000 00:00 0 [heap]\n";
    const std::string after = before + "7e0000200000-7e0000201000 r--p 00000000 08:01 34 "
                                       "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n"
                                       "7e0000300000-7e0000301000 r--p 00000000 08:01 35 "
                                       "/usr/lib/x86_64-linux-gnu/libz3.so.4\n"
                                       "7e0000400000-7e0000401000 r--p 00000000 08:01 36 "
                                       "/usr/lib/x86_64-linux-gnu/libxml2.so.2.9.14\n"
                                       "7e0000500000-7e0000501000 r--p 00000000 08:01 37 "
                                       "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf\n";
    EXPECT_EQ(MemoryRelease::mappedFiles(before),
              (MemoryRelease::FileSet{"/opt/norlo/norlo", "/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2"}));
    const MemoryRelease::FileSet brought =
        MemoryRelease::librariesMapped(MemoryRelease::mappedFiles(before), MemoryRelease::mappedFiles(after));
    EXPECT_EQ(brought, (MemoryRelease::FileSet{"/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1",
                                               "/usr/lib/x86_64-linux-gnu/libz3.so.4",
                                               "/usr/lib/x86_64-linux-gnu/libxml2.so.2.9.14"}));
    struct Case {
        const char* path;
        bool released;
    };
    for (const Case& c : {
             Case{"/usr/lib/x86_64-linux-gnu/libz3.so.4", true},
             Case{"/usr/lib/x86_64-linux-gnu/libxml2.so.2.9.14", true},
             Case{"/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2", false},
             Case{"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", true},
             // Mapped after the driver's start: a plugin the toolkit loaded later.
             Case{"/usr/lib/x86_64-linux-gnu/qt6/plugins/imageformats/libqsvg.so", false},
             Case{"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf", false},
         }) {
        const std::string smaps = std::string("7f0000000000-7f0000001000 r--p 00000000 08:01 40 ") + c.path +
                                  "\nAnonymous:             0 kB\n";
        EXPECT_EQ(MemoryRelease::driverRanges(smaps, &brought).size(), c.released ? 1u : 0u) << c.path;
    }
    // Before the driver ever started, only its own files count.
    const std::string z3 =
        "7f0000000000-7f0000001000 r--p 00000000 08:01 40 /usr/lib/x86_64-linux-gnu/libz3.so.4\n";
    EXPECT_TRUE(MemoryRelease::driverRanges(z3).empty());
}

// Releasing is advice to the allocator and the kernel: what the process holds stays intact.
TEST(MemoryReleaseTest, ReleasingKeepsWhatIsInUse) {
    std::string kept(1 << 20, 'k');
    {
        std::string freed(8 << 20, 'f');
        EXPECT_EQ(freed.back(), 'f');
    }
    MemoryRelease::releaseNow(MemoryRelease::Scope::glDriver);
    EXPECT_EQ(kept.find_first_not_of('k'), std::string::npos);
    std::string again(8 << 20, 'a');
    EXPECT_EQ(again.back(), 'a');
}

namespace {

// A loaded copy of the relocated table and its checks.
class RelocatedTable {
public:
    explicit RelocatedTable(const char* path) : library_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~RelocatedTable() {
        if (library_ != nullptr) {
            ::dlclose(library_);
        }
    }
    RelocatedTable(const RelocatedTable&) = delete;
    RelocatedTable& operator=(const RelocatedTable&) = delete;

    bool loaded() const { return library_ != nullptr; }
    // Every pointer the loader wrote still in place.
    bool whole() const {
        using Count = std::size_t (*)();
        const auto intact = reinterpret_cast<Count>(::dlsym(library_, "norloRelocatedEntriesIntact"));
        const auto entries = reinterpret_cast<Count>(::dlsym(library_, "norloRelocatedEntries"));
        return intact != nullptr && entries != nullptr && intact() == entries();
    }

private:
    void* library_;
};

} // namespace

// A library the driver's start mapped is released with the driver, and stays whole: its relocated
// pointers are only advised out, never dropped.
TEST(MemoryReleaseTest, TheDriversLibrariesAreReleasedWhole) {
    std::unique_ptr<RelocatedTable> table;
    {
        const MemoryRelease::DriverStart started;
        table = std::make_unique<RelocatedTable>(NORLO_DRIVER_RELOCATED_TABLE);
    }
    ASSERT_TRUE(table->loaded()) << ::dlerror();
    const std::string path = std::filesystem::canonical(NORLO_DRIVER_RELOCATED_TABLE).string();
    EXPECT_TRUE(MemoryRelease::librariesBroughtByDriver().contains(path)) << path;
    MemoryRelease::releaseNow(MemoryRelease::Scope::glDriver);
    EXPECT_TRUE(table->whole());
}

// What a release advises, read from this process's own mappings, leaves out a library that something
// else loaded after the driver's start.
TEST(MemoryReleaseTest, ALibraryLoadedAfterTheDriversStartIsNotReleased) {
    { const MemoryRelease::DriverStart started; } // as after a first start of the driver
    const RelocatedTable table(NORLO_RELOCATED_TABLE);
    ASSERT_TRUE(table.loaded()) << ::dlerror();
    std::ifstream file("/proc/self/smaps");
    const std::string smaps{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const MemoryRelease::FileSet library{std::filesystem::canonical(NORLO_RELOCATED_TABLE).string()};
    const auto libraryRanges = MemoryRelease::driverRanges(smaps, &library);
    ASSERT_FALSE(libraryRanges.empty()) << *library.begin() << " is not in the mappings";
    const MemoryRelease::FileSet brought = MemoryRelease::librariesBroughtByDriver();
    for (const Range& released : MemoryRelease::driverRanges(smaps, &brought)) {
        EXPECT_EQ(std::find(libraryRanges.begin(), libraryRanges.end(), released), libraryRanges.end())
            << "the library's pages at " << std::hex << released.start << " would be released";
    }
}

// A library that another part of the process loads while releases run (one of the toolkit's plugins,
// say) comes out whole: no release may advise away the pointers its loader writes.
TEST(MemoryReleaseTest, ALibraryLoadedBesideReleasesKeepsItsPointers) {
    { const MemoryRelease::DriverStart started; } // as after a first start of the driver
    constexpr int releasesToSee = 100;
    std::atomic<int> releases{0};
    std::atomic<bool> done{false};
    std::thread releasing([&] {
        while (!done.load()) {
            MemoryRelease::releaseNow(MemoryRelease::Scope::glDriver);
            releases.fetch_add(1);
        }
    });
    int loads = 0;
    int broken = 0;
    while (releases.load() < releasesToSee) {
        const RelocatedTable table(NORLO_RELOCATED_TABLE);
        if (!table.loaded()) {
            break;
        }
        broken += table.whole() ? 0 : 1;
        ++loads;
    }
    done = true;
    releasing.join();
    EXPECT_GT(loads, 0) << ::dlerror();
    EXPECT_EQ(broken, 0) << "of " << loads << " loads";
}
