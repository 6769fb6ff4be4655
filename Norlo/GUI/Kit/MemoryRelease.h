#pragma once
// Hands memory the process no longer uses back to the system once something large has gone: a screen
// switched away from, or the GPU airflow layer switched off. The allocator keeps pages that were freed
// (each thread that drew pictures keeps an arena of its own), so without this the memory of the largest
// screen ever shown stays with the process for its life. With `glDriver`, the GL driver's pages leave the
// process too (the software renderer's compiler alone is some 50 MB of them), and so do those of the
// libraries the driver brought in with it (the compiler's own: a solver, an XML reader, …): read-only
// ones that are the file's own are dropped, the rest advised out; should the layer come back, the kernel
// maps them again from its file cache.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norlo::MemoryRelease {

enum class Scope { freedMemory, glDriver };

// Time for deleted widgets, fading pictures and pooled drawing to let go before the release.
inline constexpr int settleMilliseconds = 2000;

struct Range {
    std::uintptr_t start = 0;
    std::size_t length = 0;
    // Read-only and holding no private copy of a page: its pages are the file's own and can be dropped
    // from the process outright; the next use reads them again from the file cache.
    bool fileOnly = false;
    bool operator==(const Range&) const = default;
};

using FileSet = std::set<std::string, std::less<>>;

// Whether a mapped file is part of the GL driver (loaded for the GPU layer alone).
bool isGLDriverFile(std::string_view path);
// The files mapped in the text of /proc/self/maps (or smaps).
FileSet mappedFiles(std::string_view maps);
// The shared libraries in `after` that are not in `before`: those a start of the driver mapped.
FileSet librariesMapped(const FileSet& before, const FileSet& after);
// The mappings of the GL driver's files in the text of /proc/self/smaps, and those of the libraries in
// `brought` (what the driver's starts mapped with it).
std::vector<Range> driverRanges(std::string_view smaps, const FileSet* brought = nullptr);

// Held while the GL driver's libraries are unloaded (its display terminated). The driver's release reads
// the process's mappings and advises them under it: advice read before the driver came or went could fall
// on pages written since (relocated pointers, a thread's stack) and drop them to the file's bytes. A layer
// coming back during a release waits for it (tens of milliseconds).
[[nodiscard]] std::unique_lock<std::mutex> holdMappings();

// Held while the driver's display starts, which loads the driver: the mappings are held as above, and the
// libraries mapped meanwhile are noted as the driver's, to be released with it. No other library is ever
// released: one that something else loads (a plugin of the toolkit's) may be half loaded while a release
// reads the mappings, its pages about to be rewritten by its loader.
class DriverStart {
public:
    DriverStart();
    ~DriverStart();
    DriverStart(const DriverStart&) = delete;
    DriverStart& operator=(const DriverStart&) = delete;

private:
    std::unique_lock<std::mutex> held_;
    FileSet before_;
};

// The libraries the driver's starts have mapped so far.
FileSet librariesBroughtByDriver();

// Releases now: the allocator's walk of its free lists, and the kernel's unmapping (some 60 ms of CPU after
// the GPU layer, mostly in the kernel).
void releaseNow(Scope scope);
// Releases on a pooled thread once things have settled; without an application object, nothing.
void releaseSoon(Scope scope);
// How many releases have been asked for so far (releaseSoon with an application object): what lets go of
// something large asks for one.
std::size_t releasesAsked();

} // namespace norlo::MemoryRelease
