/*
 * Turns the texts of one slot into a detail row and stores it through the ledger, together with
 * the events still waiting in the log. prepare parses and formats without storing anything. book
 * calls it, takes the queue out of the event log and lets Ledger::book commit both at once. Either
 * way of failing ends in failed, which records a BookingFailed event when a log was given and
 * hands the same error text back.
 */
#include "ChargeBooking.h"

#include "EventLog.h"
#include "PlatformTexts.h"
#include "RegionalSettings.h"

#include <QDateTime>
#include <limits>

namespace quendrix {

ChargeBooking::ChargeBooking(Ledger& ledger, const RegionalSettings& regional, EventLog* events)
    : m_ledger(ledger)
    , m_regional(regional)
    , m_events(events)
{
}

double ChargeBooking::cost(int minutes, long double tariff)
{
    const long double product = static_cast<long double>(minutes) * tariff;
    return static_cast<double>(product);
}

Result<DetailRow> ChargeBooking::prepare(const QString& stationName, const QString& minutesText,
                                         UsageKind kind, const QString& tariffText,
                                         const QDateTime& at) const
{
    bool isInteger = false;
    const int minutes = minutesText.trimmed().toInt(&isInteger);
    if (!isInteger)
        return fail(notValidIntegerText(minutesText));
    // The text is read as an int first, so 40000 gets this range message; without the check the
    // cast to qint16 below would turn it into -25536.
    if (minutes < std::numeric_limits<qint16>::min() ||
        minutes > std::numeric_limits<qint16>::max())
        return fail(QStringLiteral("%1 is not a valid value for field 'TimeOperation'. The "
                                   "allowed range is -32768 to 32767")
                        .arg(minutes));
    const std::optional<long double> tariff = m_regional.toNumber(tariffText);
    if (!tariff)
        return fail(notValidFloatText(tariffText));

    // One moment, so the day key and the time agree at midnight.
    DetailRow row;
    row.dateDay2 = m_regional.shortDate(at.date());
    row.startOperation = m_regional.longTime(at.time());
    row.timeOperation = qint16(minutes);
    row.kandOperation = usageKindText(kind);
    row.cost = cost(minutes, *tariff);
    row.computer = stationName;
    return row;
}

Result<qint64> ChargeBooking::book(const QString& stationName, const QString& minutesText,
                                   UsageKind kind, const QString& tariffText, const QDateTime& at,
                                   std::optional<int> slot)
{
    const Result<DetailRow> prepared = prepare(stationName, minutesText, kind, tariffText, at);
    if (!prepared.ok())
        return failed(prepared.error(), stationName, minutesText, slot);
    // What the log holds from before goes in the same commit, ahead of it.
    QList<LedgerEvent> earlier = m_events ? m_events->takePending() : QList<LedgerEvent>();
    // The rows are the block's, opened at; its event is logged when it is
    // booked, after what happened since the opening.
    const QDateTime made = m_events ? m_events->stamped(EventKind::Booked).time : QDateTime();
    Result<qint64> r = m_ledger.book(*prepared, {at, slot, made}, earlier);
    // takePending emptied the log, so after a failed commit this list is the only copy of those
    // events. They go back before failed records its own event, which therefore queues behind
    // them.
    if (!r.ok()) {
        if (m_events)
            m_events->putBack(std::move(earlier));
        return failed(r.error(), stationName, minutesText, slot);
    }
    return r;
}

Failure ChargeBooking::failed(const QString& error, const QString& stationName,
                              const QString& minutesText, std::optional<int> slot) const
{
    if (m_events) {
        LedgerEvent event = m_events->stamped(EventKind::BookingFailed);
        event.station = stationName;
        event.slot = slot;
        bool whole = false;
        // Text that is no whole number, such as "abc", leaves minutes unset. One that is merely
        // out of the field's range, such as 40000, is still recorded.
        if (const int minutes = minutesText.trimmed().toInt(&whole); whole)
            event.minutes = minutes;
        event.text = error;
        m_events->record(std::move(event));
    }
    return fail(error);
}

} // namespace quendrix
