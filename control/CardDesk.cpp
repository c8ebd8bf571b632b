#include "CardDesk.h"

#include "Clock.h"
#include "CommandProtocol.h"
#include "ResumePlan.h"
#include "SlotControl.h"
#include "SlotView.h"

#include <QTimer>

namespace quendrix {

namespace {
// The countdown's seconds after a change: 0 seconds shown with the wrap flag is a whole minute.
int secondsOf(int minutes, int seconds)
{
    return std::max(0, 60 * minutes + seconds);
}
} // namespace

CardDesk::CardDesk(SlotControl& control, SlotView& view, CardRedemption& cards, const Clock& clock,
                   QObject* parent)
    : QObject(parent)
    , m_control(control)
    , m_view(view)
    , m_cards(cards)
    , m_clock(clock)
{
    qRegisterMetaType<Answer>();
    m_control.setBeforeEvent([this](const CountdownEvent& e) { beforeEvent(e); });
    // Logged off or shut down by the operator: the customer is gone, so the
    // card's block ends and the rest goes back, as with the time stop.
    connect(&m_control, &SlotControl::orderGiven, this, [this](int slot, const QString&, int line) {
        if (m_held.contains(slot) && (line == command::logOffLine || line == command::shutDownLine))
            QTimer::singleShot(0, this, [this, slot] {
                if (m_held.contains(slot))
                    m_control.BitBtnTimeStopClick(slot);
            });
    });
}

CardDesk::Answer CardDesk::refuse(const QString& station, Answer answer)
{
    emit cardRefused(station, answer);
    return answer;
}

CardDesk::Answer CardDesk::redeem(const QString& station, const QString& number,
                                  const QString& request)
{
    using Kind = Answer::Kind;
    const qint64 now = m_clock.steadyMs();
    if (const qint64 wait = m_guesses.waitMs(station, now); wait > 0)
        return refuse(station, {Kind::Wait, 0, int((wait + 999) / 1000)});
    int slot = -1;
    for (int i = 0; i < m_control.slotCount() && slot < 0; ++i)
        if (m_view.stationName(i) == station)
            slot = i;
    if (slot < 0 || m_held.contains(slot) || m_control.countdown(slot).running() ||
        m_control.countdown(slot).state() == Countdown::State::Failed)
        return refuse(station, {Kind::NoSlot});
    const CardClaim claim = m_cards.claim(number, station, slot, m_clock.now(), request);
    switch (claim.outcome) {
    case CardClaim::Outcome::Claimed:
        break;
    case CardClaim::Outcome::Unknown: {
        const bool waiting = m_guesses.wrong(station, now) > 0;
        if (waiting)
            emit waitingChanged();
        return refuse(station, {Kind::Unknown});
    }
    case CardClaim::Outcome::UsedUp:
        return refuse(station, {Kind::UsedUp});
    case CardClaim::Outcome::InUse:
        return refuse(station, {Kind::InUse});
    case CardClaim::Outcome::Failed:
        return refuse(station, {Kind::Failed});
    }
    if (m_guesses.waitMs(station, now) > 0 || !m_guesses.waiting(now).isEmpty())
        emit waitingChanged();
    m_guesses.right(station);
    m_held.insert(slot, {claim.card, station, 60 * claim.minutes, false, request});
    m_control.openPrepaid(slot, claim.minutes, claim.kind == CardKind::Games, claim.card);
    return {Kind::Pending, claim.minutes};
}

std::optional<int> CardDesk::endByStation(const QString& station, const QString& opening)
{
    if (opening.isEmpty())
        return std::nullopt;
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        const Held& held = it.value();
        if (held.station != station || held.request != opening || !held.opened)
            continue;
        const int slot = it.key();
        const int back = held.secondsLeft / 60;
        // As its time stop: line 5 "0", and the rest back on the card
        // before the journal lets the block go (beforeEvent).
        m_control.BitBtnTimeStopClick(slot);
        if (m_held.contains(slot))
            return std::nullopt; // the stop did not go through
        return back;
    }
    return std::nullopt;
}

