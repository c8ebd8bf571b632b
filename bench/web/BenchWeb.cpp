// The owner's web page under load: a local PostgreSQL cluster of its own (as
// the tests make one; run as root) filled as the head-office bench fills it,
// CAFES cafés x ten years of PER_CAFE bookings with two events each, and the
// real quendrix-web beside it. wrk (a bounded load generator: CLIENTS
// connections at once on loopback, SECONDS each) asks for the takings page
// of every café: today, this month and ten years; each also with a single
// client, which gives the service's own time per page. Prints the
// latencies' p50 and p95, pages per second, and the service's resident
// memory (now and at its peak).
//   bench_web QUENDRIX_WEB [PER_CAFE] [CAFES] [CLIENTS] [SECONDS]
#include "HeadOfficeSchema.h"
#include "OwnerStore.h"
#include "support/HeadOfficeCluster.h"
#include "web/WebFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace quendrix;

namespace {
test::PostgresCluster* runningCluster = nullptr;
QProcess* runningService = nullptr;

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    if (runningService)
        runningService->kill();
    if (runningCluster)
        runningCluster->stop();
    std::exit(1);
}

void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        die(sql.left(80) + QStringLiteral(": ") + q.lastError().text());
}

// VmRSS and VmHWM of a process, in MB.
QString memoryOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    QString rss, peak;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString mb =
            QString::number(line.simplified().split(' ').value(1).toDouble() / 1024, 'f', 1);
        if (line.startsWith("VmRSS:"))
            rss = mb;
        else if (line.startsWith("VmHWM:"))
            peak = mb;
    }
    return QStringLiteral("resident %1 MB, peak %2 MB").arg(rss, peak);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        die(QStringLiteral("bench_web QUENDRIX_WEB [PER_CAFE] [CAFES] [CLIENTS] [SECONDS]"));
    const QString service = args[1];
    const qint64 perCafe = args.value(2, QStringLiteral("1000000")).toLongLong();
    const int cafes = args.value(3, QStringLiteral("10")).toInt();
    const QString clients = args.value(4, QStringLiteral("50"));
    const QString seconds = args.value(5, QStringLiteral("20"));

    test::PostgresCluster cluster;
    runningCluster = &cluster;
    if (const QString error = test::startHeadOffice(cluster, QStringLiteral("admin"));
        !error.isEmpty())
        die(error);
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"), false);
        QSqlQuery q(db);
        exec(q, QStringLiteral(
                    "CREATE ROLE owner LOGIN PASSWORD 'bench-pw' IN ROLE quendrix_reports"));

        // The head-office bench's data, ending today: bookings spread over
        // ten years, and the two events each booking's block sends.
        QElapsedTimer fill;
        fill.start();
        const QDate first = QDate::currentDate().addDays(-3650);
        for (int c = 0; c < cafes; ++c) {
            exec(q, QStringLiteral(
                        "INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, day_key, "
                        "local_date, start_time, minutes, kind, cost, station) SELECT "
                        "'%1'::uuid, i, 'Café %2', "
                        "to_char(date '%4' + (i::bigint * 3650 / %3)::int, 'DD/MM/YYYY'), "
                        "date '%4' + (i::bigint * 3650 / %3)::int, '10:00:00', 15 + i % 60, "
                        "CASE i % 2 WHEN 0 THEN 'ألعاب' ELSE 'أنترنيت' END, (15 + i % 60) * "
                        "0.5, 'PC' || (1 + i % 12) FROM generate_series(1, %3) AS i")
                        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
                        .arg(c + 1)
                        .arg(perCafe)
                        .arg(first.toString(Qt::ISODate)));
        }
        for (const auto& [offset, kind] : {std::pair{0, "opened"}, std::pair{1, "booked"}})
            exec(q, QStringLiteral("INSERT INTO quendrix.events (cafe_id, seq, cafe_name, "
                                   "time_utc, day_key, kind, station, slot, minutes, cost) SELECT "
                                   "cafe_id, seq * 2 + %1, cafe_name, local_date + time '10:00' + "
                                   "seq % 600 * interval '1 minute', day_key, '%2', station, "
                                   "seq % 12, minutes, cost FROM quendrix.bookings")
                        .arg(offset)
                        .arg(QLatin1String(kind)));
        exec(q, QStringLiteral("ANALYZE"));
        db.close();
        std::printf("%d cafés x %lld bookings over ten years, two events each (filled in %.0f "
                    "s)\n",
                    cafes, perCafe, fill.elapsed() / 1000.0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));

    QTemporaryDir dir;
    const QString owners = dir.filePath(QStringLiteral("owners"));
    if (const QString error =
            web::OwnerStore(owners).setOwner(QStringLiteral("owner"), "bench-owner-pw");
        !error.isEmpty())
        die(error);
    const QString passwordFile =
        cluster.writeSecret(QStringLiteral("owner.pw"), QStringLiteral("bench-pw"));
    const quint16 port = quint16(30000 + QRandomGenerator::global()->bounded(20000));
    QProcess web;
    runningService = &web;
    web.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    web.start(service,
              {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
               QStringLiteral("--head-office-reports"), cluster.uri(QStringLiteral("owner")),
               QStringLiteral("--head-office-reports-password-file"), passwordFile,
               QStringLiteral("--owners"), owners});
    if (!web.waitForReadyRead(30000))
        die(QStringLiteral("quendrix-web did not start"));
    std::printf("%s", web.readAllStandardOutput().constData());
    std::printf("quendrix-web started: %s\n", qPrintable(memoryOf(web.processId())));

    const test::HttpReply login =
        test::httpRequest(port, "POST", "/login", {}, "name=owner&password=bench-owner-pw");
    QByteArray session;
    for (const QByteArray& cookie : login.headers("Set-Cookie")) {
        if (cookie.startsWith("quendrix_session="))
            session = cookie.left(cookie.indexOf(';'));
    }
    if (session.isEmpty())
        die(QStringLiteral("no session: ") + QString::fromLatin1(login.head));
    std::printf("after a log-in (Argon2id): %s\n", qPrintable(memoryOf(web.processId())));

    // wrk prints the percentiles itself, through its done() hook.
    const QString script = dir.filePath(QStringLiteral("percentiles.lua"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            die(script);
        f.write("done = function(summary, latency, requests)\n"
                "  io.write(string.format('p50 %.1f ms, p95 %.1f ms, max %.1f ms; %d pages, "
                "%d errors\\n', latency:percentile(50) / 1000, latency:percentile(95) / 1000, "
                "latency.max / 1000, summary.requests, summary.errors.status + "
                "summary.errors.connect + summary.errors.read + summary.errors.timeout))\n"
                "end\n");
    }
    const QDate today = QDate::currentDate();
    const std::pair<const char*, QString> pages[] = {
        {"today", QStringLiteral("/")},
        {"this month", QStringLiteral("/?period=month")},
        {"ten years",
         QStringLiteral("/?period=range&from=%1&to=%2")
             .arg(today.addDays(-3650).toString(Qt::ISODate), today.toString(Qt::ISODate))},
    };
    for (const auto& [title, path] : pages) {
        const test::HttpReply check =
            test::httpRequest(port, "GET", path.toLatin1(), {{"Cookie", session}});
        if (check.status != 200)
            die(QStringLiteral("%1: status %2").arg(QLatin1String(title)).arg(check.status));
        for (const QString& connections : {QStringLiteral("1"), clients}) {
            QProcess wrk;
            wrk.setProcessChannelMode(QProcess::MergedChannels);
            wrk.start(
                QStringLiteral("wrk"),
                {connections == QLatin1String("1") ? QStringLiteral("-t1") : QStringLiteral("-t2"),
                 QStringLiteral("-c") + connections, QStringLiteral("-d") + seconds + u's',
                 QStringLiteral("--timeout"), QStringLiteral("10s"), QStringLiteral("-s"), script,
                 QStringLiteral("-H"), QStringLiteral("Cookie: ") + QString::fromLatin1(session),
                 QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
            if (!wrk.waitForFinished(seconds.toInt() * 1000 + 60000) || wrk.exitCode() != 0)
                die(QStringLiteral("wrk failed: ") + QString::fromLocal8Bit(wrk.readAll()));
            const QString out = QString::fromLocal8Bit(wrk.readAll());
            static const QRegularExpression rate(QStringLiteral("Requests/sec:\\s+([0-9.]+)"));
            static const QRegularExpression mine(QStringLiteral("p50 [^\\n]*"));
            std::printf("takings of every café, %-10s %2s client(s): %s; %s pages/s\n", title,
                        qPrintable(connections), qPrintable(mine.match(out).captured(0)),
                        qPrintable(rate.match(out).captured(1)));
            std::fflush(stdout);
        }
    }
    std::printf("quendrix-web after the runs: %s\n", qPrintable(memoryOf(web.processId())));
    web.terminate();
    web.waitForFinished(10000);
    runningService = nullptr;
    cluster.stop();
    return 0;
}
