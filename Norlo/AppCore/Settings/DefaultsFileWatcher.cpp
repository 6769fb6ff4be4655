#include "Norlo/AppCore/Settings/DefaultsFileWatcher.h"

#include <QFileInfo>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/AtomicFile.h"

namespace norlo {

DefaultsFileWatcher::DefaultsFileWatcher(AppSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), file_(QString::fromStdString(settings.defaults().path())),
      folder_(QFileInfo(file_).absolutePath()) {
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

void DefaultsFileWatcher::readNow() {
    auto outcome = settings_.takeOutsideChanges();
    // A file that stays unreadable is left until it changes again: no timer runs for it meanwhile.
    if (outcome != UserDefaults::Reload::Outcome::read && retries_ < maxRetries) {
        ++retries_;
        settle_.start(retryMs);
        return;
    }
    retries_ = 0;
}

} // namespace norlo
