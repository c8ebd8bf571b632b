#include "Station.h"

#include "InPlaceLines.h"
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "SessionControl.h"
#include "StationTexts.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace quendrix::station {

namespace {
// The file may change under us between reading and clearing; this many
// fresh readings, then the next check tries again.
constexpr int clearAttempts = 3;

QString orderName(int line)
{
    switch (line) {
    case CommandState::ShutDown:
        return QStringLiteral("shut-down");
    case CommandState::LogOff:
        return QStringLiteral("log-off");
    default:
        return QStringLiteral("close");
    }
}
} // namespace

Station::Station(const DrivePaths& drive, SessionControl& session, QObject* parent)
    : StationFeed(parent)
    , m_session(session)
    , m_commandPath(drive.toLocal(win::commandFile))
    , m_commandWindows(win::commandFile)
    , m_markerPath(drive.toLocal(win::markerFile))
    , m_markerWindows(win::markerFile)
{
    m_state.why = QStringLiteral("not read yet");
}

void Station::start()
{
    m_finished = false;
    keepMarker();
    check();
}

void Station::finish()
{
    m_finished = true;
    if (QFile::remove(m_markerPath))
        emit logLine(QStringLiteral("connection marker removed"));
}

void Station::keepMarker()
{
    if (m_finished || QFileInfo::exists(m_markerPath))
        return;
    const IoResult r = saveLocalFile(m_markerPath, m_markerWindows, QByteArrayLiteral("1\r\n"));
    if (!r.ok()) {
        report({}, QStringLiteral("connection marker not written: ") + r.error, &m_markerProblem);
        return;
    }
    m_markerProblem.clear();
    emit logLine(QStringLiteral("connection marker written"));
}

void Station::check()
{
    keepMarker();
    for (int attempt = 0; attempt < clearAttempts; ++attempt) {
        const IoResult file = readLocalFile(m_commandPath, m_commandWindows);
        const CommandState state = readCommandState(file);
        const Clearing clearing = state.hasOrder() ? clearOrders(file.data) : Clearing::Cleared;
        if (clearing == Clearing::Changed)
            continue;
        apply(state);
        // An order whose line could not be set back is not carried out; the
        // next check tries again.
        if (!state.hasOrder() || clearing == Clearing::Failed)
            return;
        QList<Order> orders;
        if (state.shutDown)
            orders << Order::ShutDown;
        if (state.logOff)
            orders << Order::LogOff;
        if (state.close)
            orders << Order::Close;
        carryOut(orders);
        return;
    }
}

Station::Clearing Station::clearOrders(const QByteArray& bytesRead)
{
    LineBuffer buffer(bytesRead);
    const std::vector<inplace::Span> spans = inplace::lineSpans(bytesRead.toStdString());
    QStringList cleared;
    QList<qsizetype> offsets;
    qsizetype ordersEnd = 0;
    for (const int line : {CommandState::Close, CommandState::ShutDown, CommandState::LogOff}) {
        if (buffer.line(line) == command::on) {
            const inplace::Span& span = spans.at(std::size_t(line));
            offsets << qsizetype(span.start);
            ordersEnd = std::max(ordersEnd, qsizetype(span.start + span.length));
            cleared << orderName(line);
        }
    }
    // The server writes lines 5 to 7 in place every second, and an order line
    // goes from "1" to "0" at the same length: write only those bytes, in
    // place. A file replaced by rename would drop a write of the server's on
    // its way (an end of time among them). Only the lines up to the orders
    // must still be as read.
    const IoResult again = readLocalFile(m_commandPath, m_commandWindows);
    if (!again.ok() || again.data.left(ordersEnd) != bytesRead.left(ordersEnd))
        return Clearing::Changed;
    const QByteArray off = LineBuffer::encode(command::off);
    IoResult saved = IoResult::success();
    for (const qsizetype offset : std::as_const(offsets)) {
        saved = overwriteLocalBytes(m_commandPath, m_commandWindows, offset, off);
        if (!saved.ok())
            break;
    }
    if (!saved.ok()) {
        report(texts::orderNotCleared,
               QStringLiteral("%1 order not carried out, its line could not be set back to "
                              "\"0\": %2")
                   .arg(cleared.join(QStringLiteral(", ")), saved.error),
               &m_orderProblem);
        return Clearing::Failed;
    }
    m_orderProblem.clear();
    emit logLine(
        QStringLiteral("%1 order: line set back to \"0\"").arg(cleared.join(QStringLiteral(", "))));
    return Clearing::Cleared;
}

void Station::carryOut(QList<Order> orders)
{
    if (orders.isEmpty())
        return;
    const Order order = orders.takeFirst();
    if (order == Order::Close) {
        emit logLine(QStringLiteral("close order: closing"));
        emit closeRequested();
        return;
    }
    const bool shutDown = order == Order::ShutDown;
    emit logLine(shutDown ? QStringLiteral("shut-down order: powering off")
                          : QStringLiteral("log-off order: ending the session"));
    auto done = [this, shutDown, rest = orders](const QString& error) {
        if (error.isEmpty())
            return; // the others are moot once the station goes down
        report(
            shutDown ? texts::powerOffFailed : texts::logOffFailed,
            (shutDown ? QStringLiteral("power-off failed: ") : QStringLiteral("log-off failed: ")) +
                error);
        carryOut(rest);
    };
    if (shutDown)
        m_session.powerOff(done);
    else
        m_session.logOff(done);
}

void Station::apply(const CommandState& state)
{
    const bool wasLocked = locked();
    const bool first = !m_checked;
    const QString oldWhy = m_state.why;
    m_checked = true;
    // Opened by the server (not a file unreadable for a moment), with the time
    // lines as they were while closed: what the last block left there (a time
    // stop keeps them) until the server's first tick a second later.
    const bool staleTime = !first && m_state.closedByServer && state.open && state.secondsLeft &&
                           state.secondsLeft == m_state.secondsLeft;
    m_state = state;
    if (first || wasLocked != locked()) {
        emit logLine(locked() ? QStringLiteral("locked: ") + state.why : QStringLiteral("open"));
        emit lockChanged(locked());
    } else if (locked() && state.why != oldWhy) {
        emit logLine(QStringLiteral("locked: ") + state.why);
    }

    if (staleTime)
        m_staleSeconds = state.secondsLeft;
    else if (!state.open || state.secondsLeft != m_staleSeconds)
        m_staleSeconds.reset();
    const std::optional<int> seconds =
        state.open && !m_staleSeconds ? state.secondsLeft : std::nullopt;
    if (seconds != m_seconds || first) {
        m_seconds = seconds;
        emit timeChanged(seconds);
    }
}

void Station::report(const QString& text, const QString& detail, QString* lastSame)
{
    // A problem the poll meets every second is told once until it goes away.
    if (lastSame) {
        if (detail == *lastSame)
            return;
        *lastSame = detail;
    }
    emit logLine(detail);
    if (!text.isEmpty())
        emit failed(text);
}

} // namespace quendrix::station
