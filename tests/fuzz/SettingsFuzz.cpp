// The settings file is input from outside (a hand edit is taken in while Norlo runs): the typed store's
// load and the settings' reading of every key must take any bytes, and what Norlo then writes must always
// read back whole. The same bytes are also tried nested deep (up to 20,000 levels) and, now and then,
// padded beyond the size limit: whatever the file, memory holds nothing deeper than the store's limit and
// nothing larger than the file allowed, and what Norlo writes stays within a bound of it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Platform/PlatformShell.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

// The run's own folder for the settings file, removed when the run ends.
std::string folder() {
    static const norlo::test::TempDir dir;
    if (dir.path().empty()) {
        std::perror("SettingsFuzz: no folder for the settings file");
        std::abort();
    }
    return dir.path();
}

norlo::SettingsPlatform platform(norlo::HeadlessShell& shell, norlo::AppEvents& events) {
    norlo::SettingsPlatform p;
    p.shell = &shell;
    p.events = &events;
    p.environment = [](const char*) { return std::optional<std::string>(); };
    p.usesUSMeasurementSystem = [] { return false; };
    return p;
}

// The nesting depth of a value, counted without recursion (a deep value must not crash the check).
int depthOf(const nlohmann::json& root) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [value, depth] = stack.back();
        stack.pop_back();
        if (!value->is_structured()) {
            continue;
        }
        deepest = std::max(deepest, depth + 1);
        for (const auto& element : *value) {
            stack.emplace_back(&element, depth + 1);
        }
    }
    return deepest;
}

// Loads the file as Norlo does, and checks what memory and the written file hold against the limits.
void loadWithinBounds(const std::string& path, std::size_t fileSize) {
    norlo::UserDefaults defaults(path, std::chrono::hours(1));
    std::size_t held = 0;
    for (const auto& key : defaults.keys()) {
        auto value = defaults.value(key);
        // The top-level object is one level; its members may use the rest.
        if (!value || depthOf(*value) > norlo::UserDefaults::maxDepth - 1) {
            std::abort();
        }
        held += key.size() + value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
    }
    // A number may print longer than it was written ("1e15"), and a byte that is not UTF-8 as three.
    if (held > std::min(fileSize, norlo::UserDefaults::maxFileBytes) * 8 + 64) {
        std::abort();
    }
    defaults.setBool("fuzz.touched", true);
    if (!defaults.flush()) {
        std::abort();
    }
    std::error_code ec;
    // Pretty-printing indents each level: a bound per level of the limit, never of the file's depth.
    const auto written = std::filesystem::file_size(path, ec);
    if (ec || written > (held + 64) * std::size_t(2 * norlo::UserDefaults::maxDepth + 2)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = folder() + "/defaults.json";
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The input nested deep inside a member, and now and then padded beyond the size limit.
    {
        const std::size_t depth = size > 0 ? std::size_t(data[0]) * 80 : 0;
        std::string deep =
            R"({"kept": 1, "deep": )" + std::string(depth, '[') + bytes + std::string(depth, ']');
        if (size > 1 && data[1] == 0xFF) {
            deep += std::string(norlo::UserDefaults::maxFileBytes, ' ');
        }
        deep += "}";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << deep;
        loadWithinBounds(path, deep.size());
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    norlo::HeadlessShell shell;
    norlo::AppEvents events;
    {
        norlo::UserDefaults defaults(path, std::chrono::hours(1));
        norlo::AppSettings settings(defaults, platform(shell, events));
        // The same bytes again as an outside edit of an open store.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        settings.takeOutsideChanges();
        settings.setSafetyCutoff(settings.safetyCutoff()); // a save of the whole set
        if (!defaults.flush()) {
            std::abort();
        }
    }
    // What Norlo wrote reads back whole.
    {
        norlo::UserDefaults defaults(path, std::chrono::hours(1));
        if (defaults.keptAsidePath()) {
            std::abort();
        }
        norlo::AppSettings settings(defaults, platform(shell, events));
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
        std::filesystem::remove(entry.path(), ec);
    }
    return 0;
}
