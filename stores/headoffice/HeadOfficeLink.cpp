/*
 * Owns a Shipper that works on its own thread, and reaches it after the move by queued calls, so
 * its start runs in that thread's event loop.
 */
#include "HeadOfficeLink.h"

namespace quendrix {

HeadOfficeLink::HeadOfficeLink(const QString& ledgerPath, const CafeIdentity& cafe,
                               const HeadOfficeTarget& target, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_shipper(new Shipper(ledgerPath, cafe, target, clock))
{
    m_thread.setObjectName(QStringLiteral("head office"));
    m_shipper->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_shipper, &QObject::deleteLater);
    connect(m_shipper, &Shipper::statusChanged, this, &HeadOfficeLink::statusChanged);
}

HeadOfficeLink::~HeadOfficeLink()
{
    if (m_thread.isRunning()) {
        QMetaObject::invokeMethod(m_shipper, &Shipper::stop, Qt::QueuedConnection);
        m_thread.quit();
        // Destroying a QThread that still runs aborts the program, so the destructor waits here.
        m_thread.wait();
    } else {
        // Without a running thread no finished signal comes to trigger deleteLater.
        delete m_shipper;
    }
}

void HeadOfficeLink::start()
{
    m_thread.start();
    QMetaObject::invokeMethod(m_shipper, &Shipper::start, Qt::QueuedConnection);
}

} // namespace quendrix
