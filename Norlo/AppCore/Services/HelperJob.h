#pragma once
// Runs one helper action (install, removal or a status read) on a thread of its own and hands the outcome
// back to the main thread, so the interface keeps drawing through the password prompt and the wait for
// the new daemon. An outcome that arrives after its owner has gone is dropped, never delivered.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Norlo/AppCore/Services/HelperInstaller.h"

namespace norlo {

class ThreadWake;

class HelperJob {
public:
    enum class Kind { install, remove, status };

    struct Outcome {
        Kind kind = Kind::status;
        // Absent on success (always absent for a status read).
        std::optional<HelperInstaller::Failure> failure;
        // The failure's readable description, worked out on the job's thread (it may ask systemd).
        std::string failureText;
        // The helper's status read after the action (a status read, a successful install).
        std::optional<HelperStatus> status;
    };

    // Asks the user for the administrator password on the main thread when polkit is missing; calls
    // `answer` with the password, or with none when cancelled. Must not block.
    using PasswordPrompt = std::function<void(std::function<void(std::optional<std::string>)> answer)>;

    // What runs on the job's thread: by default the installer's own action of the kind.
    using Work = std::function<Outcome(Kind, const HelperInstaller::Environment&)>;
    static Outcome installerWork(Kind kind, const HelperInstaller::Environment& env);

    // Starts the action with the installer's environment. Main thread. `done` runs once on the main thread
    // unless the job is dropped first; it must not delete the job (drop it later). The environment's waiting,
    // status announcement and password question are adapted to the job's thread.
    HelperJob(Kind kind, HelperInstaller::Environment env, std::function<void(const Outcome&)> done,
              PasswordPrompt prompt = {}, Work work = &HelperJob::installerWork);
    // Drops the job: `done` is never called, a pending password question is answered "cancelled", and
    // the action itself finishes on its own thread.
    ~HelperJob();

    HelperJob(const HelperJob&) = delete;
    HelperJob& operator=(const HelperJob&) = delete;

    bool isFinished() const;

private:
    struct Shared;
    void wake();

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<ThreadWake> wake_;
    std::function<void(const Outcome&)> done_;
    PasswordPrompt prompt_;
    bool delivered_ = false;
};

} // namespace norlo
