#include "CardRequests.h"

#include "Share.h"
#include "SlotControl.h"
#include "SlotView.h"
#include "StationPool.h"

namespace quendrix {

namespace {
const QString pollKey = QStringLiteral("card-request");

card::Verdict verdictOf(CardDesk::Answer::Kind kind)
{
    using K = CardDesk::Answer::Kind;
    switch (kind) {
    case K::Opened:
        return card::Verdict::Opened;
    case K::Unknown:
        return card::Verdict::Unknown;
    case K::UsedUp:
        return card::Verdict::UsedUp;
    case K::InUse:
        return card::Verdict::InUse;
    case K::Wait:
        return card::Verdict::Wait;
    case K::NoSlot:
        return card::Verdict::Busy;
    case K::Pending:
    case K::Failed:
        break;
    }
    return card::Verdict::Failed;
}
} // namespace

CardRequests::CardRequests(StationPool& pool, SlotView& view, SlotControl& control, CardDesk& desk,
                           QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_view(view)
    , m_control(control)
    , m_desk(desk)
{
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &CardRequests::poll);
    connect(&m_desk, &CardDesk::answered, this, &CardRequests::deskAnswered);
}

void CardRequests::setActive(bool active)
{
    if (active) {
        m_timer.start();
        poll();
        return;
    }
    m_timer.stop();
    // Only the stations this run marked: in timed working the counter
    // touches nothing but what it always did.
    for (const QString& station : std::as_const(m_marked)) {
        StationQueue::Request request;
        request.job = [station](Share& share) {
            return put(share, station, win::cardWorkingTail, {{0, QStringLiteral("0")}});
        };
        request.done = [](const IoResult&) {};
        request.mustWrite = true; // also on the way out of the program
        m_pool.queue(station).submit(std::move(request));
    }
    m_marked.clear();
}

void CardRequests::clearStaleMarkers(const QStringList& stations)
{
    std::weak_ptr<bool> alive = m_alive;
    for (const QString& station : stations) {
        if (!isPathSafeName(station))
            continue;
        m_pool.queue(station).submit(
            [station](Share& share) { return clearMarker(share, station); },
            [this, alive, station](const IoResult& r) {
                if (!alive.expired())
                    emit markerChecked(station, r.ok());
            });
    }
}

IoResult CardRequests::clearMarker(Share& share, const QString& station)
{
    const QString path = stationPath(station, win::cardWorkingTail);
    // Unread (no marker, or no station): nothing to clear that can be cleared.
    const IoResult read = share.read(path);
    if (!read.ok())
        return read;
    if (!read.data.startsWith(card::markerOn))
        return IoResult::success();
    return put(share, station, win::cardWorkingTail, {{0, QStringLiteral("0")}});
}

IoResult CardRequests::take(Share& share, const QString& station)
{
    const IoResult read = share.read(stationPath(station, win::cardRequestTail));
    // No request (or none readable now): nothing to do until the next poll.
    if (!read.ok())
        return IoResult::success();
    const std::optional<card::Request> request = card::parseRequest(read.data);
    if (!request)
        return IoResult::success();
    // Answered already: the service has not removed it yet.
    const IoResult answered = share.read(stationPath(station, win::cardAnswerTail));
    if (answered.ok()) {
        const std::optional<card::Answer> a = card::parseAnswer(answered.data);
        if (a && a->id == request->id)
            return IoResult::success();
    }
    return read;
}

IoResult CardRequests::put(Share& share, const QString& station, const QString& tail,
                           const QList<LinePut>& lines)
{
    // In place, line by line as the command file: the file is the service's
    // (made with its lines), the folder not the counter's to write in.
    return share.putLines(stationPath(station, tail), lines);
}

void CardRequests::poll()
{
    std::weak_ptr<bool> alive = m_alive;
    for (int slot = 0; slot < m_control.slotCount(); ++slot) {
        const QString station = m_view.stationName(slot);
        if (!isPathSafeName(station))
            continue;
        if (!m_marked.contains(station)) {
            m_marked.insert(station);
            m_pool.queue(station).submit(
                [station](Share& share) {
                    return put(share, station, win::cardWorkingTail, {{0, QStringLiteral("1")}});
                },
                [this, alive, station](const IoResult& r) {
                    if (!alive.expired() && !r.ok())
                        m_marked.remove(station); // tried again at the next poll
                });
        }
        // A timed block running there: no login screen, nothing to ask. A
        // card block is asked too: its customer's log-off ends it.
        if ((m_control.countdown(slot).running() && m_desk.cardOn(slot) == 0) ||
            m_waiting.contains(station))
            continue;
        m_pool.queue(station).submit([station](Share& share) { return take(share, station); },
                                     [this, alive, station](const IoResult& r) {
                                         if (!alive.expired() &&
                                             r.status != IoResult::Status::Superseded)
                                             taken(station, r);
                                     },
                                     pollKey);
    }
}

void CardRequests::taken(const QString& station, const IoResult& result)
{
    if (!result.ok() || result.data.isEmpty())
        return;
    emit requestTaken(station);
    const std::optional<card::Request> request = card::parseRequest(result.data);
    if (!request)
        return; // not a request of ours: nobody to answer
    if (!request->opening.isEmpty()) {
        // Only the block that request opened ends, and only once; the
        // answer lets the service remove the request either way.
        const std::optional<int> back = m_desk.endByStation(station, request->opening);
        replyWith(station, {request->id, back ? card::Verdict::Ended : card::Verdict::Failed,
                            back.value_or(0)});
        return;
    }
    const CardDesk::Answer answer = m_desk.redeem(station, request->number, request->id);
    if (answer.kind == CardDesk::Answer::Kind::Pending) {
        m_waiting.insert(station, request->id);
        return;
    }
    reply(station, request->id, answer);
}

void CardRequests::deskAnswered(const QString& station, const CardDesk::Answer& answer)
{
    const auto it = m_waiting.find(station);
    if (it == m_waiting.end())
        return;
    const QString id = *it;
    m_waiting.erase(it);
    reply(station, id, answer);
}

void CardRequests::reply(const QString& station, const QString& id, const CardDesk::Answer& answer)
{
    replyWith(station,
              {id, verdictOf(answer.kind),
               answer.kind == CardDesk::Answer::Kind::Wait ? answer.seconds : answer.minutes});
}

void CardRequests::replyWith(const QString& station, const card::Answer& a)
{
    std::weak_ptr<bool> alive = m_alive;
    StationQueue::Request request;
    request.job = [station, a](Share& share) {
        return put(share, station, win::cardAnswerTail, card::answerLines(a));
    };
    request.done = [this, alive, station](const IoResult& r) {
        if (!alive.expired())
            emit answerWritten(station, r.ok());
    };
    m_pool.queue(station).submit(std::move(request));
}

} // namespace quendrix
