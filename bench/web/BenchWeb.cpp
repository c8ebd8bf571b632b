// The owner's web page under load: a local PostgreSQL cluster of its own (as
// the tests make one; run as root) filled as the head-office bench fills it,
// CAFES cafés x ten years of PER_CAFE bookings with two events each, and the
// real quendrix-web beside it. wrk (a bounded load generator: CLIENTS
// connections at once on loopback, SECONDS each) asks for the takings page
// of every café: today, this month and ten years; each also with a single
// client, which gives the service's own time per page. The service runs
// twice: keeping takings while head office has not changed, then reading
// them afresh for every page (--fresh-takings). Prints the latencies' p50
// and p95, pages per second, and the service's resident memory (now and at
// its peak).
//
// The cluster is kept in QUENDRIX_BENCH_WEB_DATA (default: web-data beside
// this program) and used again by the next run with the same PER_CAFE and
// CAFES: its schema brought up to date, the days since it was filled added.
//   bench_web QUENDRIX_WEB [PER_CAFE] [CAFES] [CLIENTS] [SECONDS]
#include "HeadOfficeSchema.h"
#include "OwnerStore.h"
#include "support/HeadOfficeCluster.h"
#include "web/WebFixture.h"

#include <QCoreApplication>
#include <QDir>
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

// What the kept cluster holds, in the file "filled" beside it:
// "PER_CAFE CAFES FIRST_DAY LAST_DAY SECONDS_TO_FILL".
struct Filled {
    qint64 perCafe = 0;
    int cafes = 0;
    QDate first;
    QDate last;
    qint64 seconds = 0;

    static Filled read(const QString& path)
    {
        QFile f(path);
        Filled out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QList<QByteArray> words = f.readAll().simplified().split(' ');
        out.perCafe = words.value(0).toLongLong();
        out.cafes = words.value(1).toInt();
        out.first = QDate::fromString(QString::fromLatin1(words.value(2)), Qt::ISODate);
        out.last = QDate::fromString(QString::fromLatin1(words.value(3)), Qt::ISODate);
        out.seconds = words.value(4).toLongLong();
        return out;
    }
    void write(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            die(path);
        f.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(perCafe)
                    .arg(cafes)
                    .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate))
                    .arg(seconds)
                    .toLatin1());
    }
};

// The bookings of each café numbered after its last, spread over the days
// after `after` up to `to` as the fill spreads them, and their two events.
QString bookingsSql(const QString& cafes, qint64 count, const QDate& after, qint64 days)
{
    return QStringLiteral(
               "INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, day_key, local_date, "
               "start_time, minutes, kind, cost, station) SELECT c.id, c.top + i, c.name, "
               "to_char(x.d, 'DD/MM/YYYY'), x.d, '10:00:00', 15 + i % 60, CASE i % 2 WHEN 0 "
               "THEN 'ألعاب' ELSE 'أنترنيت' END, (15 + i % 60) * 0.5, 'PC' || (1 + i % 12) "
               "FROM (%1) AS c(id, name, top), generate_series(1, %2) AS i, "
               "LATERAL (SELECT date '%3' + 1 + ((i - 1)::bigint * %4 / %2)::int AS d) AS x")
        .arg(cafes)
        .arg(count)
        .arg(after.toString(Qt::ISODate))
        .arg(days);
}

void addEvents(QSqlQuery& q, const QDate& after)
{
    for (const auto& [offset, kind] : {std::pair{0, "opened"}, std::pair{1, "booked"}})
        exec(q, QStringLiteral("INSERT INTO quendrix.events (cafe_id, seq, cafe_name, "
                               "time_utc, day_key, kind, station, slot, minutes, cost) SELECT "
                               "cafe_id, seq * 2 + %1, cafe_name, local_date + time '10:00' + "
                               "seq % 600 * interval '1 minute', day_key, '%2', station, "
                               "seq % 12, minutes, cost FROM quendrix.bookings WHERE local_date "
                               "> date '%3'")
                    .arg(offset)
                    .arg(QLatin1String(kind), after.toString(Qt::ISODate)));
}

// Ten years of bookings up to today for a new cluster.
void fill(QSqlQuery& q, Filled& filled)
{
    exec(q, QStringLiteral("CREATE ROLE owner LOGIN PASSWORD 'bench-pw' IN ROLE quendrix_reports"));
    QElapsedTimer timer;
    timer.start();
    const QDate before = filled.first.addDays(-1);
    for (int c = 0; c < filled.cafes; ++c)
        exec(q, bookingsSql(QStringLiteral("VALUES ('%1'::uuid, 'Café %2', 0)")
                                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
                                .arg(c + 1),
                            filled.perCafe, before, filled.first.daysTo(filled.last) + 1));
    addEvents(q, before);
    // As autovacuum leaves a table that only grows: its pages all visible,
    // so the rollups' covering indexes answer alone.
    exec(q, QStringLiteral("VACUUM ANALYZE"));
    filled.seconds = timer.elapsed() / 1000;
}

// The kept cluster's schema brought up to date and its bookings up to today.
void upgradeKept(QSqlDatabase& db, Filled& filled, const QDate& today, const QString& folder)
{
    QSqlQuery q(db);
    QElapsedTimer timer;
    timer.start();
    const Result<> schema = headoffice::apply(db);
    if (!schema.ok())
        die(schema.error());
    const qint64 days = filled.last.daysTo(today);
    if (days > 0) {
        exec(q, bookingsSql(QStringLiteral("SELECT cafe_id, max(cafe_name), (SELECT max(seq) FROM "
                                           "quendrix.bookings b WHERE b.cafe_id = t.cafe_id) "
                                           "FROM quendrix.day_totals t GROUP BY cafe_id"),
                            filled.perCafe * days / 3650 + 1, filled.last, days));
        addEvents(q, filled.last);
        exec(q, QStringLiteral("VACUUM ANALYZE"));
    }
    std::printf("%d cafés x %lld bookings over ten years, two events each (kept in %s, filled "
                "in %lld s; schema version %d and %lld days added in %.1f s)\n",
                filled.cafes, filled.perCafe, qPrintable(folder), filled.seconds,
                headoffice::version, days, timer.elapsed() / 1000.0);
    filled.last = today;
}

