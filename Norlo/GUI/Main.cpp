#include "Norlo/GUI/Main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include "Norlo/AppCore/AppSettings.h"
#include "Norlo/AppCore/CLIMode.h"
#include "Norlo/AppCore/ElevatedSession.h"
#include "Norlo/AppCore/RootInstall.h"
#include "Norlo/AppCore/SingleInstance.h"
#include "Norlo/GUI/AppDelegate.h"
#include "Norlo/GUI/IconExport.h"
#include "NorloSMC/HelperMode.h"
#include "NorloSMC/HelperServer.h"

namespace norlo {

namespace {

bool isNorloURL(const std::string& arg) {
    auto colon = arg.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string scheme = arg.substr(0, colon);
    for (auto& c : scheme) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme == "norlo";
}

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

int Main::main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);

    // 1. The helper roles come first, wherever their flags stand.
    HelperMode mode = HelperMode::parse(args);
    if (auto* invalid = std::get_if<HelperMode::Invalid>(&mode.kind)) {
        std::fprintf(stderr, "norlo-helper: %s\n", invalid->message.c_str());
        return 2;
    }
    if (auto* helper = std::get_if<HelperMode::Helper>(&mode.kind)) {
        char self[4096];
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        return HelperServer::runDaemon(helper->ownerUID, n > 0 ? std::string(self, size_t(n)) : args[0]);
    }
    if (std::holds_alternative<HelperMode::Install>(mode.kind)) {
        return RootInstall::run(RootInstall::Action::install);
    }
    if (std::holds_alternative<HelperMode::Remove>(mode.kind)) {
        return RootInstall::run(RootInstall::Action::remove);
    }

    // 2. A norlo:// URL goes to the running copy, else it is performed once the application has started.
    std::optional<std::string> pendingURL;
    if (args.size() > 1 && isNorloURL(args[1])) {
        if (AppDelegate::sendToRunningCopy("url " + args[1])) {
            return 0;
        }
        pendingURL = args[1];
    } else if (CLIMode::run(args)) {
        return 0;
    }

    // 3. Root trace.
    ElevatedSession::announceIfElevated(ElevatedSession::Stage::process);

    // 4. Export switches: presence decides, the value is the output folder.
    for (const char* name :
         {"NORLO_EXPORT_ICON", "NORLO_EXPORT_DMG_BACKGROUND", "NORLO_EXPORT_LOCKUP", "NORLO_SNAPSHOT"}) {
        if (const char* value = std::getenv(name)) {
            return runExport(argc, argv, name, value);
        }
    }

    // 5. One application per user.
    bool claimed = SingleInstance::claim(SingleInstance::lockPath(), [&](int) {
        return AppDelegate::sendToRunningCopy(pendingURL ? "url " + *pendingURL : std::string("activate"));
    });
    if (!claimed) {
        return 0;
    }

    // 6. The application.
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
