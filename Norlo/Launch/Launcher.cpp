#include "Norlo/Launch/Launcher.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include <dlfcn.h>

#include "Norlo/Launch/ActivationAddress.h"
#include "Norlo/Launch/CLIMode.h"
#include "Norlo/Launch/MallocArenas.h"
#include "Norlo/Launch/RootInstall.h"
#include "Norlo/Launch/RunningExecutable.h"
#include "NorloCore/PrintableText.h"
#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteWire.h"
#include "NorloCore/Url.h"
#include "NorloSMC/HelperMode.h"
#include "NorloSMC/HelperServer.h"

namespace norlo {

std::string Launcher::appLibraryPath(const std::string& executable) {
    auto slash = executable.rfind('/');
    return (slash == std::string::npos ? std::string(".") : executable.substr(0, slash)) + "/" +
           appLibraryName;
}

bool Launcher::isNorloURL(const std::string& arg) {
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

std::optional<std::string> Launcher::urlError(const std::string& url) {
    // It travels to a running copy as one line, "url <text>": a longer one could not be carried whole.
    if (url.size() > maxURLBytes) {
        return "norlo: the URL is too long (" + std::to_string(url.size()) + " bytes; at most " +
               std::to_string(maxURLBytes) + ")";
    }
    auto parsed = Url::parse(url);
    if (!parsed) {
        return "norlo: not a URL Norlo understands: " + printableText(url);
    }
    try {
        RemoteCommand::parse(*parsed);
    } catch (const RemoteUsageError& e) {
        return "norlo: " + e.message();
    } catch (const std::exception& e) {
        return std::string("norlo: ") + e.what();
    }
    return std::nullopt;
}

std::optional<int> Launcher::handOverURL(const std::string& url, const std::string& activationPath,
                                         std::string& out, std::string& err) {
    if (auto error = urlError(url)) {
        err += *error + "\n";
        // The running copy shows its panel and applies nothing, as for any link it cannot carry out; one
        // too long to be carried whole only asks it to come forward.
        if (!activationPath.empty()) {
            ActivationAddress::send(activationPath, url.size() > maxURLBytes ? "activate" : "url " + url);
        }
        return CLIMode::usage;
    }
    if (activationPath.empty()) {
        return std::nullopt;
    }
    auto exchange = ActivationAddress::request(activationPath, "url " + url);
    if (!exchange.delivered) {
        return std::nullopt;
    }
    if (!exchange.answer) {
        err += "norlo: Norlo did not answer in time; the command may still be carried out\n";
        return CLIMode::refused;
    }
    auto reply = RemoteWire::decodeReply(*exchange.answer);
    if (!reply) {
        err += "norlo: the running Norlo's answer could not be read; the command may have been carried out\n";
        return CLIMode::refused;
    }
    return CLIMode::answer(*reply, false, out, err);
}

int Launcher::main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    const std::string self = runningExecutable().value_or(args.empty() ? std::string("norlo") : args[0]);

    // 1. The helper roles come first, wherever their flags stand.
    HelperMode mode = HelperMode::parse(args);
    if (auto* invalid = std::get_if<HelperMode::Invalid>(&mode.kind)) {
        std::fprintf(stderr, "norlo-helper: %s\n", invalid->message.c_str());
        return 2;
    }
    if (auto* helper = std::get_if<HelperMode::Helper>(&mode.kind)) {
        return HelperServer::runDaemon(helper->ownerUID, self);
    }
    if (std::holds_alternative<HelperMode::Install>(mode.kind)) {
        return RootInstall::run(RootInstall::Action::install, args);
    }
    if (std::holds_alternative<HelperMode::Remove>(mode.kind)) {
        return RootInstall::run(RootInstall::Action::remove, args);
    }
    if (std::holds_alternative<HelperMode::HandBack>(mode.kind)) {
        return HelperServer::runHandBack();
    }

    // 2. A norlo:// URL goes to the running copy, else it is performed once the application has started.
    std::optional<std::string> pendingURL;
    if (args.size() > 1 && isNorloURL(args[1])) {
        std::string out, err;
        auto status = handOverURL(args[1], ActivationAddress::defaultPath(), out, err);
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        if (status) {
            return *status;
        }
        pendingURL = args[1];
    } else if (CLIMode::run(args)) {
        return 0;
    }

    // 3. Everything else is the application (or one of its exporters).
    MallocArenas::limitForTheApplication();
    const std::string library = appLibraryPath(self);
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "norlo: cannot load the application library %s: %s\n", library.c_str(),
                     why ? why : "unknown error");
        return 1;
    }
    auto entry = reinterpret_cast<AppEntry>(::dlsym(handle, appEntryName));
    if (!entry) {
        std::fprintf(stderr, "norlo: %s has no entry %s\n", library.c_str(), appEntryName);
        return 1;
    }
    // The library stays loaded until the process ends: its objects live as long as the application.
    return entry(argc, argv, pendingURL ? pendingURL->c_str() : nullptr);
}

} // namespace norlo
