#pragma once
// Watches the defaults file for changes made by someone else (a text editor, a script) while Norlo runs
// and has the settings take them in, so that the next write never undoes a hand edit.
//
// The folder is watched as well as the file: atomic saves (ours and most editors') replace the file, and a
// watch on the old file alone would end with it. Events are gathered for a moment before the file is read,
// as an editor may write in several steps. The file is read and parsed on a thread of its own; only the
// settings' taking in of what changed runs on the main thread.

#include <memory>
#include <mutex>

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include "Norlo/AppCore/Settings/UserDefaults.h"

namespace norlo {

class AppSettings;
class SerialQueue;
class ThreadWake;

class DefaultsFileWatcher : public QObject {
    Q_OBJECT
public:
    // How long to wait after the last change before reading, and before trying again when the file was
    // unreadable or being written by us.
    static constexpr int settleMs = 150;
    static constexpr int retryMs = 400;
    static constexpr int maxRetries = 5;

    explicit DefaultsFileWatcher(AppSettings& settings, QObject* parent = nullptr);
    // Waits for a read under way; its result is dropped.
    ~DefaultsFileWatcher() override;

private:
    void rewatch();
    void readNow();
    // On the main thread, woken by the reader: takes in what it read.
    void takeRead();
    void took(UserDefaults::Reload::Outcome outcome);

    AppSettings& settings_;
    QString file_;
    QString folder_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    int retries_ = 0;
    bool reading_ = false;
    bool again_ = false; // a change came while reading: read once more after
    // What the reader read, handed over under the mutex; the wake only says "look now".
    std::mutex readMutex_;
    std::shared_ptr<UserDefaults::Reload> read_;
    std::unique_ptr<ThreadWake> readWake_;
    // Last: destroyed (joined) first, while everything a read touches still exists.
    std::unique_ptr<SerialQueue> reader_;
};

} // namespace norlo
