#include "Norlo/GUI/Main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QTimer>

#include "Norlo/AppCore/Platform/ElevatedSession.h"
#include "Norlo/AppCore/Platform/SingleInstance.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/AppDelegate.h"
#include "Norlo/GUI/Identity/IconExport.h"

namespace norlo {

namespace {

// Export jobs need a GUI application; without a display they draw offscreen.
int runExport(int argc, char** argv, const std::string& which, const std::string& directory) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (which == "NORLO_EXPORT_ICON") {
        IconExport::exportTo(directory, AppSettings::shared().effectiveAppIcon());
        return 0;
    }
    std::fprintf(stderr, "norlo: %s is not available in this build\n", which.c_str());
    return 1;
}

} // namespace

int Main::runApplication(int argc, char** argv, std::optional<std::string> pendingURL) {
    // Root trace.
    ElevatedSession::announceIfElevated(ElevatedSession::Stage::process);

    // Export switches: presence decides, the value is the output folder.
    for (const char* name :
         {"NORLO_EXPORT_ICON", "NORLO_EXPORT_DMG_BACKGROUND", "NORLO_EXPORT_LOCKUP", "NORLO_SNAPSHOT"}) {
        if (const char* value = std::getenv(name)) {
            return runExport(argc, argv, name, value);
        }
    }

    // One application per user.
    if (auto lockPath = SingleInstance::lockPath()) {
        bool claimed = SingleInstance::claim(*lockPath, [&](int) {
            return AppDelegate::sendToRunningCopy(pendingURL ? "url " + *pendingURL
                                                             : std::string("activate"));
        });
        if (!claimed) {
            return 0;
        }
    } else {
        std::fputs(
            "norlo: no private runtime directory (XDG_RUNTIME_DIR, or /tmp/norlo-<uid> with mode 0700); "
            "running without the single-instance lock\n",
            stderr);
    }

    // The application.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Norlo");
    QApplication::setDesktopFileName("norlo");
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, [&delegate, pendingURL] {
        delegate.didFinishLaunching();
        if (pendingURL) {
            delegate.openURLs({QString::fromStdString(*pendingURL)});
        }
    });
    return QApplication::exec();
}

} // namespace norlo
