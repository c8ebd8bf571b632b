/*
 * Runs the time blocks of the station slots. An opening starts the countdown at once but books
 * only after the open flag was written; each tick then updates the labels, emits an event and
 * queues a write. Handlers change local state first and send station work through submit, whose
 * answers come back later to set the light, stop the countdown or show a message. Countdown, tick
 * source and block number belong together: the number tells a late answer of an earlier block from
 * one about the current block.
 */
#include "SlotControl.h"

#include "BlockBooking.h"
#include "CommandFile.h"
#include "ControlTexts.h"
#include "Messages.h"
#include "Paths.h"
#include "SlotView.h"
#include "StationPool.h"
#include "TickSource.h"

#include <QTimer>

namespace quendrix {

namespace {
// Only tick writes carry this key, so a newer tick can replace one still waiting; openings, stops
// and orders pass no key.
const QString kTickKey = QStringLiteral("tick");

// A failure caught at the top of a handler never leaves it.
template <typename F> void guarded(Messages& messages, QWidget* parent, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        messages.error(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messages.error(parent, QStringLiteral("Unexpected failure"));
    }
}
} // namespace

SlotControl::SlotControl(SlotView& view, TickSource& ticks, StationPool& pool,
                         BlockBooking& booking, Messages& messages, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_ticks(ticks)
    , m_pool(pool)
    , m_booking(booking)
    , m_messages(messages)
    , m_alive(std::make_shared<bool>(true))
{
    // Queued connections copy the event, which needs its type known to Qt at run time.
    qRegisterMetaType<CountdownEvent>();
}

SlotControl::~SlotControl() = default;

void SlotControl::submit(int slot, const QString& station, std::function<IoResult(Share&)> job,
                         std::function<void(const IoResult&)> done, const QString& replaceKey)
{
    ++m_pending;
    // The queue may hold the answer longer than this object lives. The weak pointer expires with
    // m_alive, and the answer must check it before it touches any member.
    std::weak_ptr<bool> alive = m_alive;
    auto answer = [this, alive, slot, done = std::move(done)](const IoResult& result) {
        if (alive.expired())
            return;
        // Lowered before the superseded check, so a replaced tick does not stay counted as
        // pending. Such a tick runs neither done nor stationAnswered.
        --m_pending;
        if (result.status == IoResult::Status::Superseded)
            return; // a newer tick took its place in the queue
        done(result);
        emit stationAnswered(slot, result.ok());
    };
    if (!isPathSafeName(station)) {
        // No path is ever formed from such a name; it fails like an absent station.
        const IoResult refused =
            IoResult::failure(QStringLiteral("\"%1\" is not a computer name").arg(station));
        // Answered from the event loop, so done never runs inside the handler that called submit.
        // With this object as context, the call is dropped once the object is gone.
        QTimer::singleShot(0, this, [answer, refused] { answer(refused); });
        return;
    }
    m_pool.queue(station).submit(std::move(job), std::move(answer), replaceKey);
}

void SlotControl::BitBtnOpenClick(int slot)
{
    QWidget* parent = m_view.messageParent();
    guarded(m_messages, parent, [&] {
        // Everything the block needs is taken now, from this slot, and checked
        // before anything changes.
        const QString minutesText = m_view.minutesText(slot);
        const bool games = m_view.gamesChosen(slot);
        const QString tariff = m_booking.tariff(games);
        bool isWhole = false;
        const int minutes = minutesText.trimmed().toInt(&isWhole, 10);
        // Surrounding blanks are allowed: " 60 " gives 60, while an empty box, "60.5" and "0" are
        // refused before the countdown, the booking or the station is touched.
        if (!isWhole || minutes < 1 || minutes > Countdown::maxMinutes ||
            !m_booking.isNumber(tariff)) {
            m_messages.say(parent, inputErrorText);
            return;
        }
        const QString station = m_view.stationName(slot);

        Countdown& countdown = m_countdowns.at(slot);
        countdown.open(minutes);
        // Tick answers sent earlier now carry an old number. If this goes from 4 to 5, a late
        // failure of block 4 turns the light off but leaves block 5 running.
        ++m_block.at(slot);
        showCountdown(slot);
        m_ticks.start(slot);
        emitEvent(CountdownEvent::Kind::Opened, slot, station, minutes);

        submit(
            slot, station,
            [station](Share& share) {
                // The job runs on the station's queue, so it takes copies and touches no member of
                // this object.
                return CommandFile::run(share, station, {{openFlagLine, QStringLiteral("1")}});
            },
            [this, slot, station, minutes, games, tariff](const IoResult& written) {
                QWidget* parent = m_view.messageParent();
                if (!written.ok()) {
                    // Not opened, so not booked; the countdown's own tick finds out the rest.
                    m_messages.say(parent, connectionFailureText);
                    return;
                }
                // By now the outer guarded has long returned, so an exception from the booking
                // needs a guard of its own.
                guarded(m_messages, parent, [&] {
                    const IoResult booked = m_booking.book(slot, station, minutes, games, tariff);
                    // The station is open and its block runs: the operator learns
                    // that the ledger, not the station, failed.
                    if (!booked.ok())
                        m_messages.error(parent, booked.error);
                });
            });
    });
}

void SlotControl::TimerTimer(int slot)
{
    guarded(m_messages, m_view.messageParent(), [&] {
        Countdown& countdown = m_countdowns.at(slot);
        const std::optional<Countdown::Tick> tick = countdown.tick();
        // No tick means this slot has nothing to count: its timer is stopped, and labels, journal
        // and station stay as they are.
        if (!tick) {
            m_ticks.stop(slot);
            return;
        }
        const QString station = m_view.stationName(slot);
        showCountdown(slot);
        // The last tick is told as Ended alone, without a Ticked event or an ordinary tick write;
        // endOfTime writes the station's closing lines instead.
        if (tick->endOfTime) {
            m_ticks.stop(slot);
            emitEvent(CountdownEvent::Kind::Ended, slot, station);
            endOfTime(slot, station);
            return;
        }
        emitEvent(CountdownEvent::Kind::Ticked, slot, station);
        publishTick(slot, station, *tick);
    });
}

void SlotControl::publishTick(int slot, const QString& station, const Countdown::Tick& tick)
{
    // Taken when the write is sent, because the slot may hold another block by the time tickFailed
    // compares it.
    const quint64 block = m_block.at(slot);
    const QList<LinePut> puts{{CommandFile::secondsLine, tick.seconds},
                              {CommandFile::minutesLine, tick.minutes}};
    submit(
        slot, station,
        [station, puts](Share& share) { return CommandFile::run(share, station, puts); },
        [this, slot, block](const IoResult& written) {
            if (written.ok())
                m_view.showReachable(slot, true);
            else
                tickFailed(slot, block);
        },
        kTickKey);
}

void SlotControl::endOfTime(int slot, const QString& station)
{
    // One request, so nothing of this station runs between the two updates,
    // and the second is not made when the first fails.
    submit(
        slot, station,
        [station](Share& share) {
            const IoResult flag =
                CommandFile::run(share, station, {{openFlagLine, QStringLiteral("0")}});
            if (!flag.ok())
                return flag;
            return CommandFile::run(share, station,
                                    {{CommandFile::secondsLine, QStringLiteral("--")},
                                     {CommandFile::minutesLine, QStringLiteral("--")}});
        },
        [this, slot](const IoResult& written) { m_view.showReachable(slot, written.ok()); });
}

void SlotControl::tickFailed(int slot, quint64 block)
{
    m_view.showReachable(slot, false);
    Countdown& countdown = m_countdowns.at(slot);
    // An answer about an earlier block, or one already stopped, only tells
    // that the station was out of reach.
    if (block != m_block.at(slot) || !countdown.running())
        return;
    // The labels are not redrawn, so the last numbers stay on screen. The Failed event makes
    // JournalKeeper record the block as stopped, with those numbers, instead of forgetting it.
    m_ticks.stop(slot);
    countdown.fail();
    emitEvent(CountdownEvent::Kind::Failed, slot, m_view.stationName(slot));
}

void SlotControl::BitBtnTimeStopClick(int slot)
{
    QWidget* parent = m_view.messageParent();
    guarded(m_messages, parent, [&] {
        // The stop takes effect here without waiting for the station, and a failed write only
        // brings a message. The block number stays, so tickFailed relies on running() to ignore
        // late answers about the stopped block.
        m_ticks.stop(slot);
        m_countdowns.at(slot).stop();
        showCountdown(slot);
        const QString station = m_view.stationName(slot);
        emitEvent(CountdownEvent::Kind::Stopped, slot, station);
        submit(
            slot, station,
            [station](Share& share) {
                return CommandFile::run(share, station, {{openFlagLine, QStringLiteral("0")}});
            },
            [this](const IoResult& written) {
                if (!written.ok())
                    m_messages.say(m_view.messageParent(), connectionFailureText);
            });
    });
}

void SlotControl::BitBtnCloseClick(int slot)
{
    order(slot, closeLine);
}

void SlotControl::BitBtnStopClick(int slot)
{
    order(slot, shutDownLine);
}

void SlotControl::BitBtnExitClick(int slot)
{
    order(slot, logOffLine);
}

// Writes "1" into the order's line and leaves the countdown alone, so a running block goes on
// ticking. orderGiven goes out before the write is queued, so it says nothing about success.
void SlotControl::order(int slot, int line)
{
    guarded(m_messages, m_view.messageParent(), [&] {
        const QString station = m_view.stationName(slot);
        emit orderGiven(slot, station, line);
        submit(
            slot, station,
            [station, line](Share& share) {
                return CommandFile::run(share, station, {{line, QStringLiteral("1")}});
            },
            [this](const IoResult& written) {
                if (!written.ok())
                    m_messages.say(m_view.messageParent(), connectionFailureText);
            });
    });
}

void SlotControl::resumeBlock(int slot, int minutes, int seconds, bool wrap)
{
    m_countdowns.at(slot).resume(minutes, seconds, wrap);
    // Counts as a new block, as an opening does, though nothing is written or booked.
    ++m_block.at(slot);
    showCountdown(slot);
    // JournalKeeper stops this timer again right after the call and sets its own delay for the
    // first tick.
    m_ticks.start(slot);
    emitEvent(CountdownEvent::Kind::Resumed, slot, m_view.stationName(slot));
}

void SlotControl::showCountdown(int slot)
{
    const Countdown& c = m_countdowns.at(slot);
    m_view.showTime(slot, c.minutesText(), c.secondsText());
}

void SlotControl::emitEvent(CountdownEvent::Kind kind, int slot, const QString& station,
                            int blockMinutes)
{
    // The numbers are read here, so call this only after the countdown has made the change being
    // told.
    const Countdown& c = m_countdowns.at(slot);
    emit countdownChanged({kind, slot, station, c.minutes(), c.seconds(), c.wrap(), blockMinutes});
}

} // namespace quendrix
