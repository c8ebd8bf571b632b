#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <sys/types.h>

namespace quendrix::station {

// Says when the command file may have changed: a QFileSystemWatcher on the
// file and its folder (a file replaced by rename drops the file's watch; the
// folder's sees the new one), and a poll as a safety net for mounts that
// send no events. Events close together are taken as one.
class CommandWatcher : public QObject {
    Q_OBJECT
public:
    enum class Mode { WatchAndPoll, PollOnly };
    static constexpr int pollMs = 1000;
    // A rewrite in place is a write and then a cut to length: wait that long
    // after an event so the cut has landed before the file is read.
    static constexpr int settleMs = 20;

    explicit CommandWatcher(QString filePath, Mode mode = Mode::WatchAndPoll,
                            int pollIntervalMs = pollMs, QObject* parent = nullptr);
    void start();
    // Whether the watcher holds the file itself (false until it exists).
    bool watchingFile() const;

signals:
    void checkDue();

private:
    void onEvent();
    void rewatch();

    QString m_file;
    QString m_folder;
    Mode m_mode;
    QFileSystemWatcher m_watcher;
    QTimer m_poll;
    QTimer m_settle;
    ino_t m_inode = 0;
};

} // namespace quendrix::station
