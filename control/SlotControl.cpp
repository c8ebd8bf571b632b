#include "SlotControl.h"

#include "BlockBooking.h"
#include "CommandFile.h"
#include "Messages.h"
#include "Paths.h"
#include "ServerTexts.h"
#include "SlotView.h"
#include "StationPool.h"
#include "TickSource.h"

#include <QTimer>
#include <atomic>

namespace quendrix {

namespace {

// What a failed slot command shows: the one message, and under it, when the
// station refused the server's account, who was refused where.
QString connectionFailureFor(const IoResult& result)
{
    return result.denied ? connectionFailureText + u'\n' + result.error : connectionFailureText;
}
// Each slot's ticks give way only to its own newer ticks: two slots that
// list one station never hide each other's failures.
QString tickKey(int slot)
{
    return QStringLiteral("tick%1").arg(slot);
}

// A failure caught at the top of a handler never leaves it.
template <typename F> void guarded(const BoundMessages& messages, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        messages.error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messages.error(QStringLiteral("Unexpected failure"));
    }
}
} // namespace

SlotControl::SlotControl(SlotView& view, TickSource& ticks, StationPool& pool,
                         BlockBooking& booking, BoundMessages messages, QObject* parent,
                         int slotTotal)
    : QObject(parent)
    , m_view(view)
    , m_ticks(ticks)
    , m_pool(pool)
    , m_booking(booking)
    , m_messages(messages)
    , m_countdowns(slotTotal)
    , m_block(slotTotal)
    , m_card(slotTotal)
    , m_dues(pool)
    , m_alive(std::make_shared<bool>(true))
{
    qRegisterMetaType<CountdownEvent>();
    connect(&m_pool, &StationPool::stationOverran, this, &SlotControl::stationLost);
    connect(&m_dues, &StationDues::resolved, this, &SlotControl::settledByReading);
}

SlotControl::~SlotControl() = default;

void SlotControl::submit(int slot, const QString& station, std::function<IoResult(Share&)> job,
                         Answers answers)
{
    std::weak_ptr<bool> alive = m_alive;
    auto done = [this, alive, slot, handle = std::move(answers.done)](const IoResult& result) {
        if (alive.expired())
            return;
        if (result.status == IoResult::Status::Superseded)
            return; // a newer tick took its place in the queue
        handle(result);
        emit stationAnswered(slot, result.ok());
    };
    if (!isPathSafeName(station)) {
        // No path is ever formed from such a name; it fails like an absent station.
        const IoResult refused = IoResult::failure(notAComputerNameText.arg(station));
        QTimer::singleShot(0, this, [done, refused] { done(refused); });
        return;
    }
    StationQueue::Request request;
    request.job = std::move(job);
    request.done = std::move(done);
    request.replaceKey = answers.replaceKey;
    request.mustWrite = answers.mustWrite;
    // Told as it is, never dropped: what the station did after all.
    request.late = [this, alive, slot, station,
                    handle = std::move(answers.late)](const IoResult& result) {
        if (alive.expired())
            return;
        CountdownEvent e = countdownEvent(CountdownEvent::Kind::LateAnswer, slot, station);
        e.ok = result.ok();
        emitEvent(e);
        if (handle)
            handle(result);
    };
    m_pool.queue(station).submit(std::move(request));
}

void SlotControl::BitBtnOpenClick(int slot)
{
    guarded(m_messages, [&] {
        // Everything the block needs is taken now, from this slot and the
        // clock, and checked before anything changes; it is booked with these
        // values whenever its station answers.
        OpenedBlock opening;
        const QString minutesText = m_view.minutesText(slot);
        opening.games = m_view.gamesChosen(slot);
        opening.tariff = m_booking.tariff(opening.games);
        bool isWhole = false;
        opening.minutes = minutesText.trimmed().toInt(&isWhole, 10);
        if (!isWhole || opening.minutes < 1 || opening.minutes > command::maxBlockMinutes ||
            !m_booking.isNumber(opening.tariff)) {
            m_messages.say(inputErrorText);
            return;
        }
        opening.slot = slot;
        opening.station = m_view.stationName(slot);
        opening.at = m_booking.now();
        m_card.at(slot) = 0;
        startBlock(opening);
    });
}

void SlotControl::openPrepaid(int slot, int minutes, bool games, qint64 card)
{
    guarded(m_messages, [&] {
        OpenedBlock opening;
        opening.slot = slot;
        opening.station = m_view.stationName(slot);
        opening.minutes = minutes;
        opening.games = games;
        opening.prepaid = true;
        opening.at = m_booking.now();
        m_card.at(slot) = card;
        startBlock(opening);
    });
}

