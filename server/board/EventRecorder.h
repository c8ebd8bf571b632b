#pragma once

#include "CountdownEvent.h"
#include "LedgerEvent.h"

#include <QHash>
#include <QObject>
#include <optional>

namespace quendrix {

class CardDesk;
class EventLog;
class RegionalSettings;
class SlotControl;
class TFormControl;
struct ResumePlan;

// Writes into the events log what the operator and the stations did: the
// slot handlers' openings, ends, time stops, lost stations and orders, the
// blocks the start carried on or ended, the tariffs saved and the recounts.
// It only listens; nothing waits on it.
class EventRecorder : public QObject {
    Q_OBJECT
public:
    // slotTotal: the board's slots. A block a journal names in a slot beyond
    // them (written by a larger board) is logged with its station, no slot.
    explicit EventRecorder(EventLog& log, int slotTotal, QObject* parent = nullptr);

    void follow(SlotControl& handlers);
    void follow(TFormControl& control);
    void follow(CardDesk& desk);
    // The blocks the start ended (resumed ones are told by the handlers).
    void recordResumePlan(const ResumePlan& plan);

private:
    void countdownChanged(const CountdownEvent& e);
    void orderGiven(int slot, const QString& station, int line);
    void tariffsSaved(const QString& oldGames, const QString& oldInternet, const QString& games,
                      const QString& internet);
    void record(EventKind kind, int slot, const QString& station, std::optional<int> minutes = {},
                const QString& note = {});

    EventLog& m_log;
    int m_slotTotal;
    // Seconds each running block had left at its last change, by slot; none when idle.
    QHash<int, std::optional<int>> m_left;
};

} // namespace quendrix
