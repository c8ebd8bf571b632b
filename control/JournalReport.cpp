/*
 * Turns the journal's problems and the start's plan into one text for the operator. Problems come
 * first, then the plan's actions; blocks that resume, are restored frozen or end now add no line,
 * so an uneventful start gives an empty text.
 */
#include "JournalReport.h"

#include "ServerTexts.h"

namespace quendrix {

namespace {

QString problemText(const JournalProblem& p)
{
    using Kind = JournalProblem::Kind;
    switch (p.kind) {
    case Kind::Unreadable:
        return p.reason.isEmpty() ? journalUnreadableText
                                  : journalUnreadableText + u'\n' + p.reason;
    case Kind::NewerVersion:
        return journalNewerText;
    case Kind::NoHeader:
        return journalDamagedText;
    case Kind::Truncated:
        return journalCutText;
    case Kind::BadLine:
    case Kind::DuplicateSlot:
        return journalBadLineText.arg(p.line);
    case Kind::FromTheFuture:
        return journalClockBehindText.arg(p.entry ? p.entry->station : QString())
            .arg(p.entry ? p.entry->minutes : 0)
            .arg(p.entry ? p.entry->seconds : 0);
    }
    return {};
}

} // namespace

QString journalReport(const JournalReading& reading, const ResumePlan& plan)
{
    QStringList lines;
    for (const JournalProblem& p : reading.problems)
        lines << problemText(p);
    for (const ResumeAction& a : plan.actions) {
        // A moved block is told even when its station is not written; a close is told only when it
        // is.
        if (a.kind == ResumeAction::Kind::EndElsewhere) {
            lines << journalStationMovedText.arg(a.station);
        } else if (a.kind == ResumeAction::Kind::Close && a.writeStation) {
            lines << (a.owed == PendingClose::Kind::Opening ? openNotConfirmedText
                                                            : endNotConfirmedText)
                         .arg(a.station);
        }
    }
    // A close owed since the last run and an unconfirmed opening can give the same line for one
    // station.
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

} // namespace quendrix
