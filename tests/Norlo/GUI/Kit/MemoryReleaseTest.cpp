#include <cstdlib>
#include <string>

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

// The libraries the driver brought with it (its compiler's own) are released with it: a shared library
// that was not mapped before the driver first loaded counts, one that was does not, nor does a data file
// mapped since; the driver's own files count by name either way.
TEST(MemoryReleaseTest, LibrariesTheDriverBroughtGoWithIt) {
    const std::string before = "55d0c0000000-55d0c0001000 r--p 00000000 08:01 12 /opt/norlo/norlo\n"
                               "7e0000000000-7e0000001000 r--p 00000000 08:01 20 "
                               "/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2\n"
                               "7e0000100000-7e0000101000 rw-p 00000000 00:00 0 [heap]\n"
                               "7e0000200000-7e0000201000 r--p 00000000 08:01 34 "
                               "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n";
    const MemoryRelease::FileSet files = MemoryRelease::mappedFiles(before);
    EXPECT_EQ(files,
              (MemoryRelease::FileSet{"/opt/norlo/norlo", "/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2",
                                      "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1"}));
    struct Case {
        const char* path;
        bool released;
    };
    for (const Case& c : {
             Case{"/usr/lib/x86_64-linux-gnu/libz3.so.4", true},
             Case{"/usr/lib/x86_64-linux-gnu/libxml2.so.2.9.14", true},
             Case{"/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2", false},
             Case{"/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", true},
             Case{"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf", false},
         }) {
        const std::string smaps = std::string("7f0000000000-7f0000001000 r--p 00000000 08:01 40 ") + c.path +
                                  "\nAnonymous:             0 kB\n";
        EXPECT_EQ(MemoryRelease::driverRanges(smaps, &files).size(), c.released ? 1u : 0u) << c.path;
    }
    // Without a record of what was there before, only the driver's own files count.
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
