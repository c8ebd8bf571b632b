#include "StationDues.h"

#include "CommandFile.h"
#include "StationPool.h"

#include <QPointer>
#include <atomic>
#include <memory>

namespace quendrix {

StationDues::StationDues(StationPool& pool, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
{
    // Soon after a failed reading, and less often where the stations are
    // known to be slow (a second at the usual bound).
    m_retry.setInterval(std::max(1, pool.timeoutMs() / 2));
    connect(&m_retry, &QTimer::timeout, this, &StationDues::attemptAll);
}

void StationDues::openingSent(int slot, const QString& station)
{
    m_undoing.remove(slot);
    m_blockOpen.insert(slot);
    ++m_opensPending[station];
}

void StationDues::openingAnswered(int slot, const QString& station, const IoResult& written,
                                  bool current, const OpeningReport& report)
{
    if (--m_opensPending[station] <= 0)
        m_opensPending.remove(station);
    OpeningVerdict verdict;
    if (written.ok()) {
        // Open because of a booked block: nothing is undone there any more,
        m_heldOpen.insert(station);
        stopUndoing(station);
        // and while that block counts, no "0" is owed to it. A block stopped
        // (or ended) meanwhile owes its own "0", queued after this.
        verdict.confirmed = current && m_blockOpen.contains(slot);
        if (verdict.confirmed)
            changed(m_closes.settle(station));
    } else if (written.unknown()) {
        // It may still have opened the station. Unless a booked block holds
        // the station open anyway, the flag is read back and lowered, and the
        // slot's block owes nothing of its own from now on.
        verdict.closing = !m_heldOpen.contains(station);
        if (current && verdict.closing) {
            m_undoing.insert(slot);
            m_blockOpen.remove(slot);
        } else if (current) {
            m_undoing.remove(slot);
        }
        if (verdict.closing)
            m_tellIfOpen.insert(station);
    }
    if (report)
        report(verdict);
    if (verdict.closing)
        undoOpening(station);
}

void StationDues::openingLate(const QString& station, bool reached)
{
    // Unless a reading is on its way already.
    if (reached)
        attempt(station);
}

void StationDues::resumed(int slot, const QString& station)
{
    m_undoing.remove(slot);
    holdOpen(slot, station);
}

void StationDues::holdOpen(int slot, const QString& station)
{
    // Booked in an earlier run, and its station open since.
    m_blockOpen.insert(slot);
    m_heldOpen.insert(station);
}

void StationDues::blockClosed(int slot, const QString& station, PendingClose::Kind kind)
{
    if (m_blockOpen.remove(slot))
        changed(m_closes.owe({station, kind}));
}

void StationDues::closeAnswered(const QString& station, bool flagWritten, bool current)
{
    // A later opening with an unknown outcome is undone there.
    m_heldOpen.remove(station);
    if (!flagWritten)
        return;
    m_tellIfOpen.remove(station);
    stopUndoing(station);
    // An answer about an earlier block of the slot leaves what a newer one owes.
    if (current)
        changed(m_closes.settle(station));
}

StationDues::Undone StationDues::undone(const QString& station, bool wasOpen,
                                        const std::function<QString(int slot)>& nameOf)
{
    Undone out;
    // Only the slots being undone are looked at, in slot order.
    for (const int slot : std::as_const(m_undoing))
        if (nameOf(slot) == station)
            out.resolved << slot;
    std::sort(out.resolved.begin(), out.resolved.end());
    for (const int slot : std::as_const(out.resolved))
        m_undoing.remove(slot);
    out.tellOperator = m_tellIfOpen.remove(station) && wasOpen;
    return out;
}

StationDues::Hold StationDues::holdOf(const QString& station) const
{
    if (m_opensPending.value(station) > 0)
        return Hold::Pending;
    if (m_heldOpen.contains(station))
        return Hold::Held;
    return Hold::Free;
}

void StationDues::undoOpening(const QString& station)
{
    changed(m_closes.owe({station, PendingClose::Kind::Opening}));
    m_toUndo.insert(station, m_toUndo.value(station, false));
    if (!m_retry.isActive())
        m_retry.start();
    attempt(station);
}

void StationDues::stopUndoing(const QString& station)
{
    if (!m_toUndo.remove(station))
        return;
    if (m_toUndo.isEmpty())
        m_retry.stop();
    changed(m_closes.settleOpening(station));
    emit openingSettled(station);
}

void StationDues::attemptAll()
{
    for (const QString& station : m_toUndo.keys())
        attempt(station);
}

void StationDues::attempt(const QString& station)
{
    auto it = m_toUndo.find(station);
    if (it == m_toUndo.end() || it.value())
        return;
    switch (holdOf(station)) {
    case Hold::Held:
        stopUndoing(station);
        return;
    case Hold::Pending:
        return; // after the opening's answer, at the next retry
    case Hold::Free:
        break;
    }
    it.value() = true;
    // Queued behind everything sent to the station so far, and ahead of
    // anything sent later: an opening made after this one is never undone.
    StationQueue::Request request;
    request.job = [station](Share& share) { return CommandFile::closeIfOpen(share, station); };
    request.done = [self = QPointer(this), station](const IoResult& r) {
        if (!self)
            return;
        auto it = self->m_toUndo.find(station);
        if (it == self->m_toUndo.end())
            return; // settled meanwhile
        if (!r.ok()) {
            it.value() = false; // the next retry tries again
            return;
        }
        self->stopUndoing(station);
        emit self->resolved(station, r.data == "1");
    };
    request.mustWrite = true;
    m_pool.queue(station).submit(std::move(request));
}

void StationDues::takeUp(const QList<PendingClose>& closes)
{
    changed(m_closes.replace(closes));
}

void StationDues::writeOwed(const CloseReport& report)
{
    // A copy: an undoing may settle its close before the loop ends.
    const QList<PendingClose> owed = m_closes.list();
    for (const PendingClose& close : owed) {
        if (close.kind == PendingClose::Kind::Opening)
            undoOpening(close.station);
        else
            writeClose(close, report);
    }
}

void StationDues::writeClose(const PendingClose& close, const CloseReport& report)
{
    const QString station = close.station;
    const bool ranOut = close.kind == PendingClose::Kind::End;
    // Set on the station's thread once line 5 "0" is written.
    auto flagWritten = std::make_shared<std::atomic<bool>>(false);
    const QPointer<StationDues> self(this);
    StationQueue::Request request;
    request.job = [station, ranOut, flagWritten](Share& share) {
        return CommandFile::endBlock(share, station, ranOut, *flagWritten);
    };
    request.done = [self, station, flagWritten, report](const IoResult& written) {
        if (!self)
            return;
        if (*flagWritten)
            self->changed(self->m_closes.settle(station));
        if (report)
            report(station, written);
    };
    request.late = [self, station, flagWritten](const IoResult&) {
        if (self && *flagWritten)
            self->changed(self->m_closes.settle(station));
    };
    request.mustWrite = true;
    m_pool.queue(station).submit(std::move(request));
}

void StationDues::changed(bool didChange)
{
    if (didChange)
        emit closesChanged();
}

} // namespace quendrix
