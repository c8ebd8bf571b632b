#include "StationDues.h"

#include "CommandFile.h"
#include "StationPool.h"

#include <QPointer>
#include <utility>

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
    ++m_opensPending[station];
}

void StationDues::openingAnswered(const QString& station, bool written)
{
    if (--m_opensPending[station] <= 0)
        m_opensPending.remove(station);
    // Open because of a booked block: nothing is undone there any more.
    if (written) {
        m_heldOpen.insert(station);
        stopUndoing(station);
    }
}

bool StationDues::openingUnknown(int slot, const QString& station, bool current)
{
    const bool closing = !m_heldOpen.contains(station);
    if (current && closing)
        m_undoing.insert(slot);
    else if (current)
        m_undoing.remove(slot);
    if (closing)
        m_tellIfOpen.insert(station);
    return closing;
}

void StationDues::resumed(int slot, const QString& station)
{
    m_undoing.remove(slot);
    // Booked in an earlier run, and its station open since.
    m_heldOpen.insert(station);
}

void StationDues::closeAnswered(const QString& station, bool flagWritten)
{
    // A later opening with an unknown outcome is undone there.
    m_heldOpen.remove(station);
    if (flagWritten) {
        m_tellIfOpen.remove(station);
        stopUndoing(station);
    }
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
    owe({station, PendingClose::Kind::Opening});
    m_toUndo.insert(station, m_toUndo.value(station, false));
    if (!m_retry.isActive())
        m_retry.start();
    attempt(station);
}

void StationDues::tryNow(const QString& station)
{
    attempt(station);
}

void StationDues::stopUndoing(const QString& station)
{
    if (!m_toUndo.remove(station))
        return;
    if (m_toUndo.isEmpty())
        m_retry.stop();
    settleOpening(station);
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

bool StationDues::changed(bool didChange)
{
    if (didChange)
        emit closesChanged();
    return didChange;
}

bool StationDues::owe(const PendingClose& close)
{
    return changed(merge(m_closes, close));
}

bool StationDues::settle(const QString& station)
{
    return changed(m_closes.removeIf([&](const PendingClose& c) { return c.station == station; }) >
                   0);
}

bool StationDues::settleOpening(const QString& station)
{
    return changed(m_closes.removeIf([&](const PendingClose& c) {
        return c.station == station && c.kind == PendingClose::Kind::Opening;
    }) > 0);
}

void StationDues::setCloses(const QList<PendingClose>& closes)
{
    QList<PendingClose> merged;
    for (const PendingClose& c : closes)
        merge(merged, c);
    changed(std::exchange(m_closes, merged) != merged);
}

} // namespace quendrix
