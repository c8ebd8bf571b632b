/*
 * Turns signals from the slot handlers, the control window and the card desk into entries of the
 * events log. Each follow() overload wires one source, and whatever is worth logging goes through
 * record(), which stamps an entry, fills it and hands it over. Countdown events also keep m_left
 * current, so that an early stop or a lost station can be logged with the time that was left. The
 * start's resume plan comes in by a direct call instead of a signal.
 */
#include "EventRecorder.h"

#include "CardDesk.h"
#include "CommandProtocol.h"
#include "EventLog.h"
#include "EventNotes.h"
#include "ResumePlan.h"
#include "SlotControl.h"
#include "TFormControl.h"

namespace quendrix {

namespace {
int secondsLeft(const CountdownEvent& e)
{
    return 60 * e.minutes + e.seconds;
}
} // namespace

namespace {
QString cardNote(qint64 card)
{
    return QStringLiteral("card %1").arg(card);
}

// A stable word for each refusal, as the station's answer file spells it.
QString refusalNote(const CardDesk::Answer& a)
{
    using K = CardDesk::Answer::Kind;
    switch (a.kind) {
    case K::Unknown:
        return QStringLiteral("unknown");
    case K::UsedUp:
        return QStringLiteral("used-up");
    case K::InUse:
        return QStringLiteral("in-use");
    case K::Wait:
        return QStringLiteral("wait %1").arg(a.seconds);
    case K::NoSlot:
        return QStringLiteral("busy");
    // With no default label, a compiler that warns about switches can point at a newly added Kind.
    // These three share the "failed" below.
    case K::Pending:
    case K::Opened:
    case K::Failed:
        break;
    }
    return QStringLiteral("failed");
}
} // namespace

EventRecorder::EventRecorder(EventLog& log, int slotTotal, QObject* parent)
    : QObject(parent)
    , m_log(log)
    , m_slotTotal(slotTotal)
{
}

// Has to run before blocks are opened or resumed: signals sent earlier are lost, and m_left would
// lack their figures.
void EventRecorder::follow(SlotControl& handlers)
{
    connect(&handlers, &SlotControl::countdownChanged, this, &EventRecorder::countdownChanged);
    connect(&handlers, &SlotControl::orderGiven, this, &EventRecorder::orderGiven);
}

void EventRecorder::follow(TFormControl& control)
{
    connect(&control, &TFormControl::tariffsSaved, this, &EventRecorder::tariffsSaved);
    connect(&control, &TFormControl::recounted, this,
            [this] { record(EventKind::Recount, -1, {}); });
}

void EventRecorder::follow(CardDesk& desk)
{
    // The card's sequence number (its Auto) in the note; the minutes it held.
    connect(&desk, &CardDesk::cardUsed, this,
            [this](int slot, const QString& station, qint64 card, int minutes) {
                record(EventKind::CardUsed, slot, station, minutes, cardNote(card));
            });
    connect(&desk, &CardDesk::cardRefused, this,
            [this](const QString& station, const CardDesk::Answer& a) {
                record(EventKind::CardRefused, -1, station, std::nullopt, refusalNote(a));
            });
    connect(&desk, &CardDesk::cardSettled, this,
            [this](int slot, const QString& station, qint64 card, int minutesBack,
                   const QString& error) {
                // A negative minutesBack means there is no figure: card 7 without an error gives
                // "card 7, as it was", with an error the reason follows a colon, and the minutes
                // stay empty. Zero is a real figure and is recorded.
                QString note = cardNote(card);
                if (minutesBack < 0 && error.isEmpty())
                    note += QStringLiteral(", as it was");
                if (!error.isEmpty())
                    note += QStringLiteral(": ") + error;
                record(EventKind::CardReturned, slot, station,
                       minutesBack >= 0 ? std::optional<int>(minutesBack) : std::nullopt, note);
            });
}

void EventRecorder::record(EventKind kind, int slot, const QString& station,
                           std::optional<int> minutes, const QString& note)
{
    LedgerEvent event = m_log.stamped(kind);
    event.station = station;
    // With 12 slots, 11 is stored, while 12 or the -1 of events without a slot leaves the field as
    // stamped() gave it.
    if (slot >= 0 && slot < m_slotTotal)
        event.slot = slot;
    event.minutes = minutes;
    event.text = note;
    m_log.record(std::move(event));
}

void EventRecorder::countdownChanged(const CountdownEvent& e)
{
    using Kind = CountdownEvent::Kind;
    if (e.slot < 0)
        return;
    // operator[] inserts an empty optional for a slot not seen before. The reference holds through
    // the switch because record() leaves m_left alone; an insert there could leave it dangling.
    std::optional<int>& left = m_left[e.slot];
    switch (e.kind) {
    case Kind::Opened:
        left = secondsLeft(e);
        record(EventKind::Opened, e.slot, e.station, e.blockMinutes);
        break;
    case Kind::Ticked:
        // Ticks only update the remembered time; logging them would flood the log.
        left = secondsLeft(e);
        break;
    case Kind::Resumed:
        left = secondsLeft(e);
        // The minutes here are those still left, whereas Opened logs blockMinutes.
        record(EventKind::Resumed, e.slot, e.station, e.minutes, timeLeftNote(*left));
        break;
    case Kind::Ended:
        left.reset();
        record(EventKind::Ended, e.slot, e.station);
        break;
    // The remembered time must be read before the reset. With 754 seconds left, the entry gets 12
    // minutes, as the division drops the other 34 seconds; the note is made from all 754.
    case Kind::Stopped:
        // Who stopped a block early, and how much of it was left.
        record(EventKind::Stopped, e.slot, e.station,
               left ? std::optional<int>(*left / 60) : std::nullopt,
               left ? timeLeftNote(*left) : QString());
        left.reset();
        break;
    case Kind::Failed:
        record(EventKind::StationLost, e.slot, e.station, std::nullopt,
               left ? timeLeftNote(*left) : QString());
        left.reset();
        break;
    case Kind::Resolved:
        record(EventKind::LateResolved, e.slot, e.station, std::nullopt,
               lateResolvedNote(e.wasOpen));
        break;
    case Kind::OpenConfirmed:
    case Kind::OpenFailed:
    case Kind::OpenUnconfirmed:
    case Kind::EndConfirmed:
    case Kind::LateAnswer:
        // The station's answers: the booking, a lost station or a late
        // outcome tell what came of them.
        break;
    }
}

void EventRecorder::orderGiven(int slot, const QString& station, int line)
{
    // Any line other than these two is logged as CloseClient, so a new command needs its own case
    // here.
    const EventKind kind = line == command::shutDownLine ? EventKind::ShutDown
                           : line == command::logOffLine ? EventKind::LogOff
                                                         : EventKind::CloseClient;
    record(kind, slot, station);
}

void EventRecorder::recordResumePlan(const ResumePlan& plan)
{
    for (const ResumeAction& a : plan.actions) {
        // Other kinds are skipped because a resumed block is logged through Kind::Resumed and
        // would appear twice.
        if (a.kind == ResumeAction::Kind::EndNow || a.kind == ResumeAction::Kind::EndElsewhere)
            record(EventKind::EndedAtStart, a.slot, a.station);
    }
}

void EventRecorder::tariffsSaved(const QString& oldGames, const QString& oldInternet,
                                 const QString& games, const QString& internet)
{
    record(EventKind::TariffChanged, -1, {}, std::nullopt,
           tariffChangeNote(oldGames, oldInternet, games, internet));
}

} // namespace quendrix
