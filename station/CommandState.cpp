#include "CommandState.h"

#include "LineBuffer.h"

namespace quendrix::station {

namespace {
// A whole number from 0 to max written as the server writes it: digits only,
// no sign, no blanks, no leading zero.
std::optional<int> serverNumber(const QString& text, int max)
{
    // Five characters at most keep toInt far from overflow. "0" passes, while "07" and an empty
    // line give no number.
    if (text.isEmpty() || text.size() > 5 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int value = text.toInt();
    return value <= max ? std::optional<int>(value) : std::nullopt;
}
} // namespace

CommandState readCommandState(const IoResult& file)
{
    CommandState state;
    if (!file.ok()) {
        state.why = QStringLiteral("command file unreadable: ") + file.error;
        return state;
    }
    const LineBuffer buffer(file.data);
    state.close = buffer.line(CommandState::Close) == command::on;
    state.shutDown = buffer.line(CommandState::ShutDown) == command::on;
    state.logOff = buffer.line(CommandState::LogOff) == command::on;
    const auto seconds = serverNumber(buffer.line(command::secondsLine), 59);
    const auto minutes = serverNumber(buffer.line(command::minutesLine), command::maxBlockMinutes);
    if (seconds && minutes)
        state.secondsLeft = *minutes * 60 + *seconds;

    if (buffer.count() <= command::openFlagLine) {
        state.why = QStringLiteral("command file has no line 5");
        return state;
    }
    const QString flag = buffer.line(command::openFlagLine);
    // Anything but an exact "1" locks, but only an exact "0" counts as closed by the server.
    if (flag != command::on) {
        state.closedByServer = flag == command::off;
        state.why = state.closedByServer
                        ? QStringLiteral("line 5 is \"0\"")
                        : QStringLiteral("line 5 is \"%1\", neither \"0\" nor \"1\"").arg(flag);
        return state;
    }
    state.open = true;
    return state;
}

QString timeText(std::optional<int> secondsLeft)
{
    // Minutes are not split into hours: 6000 seconds gives "100:00".
    if (!secondsLeft)
        return QStringLiteral("--:--");
    return QStringLiteral("%1:%2")
        .arg(*secondsLeft / 60, 2, 10, QLatin1Char('0'))
        .arg(*secondsLeft % 60, 2, 10, QLatin1Char('0'));
}

} // namespace quendrix::station