void CardDesk::beforeEvent(const CountdownEvent& e)
{
    using Kind = CountdownEvent::Kind;
    const auto it = m_held.find(e.slot);
    if (it == m_held.end())
        return;
    Held& held = *it;
    // Answers about an earlier block of the slot concern no card held now.
    const bool ours = e.card == held.card;
    switch (e.kind) {
    case Kind::Opened:
        if (ours)
            held.secondsLeft = 60 * e.blockMinutes;
        else // a new block over the card's: the card keeps what was left
            settle(e.slot, held.secondsLeft / 60, false);
        break;
    case Kind::Ticked:
    case Kind::Resumed:
    case Kind::Failed:
        held.secondsLeft = secondsOf(e.minutes, e.seconds);
        break;
    case Kind::OpenConfirmed:
        if (!ours)
            break;
        held.opened = true;
        if (const QString error = m_cards.opened(held.card); !error.isEmpty())
            emit cardSettled(e.slot, held.station, held.card, -1, error);
        emit cardUsed(e.slot, held.station, held.card, held.secondsLeft / 60);
        emit answered(held.station, {Answer::Kind::Opened, held.secondsLeft / 60});
        break;
    case Kind::OpenFailed:
    case Kind::OpenUnconfirmed: {
        if (!ours)
            break;
        // The station never (or not surely) opened: the card is as it was,
        // and the countdown of a block nobody pays for stops.
        const QString station = held.station;
        settle(e.slot, 0, true);
        emit answered(station, {Answer::Kind::Failed});
        const int slot = e.slot;
        QTimer::singleShot(0, this, [this, slot] {
            if (m_control.countdown(slot).running() && !m_held.contains(slot))
                m_control.BitBtnTimeStopClick(slot);
        });
        break;
    }
    case Kind::Ended:
        settle(e.slot, 0, false);
        break;
    case Kind::Stopped:
        settle(e.slot, held.secondsLeft / 60, false);
        break;
    case Kind::EndConfirmed:
    case Kind::LateAnswer:
    case Kind::Resolved:
        break;
    }
}

void CardDesk::settle(int slot, int minutesBack, bool cancel)
{
    const Held held = m_held.take(slot);
    const QString error = cancel ? m_cards.cancel(held.card)
                                 : m_cards.giveBack(held.card, minutesBack, m_clock.now());
    emit cardSettled(slot, held.station, held.card, cancel ? -1 : minutesBack, error);
}

void CardDesk::settleAtStart(const ResumePlan& plan)
{
    QString error;
    const auto sessions = m_cards.sessions(&error);
    if (!sessions) {
        emit cardSettled(-1, {}, 0, -1, error);
        return;
    }
    for (const CardSession& s : *sessions) {
        const ResumeAction* action = nullptr;
        for (const ResumeAction& a : plan.actions)
            if (a.card == s.card && a.slot == s.slot && a.station == s.station)
                action = &a;
        if (!action) {
            if (s.opened) {
                // Opened, and the journal lost the block before the card was
                // written: how much was used is unknown, so the card stays in
                // use for the operator to see rather than gain or lose time.
                emit cardSettled(s.slot, s.station, s.card, -1,
                                 QStringLiteral("no running block holds this card"));
                continue;
            }
            // The station was never told to open.
            m_held.insert(s.slot, {s.card, s.station, 60 * s.minutes, false, s.request});
            settle(s.slot, 0, true);
            continue;
        }
        const int left = secondsOf(action->minutes, action->seconds);
        m_held.insert(s.slot, {s.card, s.station, left, s.opened, s.request});
        switch (action->kind) {
        case ResumeAction::Kind::Resume:
        case ResumeAction::Kind::RestoreStopped:
            break; // it goes on; its end gives the rest back
        case ResumeAction::Kind::EndNow:
            settle(s.slot, 0, false);
            break;
        case ResumeAction::Kind::EndElsewhere:
            settle(s.slot, left / 60, false);
            break;
        case ResumeAction::Kind::Close:
            // An opening never confirmed is undone: the card as it was.
            settle(s.slot, 0, true);
            break;
        }
    }
    // A card block the journal carries on whose card was already given back
    // (the counter stopped between the card's write and the journal's):
    // its time is on the card again, so the block ends now.
    for (const ResumeAction& a : plan.actions) {
        const bool goesOn =
            a.kind == ResumeAction::Kind::Resume || a.kind == ResumeAction::Kind::RestoreStopped;
        if (a.card > 0 && goesOn && m_held.value(a.slot).card != a.card)
            m_control.BitBtnTimeStopClick(a.slot);
    }
}

} // namespace quendrix
