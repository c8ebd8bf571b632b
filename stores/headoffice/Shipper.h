#pragma once

#include "CafeIdentity.h"
#include "HeadOfficeStatus.h"
#include "HeadOfficeTarget.h"
#include "Outbox.h"
#include "Result.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace quendrix {

class Clock;

// Sends the ledger's outbox to head office, in batches, on a thread of its
// own (moveToThread, then start()): the counter's bookings, ticks and windows
// never wait for it. A round reads the oldest waiting rows, inserts them at
// head office in one transaction where a row already there is skipped (its
// global id is the key), and only after that commit marks them sent. A kill
// at any point therefore loses nothing (unmarked rows go again) and doubles
// nothing (head office keeps the first copy).
class Shipper : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultBatch = 5000;
    static constexpr int idleMs = 500;        // between rounds when all is sent
    static constexpr int firstRetryMs = 1000; // after a failure, doubling
    static constexpr int longestRetryMs = 60000;

    Shipper(QString ledgerPath, CafeIdentity cafe, HeadOfficeTarget target, const Clock& clock,
            int batch = defaultBatch, QObject* parent = nullptr);
    ~Shipper() override;

    // One round: the number of rows sent, or why not.
    Result<int> shipOnce();

    // The steps of a round, apart for the test of a kill between them.
    Result<> connect();
    Result<> send(const OutboxBatch& batch);
    Outbox& outbox() { return m_outbox; }

    HeadOfficeStatus status() const { return m_status; }

public slots:
    // Starts the rounds on the thread the shipper lives in.
    void start();
    void stop();

signals:
    void statusChanged(const quendrix::HeadOfficeStatus& status);

private:
    void round();
    void report(qint64 waiting, const QString& error);
    void dropConnection();

    CafeIdentity m_cafe;
    HeadOfficeTarget m_target;
    const Clock& m_clock;
    int m_batch;
    Outbox m_outbox;
    QString m_connection;
    QTimer* m_timer = nullptr; // made on the shipper's own thread
    int m_retryMs = firstRetryMs;
    HeadOfficeStatus m_status;
};

} // namespace quendrix
