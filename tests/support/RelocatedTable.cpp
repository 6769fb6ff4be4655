// A library whose loading writes many pointers (one relocation per entry of a read-only table), loaded
// and unloaded by tests that check that nothing else in the process undoes what the loader wrote.

#include <array>
#include <cstddef>

namespace {

int anchor = 0;

// 512 kB of pointers, each written by the loader: the file holds zeros there.
constexpr std::size_t entries = std::size_t{1} << 16;

constexpr std::array<int*, entries> pointingAtAnchor() {
    std::array<int*, entries> table{};
    for (int*& entry : table) {
        entry = &anchor;
    }
    return table;
}

constexpr std::array<int*, entries> table = pointingAtAnchor();

} // namespace

// How many of the table's entries point where the loader put them. Read through a volatile pointer:
// the compiler knows what the table was initialised with, the check is of what memory holds now.
extern "C" __attribute__((visibility("default"))) std::size_t norloRelocatedEntriesIntact() {
    int* const* volatile held = table.data();
    std::size_t intact = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        intact += held[i] == &anchor ? 1 : 0;
    }
    return intact;
}

extern "C" __attribute__((visibility("default"))) std::size_t norloRelocatedEntries() {
    return entries;
}