void SlotControl::startBlock(const OpenedBlock& opening)
{
    const int slot = opening.slot;
    const QString& station = opening.station;

    Countdown& countdown = m_countdowns.at(slot);
    countdown.open(opening.minutes);
    const quint64 block = ++m_block.at(slot);
    showCountdown(slot);
    m_ticks.start(slot);
    CountdownEvent e = countdownEvent(CountdownEvent::Kind::Opened, slot, station);
    e.blockMinutes = opening.minutes;
    emitEvent(e);

    m_dues.openingSent(slot, station);
    Answers answers;
    answers.done = [this, slot, block, opening](const IoResult& r) {
        opened(slot, block, opening, r);
    };
    // It reached the station after all: settle it now rather than at the next retry.
    answers.late = [this, station](const IoResult& r) { m_dues.openingLate(station, r.ok()); };
    submit(
        slot, station,
        [station](Share& share) {
            return CommandFile::run(share, station, command::openStation());
        },
        std::move(answers));
}

void SlotControl::opened(int slot, quint64 block, const OpenedBlock& opening,
                         const IoResult& written)
{
    m_dues.openingAnswered(slot, opening.station, written, block == m_block.at(slot),
                           [&](const StationDues::OpeningVerdict& verdict) {
                               reportOpening(slot, block, opening, written, verdict);
                           });
    // Not opened as far as anyone can tell, so not booked. The box comes
    // last: its loop lets other answers in while it waits for its OK.
    if (!written.ok())
        say(connectionFailureFor(written));
}

void SlotControl::reportOpening(int slot, quint64 block, const OpenedBlock& opening,
                                const IoResult& written, const StationDues::OpeningVerdict& verdict)
{
    const QString& station = opening.station;
    const bool current = block == m_block.at(slot);
    if (written.ok()) {
        guarded(m_messages, [&] {
            // A card was paid for when it was sold.
            if (opening.prepaid)
                return;
            const IoResult booked = m_booking.book(opening);
            // The station is open and its block runs: the operator learns
            // that the ledger, not the station, failed.
            if (!booked.ok() && !m_silent)
                m_messages.error(booked.error);
        });
        // Only a block still counting (or frozen by a failure) is confirmed:
        // one the operator stopped, or that ended, meanwhile owes its
        // station a "0", queued after this.
        if (verdict.confirmed)
            emitEvent(countdownEvent(CountdownEvent::Kind::OpenConfirmed, slot, station));
        return;
    }
    // Certainly not opened; the countdown's own tick finds out the rest.
    if (!written.unknown()) {
        if (current)
            emitEvent(countdownEvent(CountdownEvent::Kind::OpenFailed, slot, station));
        return;
    }
    // It may still have opened the station: the countdown fails, and the
    // station is read back and lowered after this unless a booked block
    // holds it open anyway.
    tickFailed(slot, block);
    if (current) {
        CountdownEvent e = countdownEvent(CountdownEvent::Kind::OpenUnconfirmed, slot, station);
        e.closing = verdict.closing;
        emitEvent(e);
    }
}

void SlotControl::settledByReading(const QString& station, bool wasOpen)
{
    const StationDues::Undone undone =
        m_dues.undone(station, wasOpen, [this](int slot) { return m_view.stationName(slot); });
    for (int slot : undone.resolved) {
        CountdownEvent e = countdownEvent(CountdownEvent::Kind::Resolved, slot, station);
        e.wasOpen = wasOpen;
        emitEvent(e);
    }
    if (undone.tellOperator)
        say(lateOpeningClosedText.arg(station));
}

void SlotControl::TimerTimer(int slot)
{
    guarded(m_messages, [&] {
        Countdown& countdown = m_countdowns.at(slot);
        const std::optional<Countdown::Tick> tick = countdown.tick();
        if (!tick) {
            m_ticks.stop(slot);
            return;
        }
        const QString station = m_view.stationName(slot);
        showCountdown(slot);
        if (tick->endOfTime) {
            m_ticks.stop(slot);
            emitEvent(countdownEvent(CountdownEvent::Kind::Ended, slot, station));
            m_dues.blockClosed(slot, station, PendingClose::Kind::End);
            endOfTime(slot, station);
            return;
        }
        emitEvent(countdownEvent(CountdownEvent::Kind::Ticked, slot, station));
        publishTick(slot, station, *tick);
    });
}

void SlotControl::publishTick(int slot, const QString& station, const Countdown::Tick& tick)
{
    const quint64 block = m_block.at(slot);
    const QList<LinePut> puts = command::tick(tick.seconds, tick.minutes);
    Answers answers;
    answers.done = [this, slot, block](const IoResult& written) {
        if (written.ok())
            m_view.showReachable(slot, true);
        else
            tickFailed(slot, block);
    };
    answers.replaceKey = tickKey(slot);
    submit(
        slot, station,
        [station, puts](Share& share) { return CommandFile::run(share, station, puts); },
        std::move(answers));
}

