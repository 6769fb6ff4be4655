#pragma once
// Watches the defaults file for changes made by someone else (a text editor, a script) while Norlo runs
// and has the settings take them in, so that the next write never undoes a hand edit.
//
// The folder is watched as well as the file: atomic saves (ours and most editors') replace the file, and a
// watch on the old file alone would end with it. Events are gathered for a moment before the file is read,
// as an editor may write in several steps.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace norlo {

class AppSettings;

class DefaultsFileWatcher : public QObject {
    Q_OBJECT
public:
    // How long to wait after the last change before reading, and before trying again when the file was
    // unreadable or being written by us.
    static constexpr int settleMs = 150;
    static constexpr int retryMs = 400;
    static constexpr int maxRetries = 5;

    explicit DefaultsFileWatcher(AppSettings& settings, QObject* parent = nullptr);

private:
    void rewatch();
    void readNow();

    AppSettings& settings_;
    QString file_;
    QString folder_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    int retries_ = 0;
};

} // namespace norlo
