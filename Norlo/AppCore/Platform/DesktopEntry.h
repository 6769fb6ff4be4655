#pragma once
// The desktop entry that lists Norlo in application launchers and makes it the handler of norlo:// URLs.
// An installed Norlo (a package, or `cmake --install`) brings its own entry and icons; only a Norlo run
// from where it was built writes a per-user entry, marked as its own, and takes it back once an installed
// entry appears, so the user's folder never hides the installed one or outlives an uninstall.

#include <string>
#include <vector>

namespace norlo {

struct DesktopEntry {
    static constexpr const char* fileName = "norlo.desktop";
    // The line that marks an entry the application wrote itself.
    static constexpr const char* ownMarker = "X-Norlo-Written-By-Application=true";
    // Launcher search words.
    static constexpr const char* genericName = "Fan Control";
    static constexpr const char* keywords = "fan;fans;temperature;thermal;sensor;cooling;SMC;Mac;";

    // The per-user entry's text for an executable path, marker included.
    static std::string text(const std::string& executablePath);
    // "$XDG_DATA_HOME/applications/norlo.desktop" (default ~/.local/share); empty without a home.
    static std::string standardPath();
    // True for an entry this application wrote: one with the marker, or the unmarked text that earlier
    // builds wrote.
    static bool isOwn(const std::string& entryText);
    // Writes the entry when it is missing or names another executable; false when it could not be written.
    static bool ensure(const std::string& path, const std::string& executablePath);

    struct Outcome {
        // An installed entry exists (in a data folder, or an entry not written by the application at the
        // per-user path itself).
        bool installedFound = false;
        // The application's own entry is in place (written or already current): its icons belong beside it.
        bool ownInPlace = false;
        // An installed entry exists elsewhere and the per-user folder holds no entry but the application's
        // own: that entry is taken away (when there was one), and its icons are to go too.
        bool ownTakenBack = false;
        // Writing or removing failed.
        bool failed = false;
    };
    // Brings the per-user entry at perUserPath in line with what is installed in dataDirs (each searched
    // for "applications/norlo.desktop"), and the folder's handler cache with it (refreshCache).
    static Outcome reconcile(const std::string& perUserPath, const std::vector<std::string>& dataDirs,
                             const std::string& executablePath, const std::string& cacheTool = cacheProgram);

    // Launchers and `gio open`/`xdg-open` find the norlo:// handler through a folder's mimeinfo.cache, which
    // nothing rebuilds for a per-user folder: a package's trigger does it for /usr/share/applications only.
    static constexpr const char* cacheProgram = "/usr/bin/update-desktop-database";
    static constexpr const char* schemeType = "x-scheme-handler/norlo";
    // True when the cache of the entry's folder names the entry as the handler of norlo:// links.
    static bool cacheNamesEntry(const std::string& entryPath);
    // Rebuilds the cache of the entry's folder when it disagrees with the entry being there or not; false
    // when it still disagrees (the program is missing or failed: links then need a launcher that reads
    // the entries themselves).
    static bool refreshCache(const std::string& entryPath, const std::string& cacheTool = cacheProgram);
};

} // namespace norlo
