#pragma once

#include "CommandProtocol.h"
#include "InPlaceLines.h"
#include "IoResult.h"

#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace quendrix {

struct Settings;

// A station file (command file, connection marker) is a handful of short
// lines; anything larger is refused, never read whole.
inline constexpr qint64 maxStationFileBytes = 64 * 1024;

using SteadyTime = std::chrono::steady_clock::time_point;

// The moment by which the station job the calling thread runs must be over
// (a station's queue sets it around each job). Backends that can end a call
// at a given moment stop there, so one bound covers the whole job: a read and
// a write, and starting a helper process if one is needed.
inline std::optional<SteadyTime>& jobDeadlineSlot()
{
    thread_local std::optional<SteadyTime> deadline;
    return deadline;
}
inline std::optional<SteadyTime> currentJobDeadline()
{
    return jobDeadlineSlot();
}
inline bool jobDeadlinePassed()
{
    const auto d = currentJobDeadline();
    return d && std::chrono::steady_clock::now() >= *d;
}
class ScopedJobDeadline {
public:
    explicit ScopedJobDeadline(SteadyTime deadline)
        : m_previous(jobDeadlineSlot())
    {
        jobDeadlineSlot() = deadline;
    }
    ~ScopedJobDeadline() { jobDeadlineSlot() = m_previous; }
    ScopedJobDeadline(const ScopedJobDeadline&) = delete;
    ScopedJobDeadline& operator=(const ScopedJobDeadline&) = delete;

private:
    std::optional<SteadyTime> m_previous;
};

// Files on other computers, addressed by their UNC form "\\NAME\SHARE\X".
// Implementations are called from station worker threads: one call at a
// time per station, but different stations at once.
class Share {
public:
    virtual ~Share() = default;

    // Whole-file read; a failure carries the "Cannot open file" text.
    virtual IoResult read(const QString& uncPath) = 0;
    // Whole-file save that never leaves an empty or half-written file behind;
    // a failure carries the "Cannot create file" text.
    virtual IoResult write(const QString& uncPath, const QByteArray& bytes) = 0;
    // Changes the given lines of a line file in place (InPlaceLines.h): the
    // bytes before the first one that changes are never written, so what
    // another writer changed there stays. When they changed between the read
    // and the write, the file is read again. A failure carries the "Cannot
    // open file" text if the file could not be read; Failed means nothing
    // was written. Here: a read, then replaceTail.
    virtual IoResult putLines(const QString& uncPath, const QList<LinePut>& puts);
    // If the file still begins with head (and is still the file at that
    // path), writes tail after it and cuts the file there; head itself is
    // never written. Otherwise nothing is written and *headChanged (when
    // given) is set.
    virtual IoResult replaceTail(const QString& uncPath, const QByteArray& head,
                                 const QByteArray& tail, bool* headChanged = nullptr)
    {
        Q_UNUSED(head);
        Q_UNUSED(tail);
        if (headChanged)
            *headChanged = false;
        return IoResult::failure(fileCreateError(uncPath, notSupported()));
    }
    // Before a caller trusts what it reads of a computer's files: waits,
    // within the job's bound, until no write of an earlier call to that
    // computer that ended unknown can still land. A backend that stops a call
    // at its deadline (SMB: the worker is killed) cannot take back bytes that
    // had already left: the station's server may apply them after the call
    // has ended. Failed when that cannot be shown by the bound; nothing is
    // written. A backend whose calls end only once they have stopped (a
    // thread on a local folder, its late end told) has nothing to wait for:
    // the station's queue runs nothing behind a call before it has ended.
    virtual IoResult settleEarlierWrites(const QString& uncPath)
    {
        Q_UNUSED(uncPath);
        return IoResult::success();
    }
    // Computers this backend can honestly find on the network; may be empty.
    virtual QStringList listComputers() { return {}; }
    // Creates a file that must not exist yet, in one step that only one of
    // several writers can win: a lock beside a file that many computers update.
    // *taken (when given) tells that the name was already there.
    virtual IoResult createExclusive(const QString& uncPath, const QByteArray& bytes,
                                     bool* taken = nullptr)
    {
        Q_UNUSED(bytes);
        if (taken)
            *taken = false;
        return IoResult::failure(fileCreateError(uncPath, notSupported()));
    }
    // Deletes a file; a file that is already gone counts as deleted.
    virtual IoResult remove(const QString& uncPath)
    {
        return IoResult::failure(fileCreateError(uncPath, notSupported()));
    }
    // True when every call returns by the job deadline, having stopped all
    // its work by then (the SMB worker is killed). Otherwise a call may go on
    // past it (a thread in a hung local mount), and a caller that stops
    // waiting cannot know what it did.
    virtual bool endsCallsAtDeadline() const { return false; }
    // The computers the program will talk to from now on (the board's list).
    // A backend that keeps a helper per computer keeps exactly one for each
    // of them, ready, and ends any other it started ahead of time.
    virtual void stationsListed(const QStringList& computers) { Q_UNUSED(computers); }
    // Connects to computer now, so that the first real call to it pays for no
    // connection (a backend that keeps one per computer). What it finds tells
    // nothing: the first call finds out for itself.
    virtual void connectAhead(const QString& computer) { Q_UNUSED(computer); }
    // Gives a file a new name on the same share, in one step. When several
    // callers rename the same file at once it ends up, whole, under exactly
    // one of their new names (over SMB more than one may report success, a
    // later rename moving the file on): a caller reads its new name to learn
    // what it took. A file already under the new name is replaced (not
    // atomically over SMB): rename to a name of your own.
    virtual IoResult rename(const QString& uncPath, const QString& newUncPath)
    {
        Q_UNUSED(newUncPath);
        return IoResult::failure(fileCreateError(uncPath, notSupported()));
    }

protected:
    // The puts in the file's code page.
    static inplace::Puts encoded(const QList<LinePut>& puts);
    static QString notSupported()
    {
        return QStringLiteral("Not supported by this network backend");
    }
};

// "\\NAME\C\X" is "<root>/NAME/C/X": a test tree, or mounts an administrator made.
class LocalShare : public Share {
public:
    explicit LocalShare(QString root);

    IoResult read(const QString& uncPath) override;
    IoResult write(const QString& uncPath, const QByteArray& bytes) override;
    // The computer folders under the root.
    QStringList listComputers() override;
    IoResult createExclusive(const QString& uncPath, const QByteArray& bytes,
                             bool* taken = nullptr) override;
    IoResult remove(const QString& uncPath) override;
    IoResult rename(const QString& uncPath, const QString& newUncPath) override;
    IoResult replaceTail(const QString& uncPath, const QByteArray& head, const QByteArray& tail,
                         bool* headChanged = nullptr) override;

    // Local path of a UNC path, or empty when it does not name a file under the root.
    QString localPath(const QString& uncPath) const;

private:
    QString m_root;
};

// The backend the settings ask for: local folders when a net root is set.
// prestartWorkers: for the SMB backend, worker processes to start at once in
// the background, so the first calls to that many stations pay only for their
// connection (the server: one per slot).
std::shared_ptr<Share> makeShare(const Settings& settings, int prestartWorkers = 0);

} // namespace quendrix
