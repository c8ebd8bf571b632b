/*
 * Keeps track of openings whose outcome is unsure and of closes still owed to stations.
 * openingSent raises the count that openingAnswered lowers; openingUnknown asks for a close only
 * where no booked block holds the station open, and undone later clears the slots marked for it.
 */
#include "StationDues.h"

namespace quendrix {

void StationDues::openingSent(int slot, const QString& station)
{
    m_undoing.at(slot) = false;
    ++m_opensPending[station];
}

void StationDues::openingAnswered(const QString& station, bool written)
{
    // Counted by station, not slot: with two openings out, one answer leaves 1 and holdOf still
    // says Pending.
    if (--m_opensPending[station] <= 0)
        m_opensPending.remove(station);
    // Open because of a booked block: nothing is undone there any more.
    if (written)
        m_heldOpen.insert(station);
}

bool StationDues::openingUnknown(int slot, const QString& station, bool current)
{
    const bool closing = !m_heldOpen.contains(station);
    // When current is false the slot's mark stays as it was, though the station may still need
    // closing.
    if (current)
        m_undoing.at(slot) = closing;
    if (closing)
        m_tellIfOpen.insert(station);
    return closing;
}

void StationDues::resumed(int slot, const QString& station)
{
    m_undoing.at(slot) = false;
    // Booked in an earlier run, and its station open since.
    m_heldOpen.insert(station);
}

void StationDues::closeAnswered(const QString& station, bool flagWritten)
{
    // A later opening with an unknown outcome is undone there.
    m_heldOpen.remove(station);
    // After a failed write the station stays listed, so undone can still tell the operator.
    if (flagWritten)
        m_tellIfOpen.remove(station);
}

StationDues::Undone StationDues::undone(const QString& station, bool wasOpen,
                                        const std::function<QString(int slot)>& nameOf)
{
    Undone out;
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!m_undoing.at(slot) || nameOf(slot) != station)
            continue;
        m_undoing.at(slot) = false;
        out.resolved << slot;
    }
    // The removal comes first, so the entry goes even when the station was not open.
    out.tellOperator = m_tellIfOpen.remove(station) && wasOpen;
    return out;
}

UnconfirmedOpens::Hold StationDues::holdOf(const QString& station) const
{
    if (m_opensPending.value(station) > 0)
        return UnconfirmedOpens::Hold::Pending;
    if (m_heldOpen.contains(station))
        return UnconfirmedOpens::Hold::Held;
    return UnconfirmedOpens::Hold::Free;
}

bool StationDues::owe(const PendingClose& close)
{
    return merge(m_closes, close);
}

bool StationDues::settle(const QString& station)
{
    return m_closes.removeIf([&](const PendingClose& c) { return c.station == station; }) > 0;
}

bool StationDues::settleOpening(const QString& station)
{
    return m_closes.removeIf([&](const PendingClose& c) {
        return c.station == station && c.kind == PendingClose::Kind::Opening;
    }) > 0;
}

void StationDues::setCloses(const QList<PendingClose>& closes)
{
    m_closes.clear();
    // Merged one at a time, so a list set whole follows the same rule as owe.
    for (const PendingClose& c : closes)
        merge(m_closes, c);
}

} // namespace quendrix
