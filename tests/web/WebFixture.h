#pragma once

// Head office on a real PostgreSQL cluster, two counters that ship their
// ledgers to it, an owner, and the real service on loopback: what the
// request table and the browser test share.

#include "EventLog.h"
#include "HeadOfficeSchema.h"
#include "LedgerFixture.h"
#include "OwnerStore.h"
#include "Shipper.h"
#include "WebApp.h"
#include "WebServer.h"
#include "support/PostgresCluster.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>

namespace quendrix::test {

// One counter: its ledger, its café, its shipper logging in with a role of its own.
struct WebCounter {
    LedgerFixture f;
    CafeIdentity cafe;
    std::unique_ptr<Shipper> shipper;
    EventLog events{f.ledger, f.clock, f.regional, 0};

    WebCounter(const QString& name, const HeadOfficeTarget& target)
        : cafe{QUuid::createUuid(), name}
        , shipper(std::make_unique<Shipper>(f.path, cafe, target, f.clock, 50))
    {
        // A hall's counter: its board has a hundred slots.
        f.ledger.close();
        f.ledger.setSlotCount(100);
        QVERIFY(f.ledger.open().ok());
    }

    // count bookings on date, from 08:00, a minute apart: games and
    // internet taking turns on three stations.
    QString book(const QDate& date, int count)
    {
        f.clock.set(QDateTime(date, QTime(8, 0)));
        for (int i = 0; i < count; ++i) {
            f.clock.advanceSecs(60);
            const LedgerResult r = f.booking.book(QStringLiteral("PC%1").arg(i % 3 + 1),
                                                  QString::number(10 + 5 * (i % 4)),
                                                  i % 2 ? UsageKind::Internet : UsageKind::Games,
                                                  QStringLiteral("0.25"), f.clock.now(), i % 3);
            if (!r.ok())
                return r.error;
        }
        return {};
    }

    // An event of a slot at a moment, as the board records it.
    QString record(const QDateTime& at, EventKind kind, int slot, const QString& station,
                   std::optional<int> minutes = std::nullopt)
    {
        f.clock.set(at);
        LedgerEvent e = events.stamped(kind);
        e.slot = slot;
        e.station = station;
        e.minutes = minutes;
        events.record(std::move(e));
        return events.flush();
    }

    QString shipAll()
    {
        for (;;) {
            const auto shipped = shipper->shipOnce();
            if (const QString* error = std::get_if<QString>(&shipped))
                return *error;
            if (std::get<int>(shipped) == 0)
                return {};
        }
    }
};

// An answer as it came over the socket.
struct HttpReply {
    int status = 0;
    QByteArray head; // the status line and the headers
    QByteArray body;

    QList<QByteArray> headers(const QByteArray& name) const
    {
        QList<QByteArray> out;
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                out << line.mid(colon + 1).trimmed();
        }
        return out;
    }
};

// One request on a connection of its own; the event loop runs while it
// waits, so a service in this same thread answers it. With trusted
// certificates, over TLS to a server whose certificate is one of them
// (named localhost); no answer (status 0) when the handshake fails.
inline HttpReply httpRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                             const QList<QPair<QByteArray, QByteArray>>& headers = {},
                             const QByteArray& body = {},
                             const QList<QSslCertificate>& trusted = {})
{
    HttpReply reply;
    QSslSocket socket;
    if (trusted.isEmpty()) {
        QSignalSpy connected(&socket, &QTcpSocket::connected);
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!connected.wait(10000))
            return reply;
    } else {
        QSslConfiguration tls = socket.sslConfiguration();
        tls.setCaCertificates(trusted);
        socket.setSslConfiguration(tls);
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port,
                                      QStringLiteral("localhost"));
        if (!encrypted.wait(10000))
            return reply;
    }
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray data;
    QSignalSpy ready(&socket, &QTcpSocket::readyRead);
    for (;;) {
        data += socket.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            reply.head = data.left(end);
            const QList<QByteArray> lengths = reply.headers("Content-Length");
            const qsizetype length = lengths.isEmpty() ? 0 : lengths.constFirst().toLongLong();
            if (data.size() >= end + 4 + length) {
                reply.body = data.mid(end + 4, length);
                reply.status = reply.head.split(' ').value(1).toInt();
                return reply;
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState || !ready.wait(20000))
            return reply;
    }
}

} // namespace quendrix::test
