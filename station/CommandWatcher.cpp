/*
 * Signals that the command file is due for a check, from file system events and from a steady
 * poll. Events pass through a short settle timer, while the poll signals at once. Both renew the
 * watches first, so a file or folder that appears late is picked up.
 */
#include "CommandWatcher.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace quendrix::station {

CommandWatcher::CommandWatcher(QString filePath, Mode mode, int pollIntervalMs, QObject* parent)
    : QObject(parent)
    , m_file(std::move(filePath))
    , m_folder(QFileInfo(m_file).absolutePath())
    , m_mode(mode)
{
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        rewatch();
        emit checkDue();
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &CommandWatcher::checkDue);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CommandWatcher::onEvent);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CommandWatcher::onEvent);
}

void CommandWatcher::start()
{
    // No check is signalled here, so a caller that needs the state at once must read the file
    // itself.
    rewatch();
    m_poll.start();
}

bool CommandWatcher::watchingFile() const
{
    return m_watcher.files().contains(m_file);
}

void CommandWatcher::onEvent()
{
    rewatch();
    // A running timer is not restarted, so a stream of events cannot put the check off: events at
    // 0 and 15 ms give one check at about 20 ms.
    if (!m_settle.isActive())
        m_settle.start();
}

void CommandWatcher::rewatch()
{
    if (m_mode == Mode::PollOnly)
        return;
    if (!m_watcher.directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
    // A file replaced by rename is a new inode; a watch still held on the
    // old one (kept alive by a reader) would never fire again.
    struct stat st {};
    if (::stat(QFile::encodeName(m_file).constData(), &st) != 0)
        return;
    if (watchingFile() && st.st_ino == m_inode)
        return;
    // The old watch must go first, since addPath refuses a path it already holds.
    if (watchingFile())
        m_watcher.removePath(m_file);
    if (m_watcher.addPath(m_file))
        m_inode = st.st_ino;
}

} // namespace quendrix::station
