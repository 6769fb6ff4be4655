#pragma once
// The privileged helper's status and its install and removal, run off the main thread so that the window
// keeps drawing while a password prompt is open or the new helper is awaited. One action at a time: while
// one runs, `busy()` holds and further requests are ignored, so a second click can never start a second
// privileged action.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Norlo/AppCore/Services/HelperInstaller.h"
#include "NorloSMC/ControlAvailability.h"

class QWidget;

namespace norlo {

class SerialQueue;
class ThreadWake;

class HelperActions : public QObject {
    Q_OBJECT
public:
    // What the actions do; every function runs on the worker thread.
    struct Backend {
        std::function<HelperStatus()> status;
        // Absent on success. The password is the fallback prompt's answer, when one was asked.
        std::function<std::optional<HelperInstaller::Failure>(const std::optional<std::string>& password)>
            install;
        std::function<std::optional<HelperInstaller::Failure>(const std::optional<std::string>& password)>
            remove;
        std::function<std::string(const HelperInstaller::Failure&)> describe;
        // Whether the fallback (sudo) route needs a password asked on the main thread first.
        std::function<bool()> needsPassword;
        // Main thread, after a successful install: tells the model to look again.
        std::function<void()> installed;

        // The installer of this system with its scripts, polkit and the helper's socket.
        static Backend system();
    };

    explicit HelperActions(Backend backend, QObject* parent = nullptr);
    ~HelperActions() override;

    // The process's runner, shared by every view that offers the actions; made on first use.
    static HelperActions& shared();

    HelperStatus status() const { return status_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool busy() const { return busy_; }
    // Whether the status has been read at least once.
    bool hasStatus() const { return hasStatus_; }

    // Reads the status again (queued behind a running action).
    void refreshStatus();
    // Each clears the failure text, runs, then reads the status again. Ignored while busy. A password
    // prompt, when the system needs one, is shown over `window`.
    void install(QWidget* window = nullptr);
    void remove(QWidget* window = nullptr);

signals:
    void changed();

private:
    enum class Kind { install, remove };
    struct Outcome {
        std::optional<Kind> kind;
        HelperStatus status = HelperStatus::notInstalled;
        bool succeeded = false;
        std::optional<std::string> failure; // none when it worked or was cancelled
    };

    void start(Kind kind, QWidget* window);
    void run(Kind kind, std::optional<std::string> password);
    void deliver();

    Backend backend_;
    HelperStatus status_ = HelperStatus::notInstalled;
    std::optional<std::string> failure_;
    bool busy_ = false;
    bool hasStatus_ = false;

    std::mutex mailboxLock_;
    std::vector<Outcome> mailbox_;
    std::unique_ptr<ThreadWake> wake_;
    // Declared last: destroyed first, so the worker has finished before the mailbox goes.
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace norlo
