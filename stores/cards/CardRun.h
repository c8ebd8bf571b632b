#pragma once

#include "CardTable.h"

#include <QObject>

namespace quendrix {

// One batch of cards, made one card per turn of the event loop so the window
// repaints and answers the operator between cards. Each card is on the disk
// before the next is begun; a failure stops the run and keeps those made.
class CardRun : public QObject {
    Q_OBJECT
public:
    CardRun(CardTable& table, RandomSource& random, QObject* parent = nullptr);

    bool isRunning() const { return m_running; }
    // The last run's cards and how many of them were made.
    const CardSpec& spec() const { return m_spec; }
    int made() const { return m_made; }
    // Returns false, doing nothing, while a run is going.
    bool start(const CardSpec& spec, int count);

signals:
    void cardMade(const QString& num, int made, int count);
    // error is empty when every card was made.
    void finished(const QString& error);

private:
    void makeNext();

    CardTable& m_table;
    RandomSource& m_random;
    CardSpec m_spec;
    int m_count = 0;
    int m_made = 0;
    bool m_running = false;
};

} // namespace quendrix