void SlotControl::endOfTime(int slot, const QString& station)
{
    const quint64 block = m_block.at(slot);
    // Set on the station's thread once line 5 "0" is written, read here after
    // the answer (or the late end) has come.
    auto flagWritten = std::make_shared<std::atomic<bool>>(false);
    Answers answers;
    answers.done = [this, slot, block, station, flagWritten](const IoResult& written) {
        m_view.showReachable(slot, written.ok());
        closed(slot, block, station, *flagWritten);
    };
    answers.late = [this, slot, block, station, flagWritten](const IoResult&) {
        if (*flagWritten)
            closed(slot, block, station, true);
    };
    answers.mustWrite = true;
    submit(
        slot, station,
        [station, flagWritten](Share& share) {
            return CommandFile::endBlock(share, station, true, *flagWritten);
        },
        std::move(answers));
}

void SlotControl::closed(int slot, quint64 block, const QString& station, bool flagWritten)
{
    const bool current = block == m_block.at(slot);
    m_dues.closeAnswered(station, flagWritten, current);
    if (flagWritten && current)
        emitEvent(countdownEvent(CountdownEvent::Kind::EndConfirmed, slot, station));
}

void SlotControl::tickFailed(int slot, quint64 block)
{
    m_view.showReachable(slot, false);
    Countdown& countdown = m_countdowns.at(slot);
    // An answer about an earlier block, or one already stopped, only tells
    // that the station was out of reach.
    if (block != m_block.at(slot) || !countdown.running())
        return;
    m_ticks.stop(slot);
    countdown.fail();
    emitEvent(countdownEvent(CountdownEvent::Kind::Failed, slot, m_view.stationName(slot)));
}

void SlotControl::stationLost(const QString& station)
{
    // A request to it overran its bound: every block counting on it takes
    // the failure path now, whatever of its own still waits in the queue.
    for (int slot = 0; slot < slotCount(); ++slot) {
        if (m_countdowns.at(slot).running() && m_view.stationName(slot) == station)
            tickFailed(slot, m_block.at(slot));
    }
}

void SlotControl::BitBtnTimeStopClick(int slot)
{
    guarded(m_messages, [&] {
        m_ticks.stop(slot);
        m_countdowns.at(slot).stop();
        showCountdown(slot);
        const QString station = m_view.stationName(slot);
        const quint64 block = m_block.at(slot);
        emitEvent(countdownEvent(CountdownEvent::Kind::Stopped, slot, station));
        m_dues.blockClosed(slot, station, PendingClose::Kind::Stop);
        Answers answers;
        answers.done = [this, slot, block, station](const IoResult& written) {
            if (!written.ok())
                say(connectionFailureFor(written));
            closed(slot, block, station, written.ok());
        };
        answers.late = [this, slot, block, station](const IoResult& written) {
            if (written.ok())
                closed(slot, block, station, true);
        };
        answers.mustWrite = true;
        submit(
            slot, station,
            [station](Share& share) {
                return CommandFile::run(share, station, command::closeStation());
            },
            std::move(answers));
    });
}

void SlotControl::BitBtnCloseClick(int slot)
{
    order(slot, command::closeLine);
}

void SlotControl::BitBtnStopClick(int slot)
{
    order(slot, command::shutDownLine);
}

void SlotControl::BitBtnExitClick(int slot)
{
    order(slot, command::logOffLine);
}

void SlotControl::order(int slot, int line)
{
    guarded(m_messages, [&] {
        const QString station = m_view.stationName(slot);
        emit orderGiven(slot, station, line);
        Answers answers;
        answers.done = [this](const IoResult& written) {
            if (!written.ok())
                say(connectionFailureFor(written));
        };
        answers.mustWrite = true;
        submit(
            slot, station,
            [station, line](Share& share) {
                return CommandFile::run(share, station, command::order(line));
            },
            std::move(answers));
    });
}

void SlotControl::resumeBlock(int slot, int minutes, int seconds, bool wrap, qint64 card)
{
    m_card.at(slot) = card;
    m_countdowns.at(slot).resume(minutes, seconds, wrap);
    ++m_block.at(slot);
    const QString station = m_view.stationName(slot);
    m_dues.resumed(slot, station);
    showCountdown(slot);
    m_ticks.start(slot);
    emitEvent(countdownEvent(CountdownEvent::Kind::Resumed, slot, station));
}

void SlotControl::showCountdown(int slot)
{
    const Countdown& c = m_countdowns.at(slot);
    m_view.showTime(slot, c.minutesText(), c.secondsText());
}

CountdownEvent SlotControl::countdownEvent(CountdownEvent::Kind kind, int slot,
                                           const QString& station) const
{
    const Countdown& c = m_countdowns.at(slot);
    CountdownEvent e;
    e.kind = kind;
    e.slot = slot;
    e.station = station;
    e.minutes = c.minutes();
    e.seconds = c.seconds();
    e.wrap = c.wrap();
    e.counting = c.running();
    e.card = m_card.at(slot);
    return e;
}

void SlotControl::emitEvent(CountdownEvent e)
{
    if (m_beforeEvent)
        m_beforeEvent(e);
    emit countdownChanged(e);
}

void SlotControl::say(const QString& text)
{
    if (!m_silent)
        m_messages.say(text);
}

} // namespace quendrix
