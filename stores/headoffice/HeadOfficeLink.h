#pragma once

#include "Shipper.h"

#include <QObject>
#include <QThread>

namespace quendrix {

// The server's link to head office: a Shipper on a thread of its own, so
// nothing the counter does ever waits for the network. Its status comes back
// to the thread that made the link.
class HeadOfficeLink : public QObject {
    Q_OBJECT
public:
    // clock must be safe to read from another thread (the system's is).
    HeadOfficeLink(const QString& ledgerPath, const CafeIdentity& cafe,
                   const HeadOfficeTarget& target, const Clock& clock, QObject* parent = nullptr);
    // Stops the rounds; a round under way finishes first (it is bounded by
    // the connection's time-out). Rows it sent but did not mark go again
    // next time, and head office skips them.
    ~HeadOfficeLink() override;

    void start();

signals:
    void statusChanged(const quendrix::HeadOfficeStatus& status);

private:
    QThread m_thread;
    Shipper* m_shipper; // lives on m_thread, deleted when it finishes
};

} // namespace quendrix
