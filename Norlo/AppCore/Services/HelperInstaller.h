#pragma once
// Installing, updating and removing the helper daemon from the application: the scripts run as root
// through polkit (pkexec), else through sudo with a password the application asks for itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "NorloSMC/ControlAvailability.h"
#include "NorloSMC/HelperLayout.h"

namespace norlo {

class HelperInstaller {
public:
    struct Failure {
        struct Failed {
            std::string text;
            bool operator==(const Failed&) const = default;
        };
        struct Silent {
            std::optional<std::string> logTail;
            bool operator==(const Silent&) const = default;
        };
        struct Cancelled {
            bool operator==(const Cancelled&) const = default;
        };
        struct NoExecutable {
            bool operator==(const NoExecutable&) const = default;
        };
        std::variant<Failed, Silent, Cancelled, NoExecutable> kind;
        bool operator==(const Failure&) const = default;

        // The readable description; for a silent helper it asks systemd for its reason each time.
        std::string description(const HelperLayout& layout = HelperLayout::standard()) const;
    };

    // What the installer reads of and does to the system; tests replace any of it.
    struct Environment {
        HelperLayout layout = HelperLayout::standard();
        std::optional<std::string> executablePath;
        unsigned effectiveUID = 0;
        unsigned realUID = 0;
        std::optional<std::string> sudoUID;
        std::string pkexec = "/usr/bin/pkexec";
        std::string sudo = "/usr/bin/sudo";
        // The fallback's own password dialog; absent when the user cancels.
        std::function<std::optional<std::string>()> askPassword;
        // The helper's current status (the query of the daemon).
        std::function<HelperStatus()> status;
        // Announces "norloHelperInstalled".
        std::function<void()> helperInstalled;
        // Waiting for the new daemon: monotonic seconds, and a pause that keeps the event loop turning.
        std::function<double()> uptime;
        std::function<void(double seconds)> pause;

        static Environment current();
        // The same, for an installer that installs `executable` (a program that drives the installer on
        // behalf of the application).
        static Environment forExecutable(std::optional<std::string> executable);
    };

    static constexpr double waitTimeout = 20;
    static constexpr double waitStep = 0.2;
    static constexpr int logTailLines = 6;
    // pkexec's own exit statuses: the dialog was dismissed, or authorisation was refused.
    static constexpr int pkexecDismissed = 126;
    static constexpr int pkexecRefused = 127;

    // Installs or reinstalls; absent on success.
    static std::optional<Failure> install(const Environment& env);
    // Runs a script as root; absent on success. Its exit status is checked. With neither pkexec nor sudo
    // it fails at once, naming the command to run as root instead (the install's).
    static std::optional<Failure> runAsRoot(const std::string& script, const Environment& env);
    // Removes the helper as root; absent on success.
    static std::optional<Failure> remove(const Environment& env);

    enum class Task { install, remove };
    // The terminal command that does the task when typed as root (no sudo): the installer names the
    // user the helper obeys.
    static std::string asRootCommand(Task task, const Environment& env);

    static std::string explanation(HelperStatus status);
    static std::string actionTitle(HelperStatus status);
    static std::string terminalCommand(const std::optional<std::string>& executablePath);
    static std::string removeCommand(const std::optional<std::string>& executablePath);

    // How a task runs as root: the script a root process runs itself, the program pkexec runs, and the
    // command line sudo's shell runs. Outside the package the last two run the script; in the package they
    // run the package's executable with the helper flags, which Norlo's own polkit action names.
    struct Elevation {
        std::string script;
        std::vector<std::string> program;
        std::string shellCommand;
    };
    static Elevation elevation(Task task, uint32_t ownerUID, const std::string& sourceBinary,
                               const Environment& env);

private:
    static bool waitForHelper(const Environment& env);
    static std::optional<Failure> elevate(const Elevation& how, const Environment& env,
                                          const std::string& asRoot);
};

} // namespace norlo
