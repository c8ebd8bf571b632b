#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quendrix {

// What happened at a station or at the counter, one row of the events log.
enum class EventKind {
    Opened,        // a time block was opened on a slot
    Booked,        // its charge was stored in the ledger
    BookingFailed, // the ledger refused the charge
    Stopped,       // the operator stopped the time
    Ended,         // the time ran out
    StationLost,   // a write to the station failed: the countdown stopped
    LateResolved,  // an opening whose outcome was unknown was settled
    ShutDown,      // order: shut the station down
    LogOff,        // order: log the user off
    CloseClient,   // order: close the client program
    Resumed,       // a running block carried on after a restart
    EndedAtStart,  // a block ran out while no server counted it
    TariffChanged, // the tariffs were saved (old → new)
    Recount,       // the day totals were recounted
    CardBatch,     // a batch of prepaid cards was made
    CardUsed,      // a prepaid card opened a station (minutes: what it held)
    CardRefused,   // a card number typed at a station was refused (note: why)
    CardReturned,  // a card block ended: minutes left went back on the card
};

// Every kind, in the order the reports window lists them.
const QList<EventKind>& allEventKinds();
// The word stored in the table; stable across releases.
QString eventKindCode(EventKind kind);
std::optional<EventKind> eventKindFromCode(const QString& code);
// What the reports window calls it.
QString eventKindTitle(EventKind kind);

// One row of the events log. Fields that do not apply stay empty.
struct LedgerEvent {
    qint64 id = 0;  // given by the table
    QDateTime time; // when it happened, in UTC with milliseconds
    QString dayKey; // the local day key of that moment, as the day totals use it
    EventKind kind = EventKind::Opened;
    QString station;
    std::optional<int> slot; // 0 to 255, the board's slot
    std::optional<int> minutes;
    std::optional<double> cost;
    QString text;
    QString cafe; // the café's name, in the events read at head office
};

// Text form of the time column: "2026-01-15T08:00:00.000Z", which sorts as it reads.
QString eventTimeText(const QDateTime& time);
QDateTime eventTimeFromText(const QString& text);

} // namespace quendrix
