#include "Norlo/GUI/Kit/MemoryRelease.h"

#include "Norlo/GUI/Kit/PooledJob.h"
#include "Norlo/GUI/Kit/Sanitizers.h"

#include <atomic>
#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include <malloc.h>
#include <sys/mman.h>

#include <QCoreApplication>
#include <QTimer>

namespace norlo::MemoryRelease {

namespace {

// Under a sanitizer its own allocator serves every allocation and glibc's heap is never set up: trimming
// it from a pooled thread would set it up for that thread alone, which glibc then fails on at the thread's
// exit. There is nothing of glibc's to hand back then.
constexpr bool trimsGlibcHeap = NORLO_ANY_SANITIZER == 0;

// Keeps the driver's loading and unloading out of a release's read and advice (see holdMappings), and
// guards what the driver's starts mapped.
std::mutex mappingsMutex;
FileSet broughtByDriver;

std::atomic<std::size_t> asked{0};

std::string readProcFile(const char* path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A mapping's header, "start-end perms offset dev inode   path"; the lines between headers are its fields.
struct Header {
    std::uintptr_t start = 0;
    std::uintptr_t stop = 0;
    const char* rangeEnd = nullptr; // after the range; null when the range does not read
    std::string_view path;          // empty for an anonymous mapping
};

std::optional<Header> readHeader(std::string_view line) {
    Header h;
    const char* last = line.data() + line.size();
    const auto head = std::from_chars(line.data(), last, h.start, 16);
    if (head.ec != std::errc() || head.ptr == last || *head.ptr != '-') {
        return std::nullopt; // a field line
    }
    const auto tail = std::from_chars(head.ptr + 1, last, h.stop, 16);
    if (tail.ec == std::errc() && h.stop > h.start) {
        h.rangeEnd = tail.ptr;
    }
    const auto pathAt = line.find('/');
    if (pathAt != std::string_view::npos) {
        h.path = line.substr(pathAt);
    }
    return h;
}

bool isSharedLibrary(std::string_view path) {
    return path.find(".so") != std::string_view::npos;
}

} // namespace

bool isGLDriverFile(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (path.find("/dri/") != std::string_view::npos) {
        return true; // Mesa's drivers: swrast_dri.so and its kin
    }
    for (std::string_view prefix : {"libLLVM", "libgallium", "libGLX_mesa", "libEGL_mesa", "libglapi"}) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

FileSet mappedFiles(std::string_view maps) {
    FileSet files;
    while (!maps.empty()) {
        const auto end = maps.find('\n');
        const std::string_view line = maps.substr(0, end);
        maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
        const auto header = readHeader(line);
        if (header && header->rangeEnd != nullptr && !header->path.empty()) {
            files.emplace(header->path);
        }
    }
    return files;
}

FileSet librariesMapped(const FileSet& before, const FileSet& after) {
    FileSet mapped;
    for (const std::string& path : after) {
        if (isSharedLibrary(path) && !before.contains(path)) {
            mapped.insert(path);
        }
    }
    return mapped;
}

std::vector<Range> driverRanges(std::string_view smaps, const FileSet* brought) {
    // A mapping's header, "start-end perms offset dev inode   path", then lines "Field:   value kB".
    std::vector<Range> ranges;
    bool inDriver = false;
    while (!smaps.empty()) {
        const auto end = smaps.find('\n');
        const std::string_view line = smaps.substr(0, end);
        smaps = end == std::string_view::npos ? std::string_view() : smaps.substr(end + 1);
        if (const auto header = readHeader(line)) {
            // The field lines that follow belong to this mapping.
            const std::string_view path = header->path;
            const bool brings = brought != nullptr && brought->find(path) != brought->end();
            inDriver = header->rangeEnd != nullptr && !path.empty() && (isGLDriverFile(path) || brings);
            if (inDriver) {
                // The permissions follow the range after one space: "rw-p".
                const auto permsAt = static_cast<std::size_t>(header->rangeEnd - line.data()) + 1;
                const bool writable = line.size() > permsAt + 1 && line[permsAt + 1] == 'w';
                ranges.push_back(
                    {header->start, static_cast<std::size_t>(header->stop - header->start), !writable});
            }
            continue;
        }
        if (inDriver && line.starts_with("Anonymous:")) {
            const std::string_view value = line.substr(std::string_view("Anonymous:").size());
            const auto digit = value.find_first_not_of(' ');
            if (digit == std::string_view::npos || value[digit] != '0') {
                ranges.back().fileOnly = false; // a private copy of a page would be lost
            }
        }
    }
    return ranges;
}

void releaseNow(Scope scope) {
    if constexpr (trimsGlibcHeap) {
        ::malloc_trim(0);
    }
    if (scope != Scope::glDriver) {
        return;
    }
    const std::lock_guard held(mappingsMutex);
    const std::string smaps = readProcFile("/proc/self/smaps");
    for (const Range& range : driverRanges(smaps, &broughtByDriver)) {
        // A read-only mapping of the file's own pages loses nothing when they are dropped, even pages
        // the X server or another program maps too; elsewhere the kernel reclaims what no other process
        // maps and keeps what was written.
        void* address = reinterpret_cast<void*>( // NOLINT(performance-no-int-to-ptr): from the kernel's map
            range.start);
        ::madvise(address, range.length, range.fileOnly ? MADV_DONTNEED : MADV_PAGEOUT);
    }
}

std::unique_lock<std::mutex> holdMappings() {
    return std::unique_lock(mappingsMutex);
}

DriverStart::DriverStart() : held_(mappingsMutex), before_(mappedFiles(readProcFile("/proc/self/maps"))) {}

DriverStart::~DriverStart() {
    broughtByDriver.merge(librariesMapped(before_, mappedFiles(readProcFile("/proc/self/maps"))));
}

FileSet librariesBroughtByDriver() {
    const std::lock_guard held(mappingsMutex);
    return broughtByDriver;
}

void releaseSoon(Scope scope) {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    asked.fetch_add(1, std::memory_order_relaxed);
    // On a pooled thread: the kernel's part (unmapping pages, flushing their translations) takes tens of
    // milliseconds after the GPU layer, which the interface thread would show as a stalled frame.
    QTimer::singleShot(settleMilliseconds, QCoreApplication::instance(),
                       [scope] { startPooled([scope] { releaseNow(scope); }); });
}

std::size_t releasesAsked() {
    return asked.load(std::memory_order_relaxed);
}

} // namespace norlo::MemoryRelease
