#include "Norlo/GUI/Kit/MemoryRelease.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

#include <malloc.h>
#include <sys/mman.h>

#include <QCoreApplication>
#include <QTimer>

namespace norlo::MemoryRelease {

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

std::vector<Range> driverRanges(std::string_view maps) {
    // A line: "start-end perms offset dev inode   path".
    std::vector<Range> ranges;
    while (!maps.empty()) {
        const auto end = maps.find('\n');
        std::string_view line = maps.substr(0, end);
        maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
        const auto pathAt = line.find('/');
        if (pathAt == std::string_view::npos || !isGLDriverFile(line.substr(pathAt))) {
            continue;
        }
        std::uintptr_t start = 0;
        std::uintptr_t stop = 0;
        const char* last = line.data() + line.size();
        const auto head = std::from_chars(line.data(), last, start, 16);
        if (head.ec != std::errc() || head.ptr == last || *head.ptr != '-') {
            continue;
        }
        if (std::from_chars(head.ptr + 1, last, stop, 16).ec != std::errc() || stop <= start) {
            continue;
        }
        ranges.push_back({start, static_cast<std::size_t>(stop - start)});
    }
    return ranges;
}

void releaseNow(Scope scope) {
    ::malloc_trim(0);
    if (scope != Scope::glDriver) {
        return;
    }
    std::ifstream file("/proc/self/maps");
    const std::string maps((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const Range& range : driverRanges(maps)) {
        // Advice only: the kernel reclaims the pages no other process maps, and keeps what is written.
        ::madvise(reinterpret_cast<void*>(range.start), range.length, MADV_PAGEOUT);
    }
}

void releaseSoon(Scope scope) {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    QTimer::singleShot(settleMilliseconds, QCoreApplication::instance(), [scope] { releaseNow(scope); });
}

} // namespace norlo::MemoryRelease
