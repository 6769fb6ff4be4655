#include "Norlo/GUI/Main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include "Norlo/AppCore/Platform/DesktopEntry.h"
#include "Norlo/AppCore/Platform/DisplayCheck.h"
#include "Norlo/AppCore/Platform/ElevatedSession.h"
#include "Norlo/AppCore/Platform/SingleInstance.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "Norlo/GUI/AppDelegate.h"
#include "Norlo/GUI/Catalogue/ArtworkJobs.h"
#include "Norlo/GUI/Kit/AccessibleFaces.h"
#include "Norlo/Launch/CLIMode.h"
#include "NorloSMC/UserFolders.h"

namespace norlo {

namespace {

constexpr int pooledThreads = 2;
constexpr int pooledThreadExpiryMs = 10000;

// Artwork jobs draw into images only: they run on the offscreen platform, display or not, unless a
// platform is asked for explicitly.
int runExport(int argc, char** argv, const std::string& which, const std::string& directory) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    AccessibleFaces::install();
    return ArtworkJobs::run(which, directory);
}

} // namespace

int Main::runApplication(int argc, char** argv, std::optional<std::string> pendingURL) {
    // Root trace.
    ElevatedSession::announceIfElevated(ElevatedSession::Stage::process);

    // Export switches: presence decides, the value is the output folder.
    for (const char* name : ArtworkJobs::switches) {
        if (const char* value = std::getenv(name)) {
            return runExport(argc, argv, name, value);
        }
    }

    // Settings, the launcher entry and the history go under the user's home: never under "/" or the
    // working folder.
    if (UserDefaults::configHome().empty() || DesktopEntry::standardPath().empty()) {
        std::fprintf(stderr, "%s; not starting\n", UserFolders::noHomeMessage);
        return 1;
    }

    // One application per user. When the lock cannot be taken safely, this copy does not start: running
    // unlocked could let two copies drive the fans.
    auto lockPath = SingleInstance::lockPath();
    if (!lockPath) {
        std::fputs(
            "norlo: no private runtime directory for the single-instance lock (XDG_RUNTIME_DIR names a "
            "folder that is missing or not private, or /tmp/norlo-<uid> is not a private folder of "
            "this user); not starting\n",
            stderr);
        return 1;
    }
    auto claim = SingleInstance::claim(*lockPath, [&](int) {
        return AppDelegate::sendToRunningCopy(pendingURL ? "url " + *pendingURL : std::string("activate"));
    });
    if (claim.outcome == SingleInstance::Claim::Outcome::handedOff) {
        return 0;
    }
    if (claim.outcome == SingleInstance::Claim::Outcome::refused) {
        std::fprintf(stderr, "norlo: %s; not starting\n", claim.reason.c_str());
        return 1;
    }

    // The application, which needs a display.
    if (auto problem = DisplayCheck::problem([](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        })) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Norlo");
    QApplication::setDesktopFileName("norlo");
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any widget is made: assistive technology's press and toggle act on the application's own
    // buttons as clicks do, and the readings and handles painted inside a widget are elements of their own.
    AccessibleFaces::install();
    // Qt scales and converts large images on its global thread pool (the icon at start-up), and the
    // window draws its pictures there: keep that pool small. A thread lives on for ten seconds, so the
    // pictures redrawn every second or two with a window open do not start a thread each time (which
    // cost more than the drawing), while after start-up nothing idles for long.
    QThreadPool::globalInstance()->setMaxThreadCount(pooledThreads);
    QThreadPool::globalInstance()->setExpiryTimeout(pooledThreadExpiryMs);
    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, [&delegate, pendingURL] {
        delegate.didFinishLaunching();
        if (pendingURL) {
            // Started for a URL: its answer goes where a command line's would.
            std::string out, err;
            CLIMode::answer(delegate.openURL(*pendingURL), false, out, err);
            std::fputs(out.c_str(), stdout);
            std::fputs(err.c_str(), stderr);
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}

} // namespace norlo
