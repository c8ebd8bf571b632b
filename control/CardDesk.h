#pragma once

#include "CardRedemption.h"
#include "CountdownEvent.h"
#include "GuessBound.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace quendrix {

class Clock;
class SlotControl;
class SlotView;
struct ResumePlan;

// The counter's side of a card typed at a station: checks it against the
// guessing bound, takes the card for that station's slot and opens the
// block as the open button would, without a booking. When the block ends
// (its time up, the operator's stop, log-off or shut-down order, a failed
// or undone opening) the whole
// minutes it had left go back on the card before anyone else hears of the
// end, so the journal never lets a card block go while its card still
// holds the minutes it began with.
class CardDesk : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum class Kind {
            Pending, // the card is taken, the opening on its way: opened or failed follows
            Opened,
            Unknown, // no card has that number (or it is no card number at all)
            UsedUp,
            InUse,  // running on a station already
            Wait,   // too many wrong numbers: seconds to wait
            NoSlot, // the station is on no slot, or its slot is busy
            Failed, // the card table or the station failed
        };
        Kind kind = Kind::Failed;
        int minutes = 0;
        int seconds = 0; // Wait
    };

    CardDesk(SlotControl& control, SlotView& view, CardRedemption& cards, const Clock& clock,
             QObject* parent = nullptr);

    // A card number typed at station, in the station's request of that id.
    Answer redeem(const QString& station, const QString& number, const QString& request = {});
    // The customer logged off at station, ending the block that the
    // station's request `opening` opened: the block stops as the time stop
    // stops it and its minutes go back on the card. Only the card block
    // that request opened, once confirmed, and only once: anything else
    // (another block, a stale or repeated request) changes nothing and
    // gives nullopt. The minutes back otherwise.
    std::optional<int> endByStation(const QString& station, const QString& opening);
    // After the journal's resume: keeps the card blocks that go on, settles
    // every other card a station held.
    void settleAtStart(const ResumePlan& plan);
    const GuessBound& guesses() const { return m_guesses; }
    qint64 cardOn(int slot) const { return m_held.value(slot).card; }

signals:
    // The final answer to a Pending redeem.
    void answered(const QString& station, const quendrix::CardDesk::Answer& answer);
    // For the events log: a card opened station for minutes; a refusal.
    void cardUsed(int slot, const QString& station, qint64 card, int minutes);
    void cardRefused(const QString& station, const quendrix::CardDesk::Answer& answer);
    // The minutes went back on the card (0: used up), or could not (error).
    void cardSettled(int slot, const QString& station, qint64 card, int minutesBack,
                     const QString& error);
    // The stations made to wait changed (for the board).
    void waitingChanged();

private:
    struct Held {
        qint64 card = 0;
        QString station;
        int secondsLeft = 0; // as of the last change of the block
        bool opened = false;
        QString request = {}; // the id of the station's request that opened it
    };
    void beforeEvent(const CountdownEvent& e);
    void settle(int slot, int minutesBack, bool cancel);
    Answer refuse(const QString& station, Answer answer);

    SlotControl& m_control;
    SlotView& m_view;
    CardRedemption& m_cards;
    const Clock& m_clock;
    GuessBound m_guesses;
    QHash<int, Held> m_held; // by slot
};

} // namespace quendrix

Q_DECLARE_METATYPE(quendrix::CardDesk::Answer)
