// The settings file is input from outside (a hand edit is taken in while Norlo runs): the typed store's
// load and the settings' reading of every key must take any bytes, and what Norlo then writes must always
// read back whole.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Platform/PlatformShell.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"

namespace {

std::string folder() {
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "norlo-settings-fuzz-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return dir;
}

norlo::SettingsPlatform platform(norlo::HeadlessShell& shell, norlo::AppEvents& events) {
    norlo::SettingsPlatform p;
    p.shell = &shell;
    p.events = &events;
    p.environment = [](const char*) { return std::optional<std::string>(); };
    p.usesUSMeasurementSystem = [] { return false; };
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = folder() + "/defaults.json";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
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