// The kept cluster, or a new one filled; started, schema up to date, its
// bookings reaching today.
void prepareData(test::PostgresCluster& cluster, qint64 perCafe, int cafes)
{
    const QString marker = cluster.filePath(QStringLiteral("filled"));
    Filled filled = Filled::read(marker);
    const QDate today = QDate::currentDate();
    const bool kept = cluster.made() && filled.perCafe == perCafe && filled.cafes == cafes &&
                      filled.last.isValid() && filled.last <= today;
    if (!kept) {
        QFile::remove(marker);
        if (!QDir(cluster.filePath(QStringLiteral("pg"))).removeRecursively())
            die(QStringLiteral("cannot remove %1").arg(cluster.filePath(QStringLiteral("pg"))));
        filled = Filled{perCafe, cafes, today.addDays(-3650), today, 0};
    } else if (const QString error = cluster.resume(); !error.isEmpty()) {
        die(error);
    }
    HeadOfficeTarget admin =
        HeadOfficeTarget::parse(cluster.uri(QLatin1String(test::PostgresCluster::superuser)))
            .value();
    admin.passwordFile = cluster.adminPasswordFile();
    if (!kept) {
        if (const QString error = test::startHeadOffice(cluster, QStringLiteral("admin"));
            !error.isEmpty())
            die(error);
    } else if (const QString error = admin.addConnection(QStringLiteral("admin"));
               !error.isEmpty()) {
        die(error);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"));
        if (!db.isOpen())
            die(db.lastError().text());
        QSqlQuery q(db);
        if (!kept) {
            fill(q, filled);
            std::printf("%d cafés x %lld bookings over ten years, two events each (filled in "
                        "%lld s, kept in %s)\n",
                        cafes, perCafe, filled.seconds, qPrintable(cluster.folder()));
        } else {
            upgradeKept(db, filled, today, cluster.folder());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    filled.write(marker);
}

// The takings pages under wrk against one running service.
void measurePages(quint16 port, const QByteArray& session, const QString& script,
                  const QString& clients, const QString& seconds, const char* mode)
{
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
            std::printf("%-5s takings of every café, %-10s %2s client(s): %s; %s pages/s\n", mode,
                        title, qPrintable(connections), qPrintable(mine.match(out).captured(0)),
                        qPrintable(rate.match(out).captured(1)));
            std::fflush(stdout);
        }
    }
}

// wrk prints the percentiles itself, through its done() hook.
QString percentilesScript(const QTemporaryDir& dir)
{
    const QString script = dir.filePath(QStringLiteral("percentiles.lua"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        die(script);
    f.write("done = function(summary, latency, requests)\n"
            "  io.write(string.format('p50 %.1f ms, p95 %.1f ms, max %.1f ms; %d pages, "
            "%d errors\\n', latency:percentile(50) / 1000, latency:percentile(95) / 1000, "
            "latency.max / 1000, summary.requests, summary.errors.status + "
            "summary.errors.connect + summary.errors.read + summary.errors.timeout))\n"
            "end\n");
    return script;
}

// Starts the service, logs in, measures its pages and stops it.
void runService(const QString& service, const QStringList& arguments, const QString& clients,
                const QString& seconds, const QString& script, const char* mode)
{
    const quint16 port = quint16(30000 + QRandomGenerator::global()->bounded(20000));
    QProcess web;
    runningService = &web;
    web.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    web.start(service,
              QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)} +
                  arguments);
    if (!web.waitForReadyRead(30000))
        die(QStringLiteral("quendrix-web did not start"));
    std::printf("%s", web.readAllStandardOutput().constData());
    std::printf("quendrix-web (%s) started: %s\n", mode, qPrintable(memoryOf(web.processId())));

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
    measurePages(port, session, script, clients, seconds, mode);
    std::printf("quendrix-web (%s) after the runs: %s\n", mode,
                qPrintable(memoryOf(web.processId())));
    web.terminate();
    web.waitForFinished(10000);
    runningService = nullptr;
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
    const QString seconds = args.value(5, QStringLiteral("15"));
    const QString kept =
        qEnvironmentVariable("QUENDRIX_BENCH_WEB_DATA",
                             QCoreApplication::applicationDirPath() + QStringLiteral("/web-data"));

    test::PostgresCluster cluster(kept);
    runningCluster = &cluster;
    prepareData(cluster, perCafe, cafes);

    QTemporaryDir dir;
    const QString owners = dir.filePath(QStringLiteral("owners"));
    if (const QString error =
            web::OwnerStore(owners).setOwner(QStringLiteral("owner"), "bench-owner-pw");
        !error.isEmpty())
        die(error);
    const QString passwordFile =
        cluster.writeSecret(QStringLiteral("owner.pw"), QStringLiteral("bench-pw"));
    const QString script = percentilesScript(dir);
    const QStringList arguments{QStringLiteral("--head-office-reports"),
                                cluster.uri(QStringLiteral("owner")),
                                QStringLiteral("--head-office-reports-password-file"),
                                passwordFile,
                                QStringLiteral("--owners"),
                                owners};
    runService(service, arguments, clients, seconds, script, "kept");
    runService(service, arguments + QStringList{QStringLiteral("--fresh-takings")}, clients,
               seconds, script, "fresh");
    cluster.stop();
    return 0;
}
