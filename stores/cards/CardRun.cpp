/*
 * Works through a batch by zero-delay timer shots: start() records the batch and queues
 * makeNext(), which stores one card and queues itself again until the count is reached or a card
 * fails.
 */
#include "CardRun.h"

#include <QTimer>

namespace quendrix {

CardRun::CardRun(CardTable& table, RandomSource& random, QObject* parent)
    : QObject(parent)
    , m_table(table)
    , m_random(random)
{
}

bool CardRun::start(const CardSpec& spec, int count)
{
    if (m_running)
        return false;
    m_spec = spec;
    m_count = count;
    m_made = 0;
    m_running = true;
    QTimer::singleShot(0, this, &CardRun::makeNext);
    return true;
}

void CardRun::makeNext()
{
    const CardTable::Added card = m_table.addCard(m_spec, m_random);
    if (!card.ok()) {
        // Cleared before the signal goes out, so a slot called by finished can start the next run
        // at once.
        m_running = false;
        emit finished(card.error);
        return;
    }
    ++m_made;
    emit cardMade(card.num, m_made, m_count);
    if (m_made < m_count) {
        // Pending paints and input run before the next card.
        QTimer::singleShot(0, this, &CardRun::makeNext);
        return;
    }
    m_running = false;
    emit finished({});
}

} // namespace quendrix
