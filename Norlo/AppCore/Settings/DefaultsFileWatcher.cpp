#include "Norlo/AppCore/Settings/DefaultsFileWatcher.h"

#include <QFileInfo>

#include "Norlo/AppCore/Platform/SerialQueue.h"
#include "Norlo/AppCore/Platform/ThreadWake.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/AtomicFile.h"

namespace norlo {

DefaultsFileWatcher::DefaultsFileWatcher(AppSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), file_(QString::fromStdString(settings.defaults().path())),
      folder_(QFileInfo(file_).absolutePath()),
      readWake_(std::make_unique<ThreadWake>([this] { takeRead(); })),
      reader_(std::make_unique<SerialQueue>("app.norlo.settings-read", "norlo-settings-r")) {
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &DefaultsFileWatcher::readNow);
    auto changed = [this] {
        retries_ = 0;
        rewatch();
        settle_.start(settleMs);
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    if (!settings.defaults().isInMemory()) {
        // The folder is made now (as the first write would) so that a file created by hand is seen too.
        std::string error;
        makeDirectories(folder_.toStdString(), error);
        rewatch();
    }
}

void DefaultsFileWatcher::rewatch() {
    // A file replaced by a rename drops out of the watch; add it again whenever it exists.
    if (!watcher_.directories().contains(folder_) && QFileInfo(folder_).isDir()) {
        watcher_.addPath(folder_);
    }
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) {
        watcher_.addPath(file_);
    }
}

DefaultsFileWatcher::~DefaultsFileWatcher() = default;

void DefaultsFileWatcher::readNow() {
    if (reading_) {
        again_ = true;
        return;
    }
    reading_ = true;
    UserDefaults& defaults = settings_.defaults();
    reader_->post([this, &defaults] {
        auto reload = std::make_shared<UserDefaults::Reload>(defaults.reloadOutsideChanges());
        const std::lock_guard lock(readMutex_);
        read_ = std::move(reload);
        readWake_->notify();
    });
}

void DefaultsFileWatcher::takeRead() {
    std::shared_ptr<UserDefaults::Reload> reload;
    {
        const std::lock_guard lock(readMutex_);
        reload.swap(read_);
    }
    if (reload) {
        took(settings_.applyOutsideChanges(*reload));
    }
}

void DefaultsFileWatcher::took(UserDefaults::Reload::Outcome outcome) {
    reading_ = false;
    if (again_) {
        again_ = false;
        settle_.start(settleMs);
        return;
    }
    // A file that stays unreadable is left until it changes again: no timer runs for it meanwhile.
    if (outcome != UserDefaults::Reload::Outcome::read && retries_ < maxRetries) {
        ++retries_;
        settle_.start(retryMs);
        return;
    }
    retries_ = 0;
}

} // namespace norlo
