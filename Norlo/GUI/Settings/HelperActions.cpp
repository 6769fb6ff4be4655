#include "Norlo/GUI/Settings/HelperActions.h"

#include <chrono>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>
#include <QInputDialog>
#include <QWidget>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Platform/SerialQueue.h"
#include "Norlo/AppCore/Platform/ThreadWake.h"
#include "NorloCore/Localization.h"

namespace norlo {

HelperActions::Backend HelperActions::Backend::system() {
    // Made on the main thread; the worker only reads its copy.
    HelperInstaller::Environment base = HelperInstaller::Environment::current();
    // The worker waits for the new helper by sleeping; the main thread's loop keeps turning on its own.
    base.pause = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    // Announced from the main thread once the result arrives.
    base.helperInstalled = nullptr;
    auto withPassword = [base](const std::optional<std::string>& password) {
        HelperInstaller::Environment env = base;
        env.askPassword = [password] { return password; };
        return env;
    };
    Backend backend;
    backend.status = [base] { return base.status ? base.status() : HelperStatus::notInstalled; };
    backend.install = [withPassword](const std::optional<std::string>& password) {
        return HelperInstaller::install(withPassword(password));
    };
    backend.remove = [withPassword](const std::optional<std::string>& password) {
        return HelperInstaller::remove(withPassword(password));
    };
    backend.describe = [layout = base.layout](const HelperInstaller::Failure& failure) {
        return failure.description(layout);
    };
    backend.needsPassword = [base] {
        // Without polkit the password goes to sudo; without sudo either, no password can help and the
        // installer says what to run as root instead.
        return base.effectiveUID != 0 && ::access(base.pkexec.c_str(), X_OK) != 0 &&
               ::access(base.sudo.c_str(), X_OK) == 0;
    };
    backend.installed = [] { AppEvents::shared().post(AppEvents::helperInstalledName); };
    return backend;
}

HelperActions::HelperActions(Backend backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    wake_ = std::make_unique<ThreadWake>([this] { deliver(); });
    queue_ = std::make_unique<SerialQueue>("app.norlo.helper-actions", "norlo-helper-ui");
}

HelperActions::~HelperActions() {
    // Lets a running action finish before the mailbox and the wake go.
    queue_.reset();
}

HelperActions& HelperActions::shared() {
    // Lives as long as the application object, which deletes it (after its worker is done).
    static QPointer<HelperActions> instance;
    if (!instance) {
        instance = new HelperActions(Backend::system(), QCoreApplication::instance());
    }
    return *instance;
}

void HelperActions::refreshStatus() {
    queue_->post([this] {
        Outcome outcome;
        outcome.status = backend_.status ? backend_.status() : HelperStatus::notInstalled;
        std::lock_guard guard(mailboxLock_);
        mailbox_.push_back(outcome);
        wake_->notify();
    });
}

void HelperActions::install(QWidget* window) {
    start(Kind::install, window);
}

void HelperActions::remove(QWidget* window) {
    start(Kind::remove, window);
}

void HelperActions::start(Kind kind, QWidget* window) {
    if (busy_) {
        return;
    }
    busy_ = true;
    failure_.reset();
    emit changed();
    if (!backend_.needsPassword || !backend_.needsPassword()) {
        run(kind, std::nullopt);
        return;
    }
    // No polkit agent: ask for the password here, without a nested event loop.
    auto* dialog = new QInputDialog(window);
    dialog->setWindowTitle("Norlo");
    dialog->setLabelText(QString::fromStdString(kind == Kind::install
                                                    ? L("Norlo needs your password to install its helper.")
                                                    : L("Norlo needs your password to remove its helper.")));
    dialog->setTextEchoMode(QLineEdit::Password);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    connect(dialog, &QInputDialog::finished, this, [this, kind, dialog](int result) {
        if (result == QDialog::Accepted) {
            run(kind, dialog->textValue().toStdString());
            return;
        }
        // Cancelled: nothing to say; the status is read again all the same.
        busy_ = false;
        emit changed();
        refreshStatus();
    });
    dialog->open();
}

void HelperActions::run(Kind kind, std::optional<std::string> password) {
    queue_->post([this, kind, password = std::move(password)] {
        Outcome outcome;
        outcome.kind = kind;
        std::optional<HelperInstaller::Failure> failure;
        try {
            failure = kind == Kind::install ? backend_.install(password) : backend_.remove(password);
        } catch (const std::exception& e) {
            failure = HelperInstaller::Failure{HelperInstaller::Failure::Failed{e.what()}};
        }
        outcome.succeeded = !failure.has_value();
        if (failure && !std::holds_alternative<HelperInstaller::Failure::Cancelled>(failure->kind)) {
            outcome.failure = backend_.describe ? backend_.describe(*failure) : std::string();
        }
        outcome.status = backend_.status ? backend_.status() : HelperStatus::notInstalled;
        std::lock_guard guard(mailboxLock_);
        mailbox_.push_back(std::move(outcome));
        wake_->notify();
    });
}

void HelperActions::deliver() {
    std::vector<Outcome> arrived;
    {
        std::lock_guard guard(mailboxLock_);
        arrived.swap(mailbox_);
    }
    for (auto& outcome : arrived) {
        status_ = outcome.status;
        hasStatus_ = true;
        // A helper that answers as this build now (installed from a terminal meanwhile) makes an earlier
        // failure moot: it would stand in red under "Installed, answering".
        if (!outcome.kind && status_ == HelperStatus::current) {
            failure_.reset();
        }
        if (outcome.kind) {
            busy_ = false;
            failure_ = outcome.failure;
            if (*outcome.kind == Kind::install && outcome.succeeded && backend_.installed) {
                backend_.installed();
            }
        }
    }
    if (!arrived.empty()) {
        emit changed();
    }
}

} // namespace norlo
