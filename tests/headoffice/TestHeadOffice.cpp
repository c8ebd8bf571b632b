#include "ChargeBooking.h"
#include "HeadOfficeRunning.h"
#include "HeadOfficeSchema.h"
#include "HeadOfficeTakings.h"
#include "LedgerFixture.h"
#include "Messages.h"
#include "RegionalSettings.h"
#include "ReportsWindow.h"
#include "ServerTexts.h"
#include "Shipper.h"
#include "support/HeadOfficeCluster.h"
#include "support/PostgresCluster.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <tuple>

using namespace quendrix;

namespace {
const QString kCounterA = QStringLiteral("counter_a");
const QString kCounterB = QStringLiteral("counter_b");
const QString kCounterC = QStringLiteral("counter_c"); // has sent nothing yet
const QString kCounterD = QStringLiteral("counter_d"); // made without a café
const QString kOwner = QStringLiteral("owner_reports");

enum class Bind { Yes, No };

// One counter: its ledger, its café, and its shipper logging in as role.
// Head office binds the role to the café first, as its administrator does
// when making the role (unless Bind::No).
struct Counter {
    test::LedgerFixture f;
    CafeIdentity cafe;
    HeadOfficeTarget target;
    std::unique_ptr<Shipper> shipper;
    QString bindError;

    Counter(const QString& name, const HeadOfficeTarget& to, Bind bind = Bind::Yes)
        : cafe{QUuid::createUuid(), name}
        , target(to)
        , shipper(std::make_unique<Shipper>(f.path, cafe, target, f.clock, 4))
    {
        QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("admin"));
        if (bind == Bind::Yes)
            bindError = headoffice::makeCounter(admin, target.user, cafe.id).error();
    }

    // Sends under another café's id from now on.
    void sendAs(const QUuid& id)
    {
        cafe.id = id;
        shipper = std::make_unique<Shipper>(f.path, cafe, target, f.clock, 4);
    }

    // Bookings on day days after the fixture's date, games and internet taking turns.
    QString book(int count, int day)
    {
        if (!bindError.isEmpty())
            return bindError;
        f.clock.set(QDateTime(QDate(2026, 1, 15).addDays(day), QTime(10, 0)));
        for (int i = 0; i < count; ++i) {
            f.clock.advanceSecs(60);
            const Result<qint64> r =
                f.booking.book(QStringLiteral("PC%1").arg(i % 3 + 1), QString::number(10 + i),
                               i % 2 ? UsageKind::Internet : UsageKind::Games,
                               QStringLiteral("0.25"), f.clock.now(), i % 3);
            if (!r.ok())
                return r.error();
        }
        return {};
    }

    // Bookings on each (count, day), then all shipped; the first error stops.
    QString bookAndShip(std::initializer_list<std::pair<int, int>> countsAndDays)
    {
        for (const auto& [count, day] : countsAndDays) {
            if (QString error = book(count, day); !error.isEmpty())
                return error;
        }
        return shipAll();
    }

    // Rounds until nothing waits; the first error stops them.
    QString shipAll()
    {
        for (;;) {
            const Result<int> shipped = shipper->shipOnce();
            if (!shipped.ok())
                return shipped.error();
            if (shipped.value() == 0)
                return {};
        }
    }

    qint64 waiting()
    {
        const Result<qint64> count = shipper->outbox().waitingCount();
        if (!count)
            qWarning().noquote() << count.error();
        return count ? *count : -1;
    }

    // What the ledger itself holds, read apart from the outbox: the takings
    // per day key and kind, and how many events.
    QStringList localTotals()
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(f.ledger.connectionName()));
        q.exec(QStringLiteral("SELECT DateDay2, KandOperation, total(Cost), count(*) FROM "
                              "DetailDays GROUP BY 1, 2 ORDER BY 1, 2"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.value(0).toString(), q.value(1).toString())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toInt());
        q.exec(QStringLiteral("SELECT count(*), total(Cost) FROM DetailDays"));
        if (q.next())
            out << QStringLiteral("in all %1|%2")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toDouble());
        q.exec(QStringLiteral("SELECT count(*) FROM Events"));
        out << QStringLiteral("events %1").arg(q.next() ? q.value(0).toInt() : -1);
        return out;
    }
};
} // namespace

// Two counters ship their outboxes to a real PostgreSQL: what head office
// holds is exactly the sum of the ledgers, through a stopped server, a kill
// at the worst moment and a wrong password; a counter's role cannot touch
// another café's rows.
class TestHeadOffice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void faultsLoseNothingAndDoubleNothing_data();
    void faultsLoseNothingAndDoubleNothing();
    void reportsAreTheSumOfTheLedgers();
    void coarseStepsGiveTheDailySums_data();
    void coarseStepsGiveTheDailySums();
    void rollupsOfMonthsAndYearsMadeForRowsAlreadyThere();
    void dayTotalsAreTheDailySums_data();
    void dayTotalsAreTheDailySums();
    void runningStationsFollowEachSlotsLastEvent_data();
    void runningStationsFollowEachSlotsLastEvent();
    void reportsWindowChoosesCafes_data();
    void reportsWindowChoosesCafes();
    void setupToolMakesTheSchema_data();
    void setupToolMakesTheSchema();
    void setupToolMakesACounterRole_data();
    void setupToolMakesACounterRole();
    void addressIsCheckedBeforeAnyConnection_data();
    void addressIsCheckedBeforeAnyConnection();

private:
    HeadOfficeTarget targetFor(const QString& role, const QString& password);
    // Runs sql as role; the error text, empty when it went through.
    QString runAs(const QString& role, const QString& password, const QString& sql);
    // Head office's rows of one café as the owner's reports read them, in
    // the form of Counter::localTotals.
    QStringList headOfficeTotals(const CafeIdentity& cafe);
    // Two cafés' bookings over two and a half years, sent as an
    // administrator: A every third day, B every day across a year's end.
    void sendSpreadBookings();
    // The takings of the range read by month and by year equal those read
    // day by day, summed per month (per year); cafe: one café, or all.
    void checkStepsAgree(const QDate& from, const QDate& to, const QUuid& cafe);
    // The day totals that differ from the daily rollup's sums per café and
    // day (or are missing from either), as "café day"; and how many there are.
    QStringList dayTotalsApartFromDaily(int* rows);
    const QUuid m_spreadA{QUuid::createUuid()};
    const QUuid m_spreadB{QUuid::createUuid()};
    // quendrix-setup with args as the administrator; its exit code and what it said.
    std::pair<int, QString> runSetup(const QStringList& args);

    test::PostgresCluster m_cluster;
};

HeadOfficeTarget TestHeadOffice::targetFor(const QString& role, const QString& password)
{
    HeadOfficeTarget target = HeadOfficeTarget::parse(m_cluster.uri(role)).value();
    // A file of its own for each: a counter with a wrong password beside
    // one with the right one.
    static int files = 0;
    target.passwordFile =
        m_cluster.writeSecret(QStringLiteral("%1-%2.pw").arg(role).arg(++files), password);
    return target;
}

QString TestHeadOffice::runAs(const QString& role, const QString& password, const QString& sql)
{
    return test::runSql(targetFor(role, password), QStringLiteral("test-as-") + role, sql);
}

QStringList TestHeadOffice::headOfficeTotals(const CafeIdentity& cafe)
{
    QStringList out;
    const QString name = QStringLiteral("test-owner");
    if (const QString error = targetFor(kOwner, QStringLiteral("owner-pw")).addConnection(name);
        !error.isEmpty())
        return {error};
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.open())
            out << db.lastError().text();
        QSqlQuery q(db);
        const QString id = cafe.id.toString(QUuid::WithoutBraces);
        // Every row once: seq is unique per café, and the date is the day key's.
        q.exec(QStringLiteral("SELECT day_key, kind, sum(cost), count(*), count(DISTINCT seq), "
                              "bool_and(to_char(local_date, 'DD/MM/YYYY') = day_key), "
                              "min(cafe_name) FROM quendrix.bookings WHERE cafe_id = '%1' "
                              "GROUP BY 1, 2 ORDER BY 1, 2")
                   .arg(id));
        while (q.next()) {
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.value(0).toString(), q.value(1).toString())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toInt());
            if (q.value(3) != q.value(4) || !q.value(5).toBool() ||
                q.value(6).toString() != cafe.name)
                out << QStringLiteral("bad rows: ") + q.value(0).toString();
        }
        if (q.lastError().isValid())
            out << q.lastError().text();
        // The daily rollup the reports read holds the same, once.
        q.exec(QStringLiteral("SELECT sum(blocks), sum(amount) FROM quendrix.daily WHERE cafe_id = "
                              "'%1' HAVING count(*) > 0")
                   .arg(id));
        if (q.next())
            out << QStringLiteral("in all %1|%2")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toDouble());
        q.exec(QStringLiteral("SELECT count(*) FROM quendrix.events WHERE cafe_id = '%1'").arg(id));
        out << QStringLiteral("events %1").arg(q.next() ? q.value(0).toInt() : -1);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

void TestHeadOffice::initTestCase()
{
    const QString started = m_cluster.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    auto parsed = HeadOfficeTarget::parse(m_cluster.uri(QLatin1String(m_cluster.superuser)));
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    HeadOfficeTarget admin = std::move(parsed).value();
    admin.passwordFile = m_cluster.adminPasswordFile();
    QCOMPARE(admin.addConnection(QStringLiteral("admin")), QString());
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"), false);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QCOMPARE(headoffice::apply(db).error(), QString());
    // Made twice: the second brings nothing new and breaks nothing.
    QCOMPARE(headoffice::apply(db).error(), QString());
    QSqlQuery q(db);
    for (const auto& [role, group, password] :
         {std::tuple{kCounterA, "quendrix_counter", "a-pw"},
          std::tuple{kCounterB, "quendrix_counter", "b-pw"},
          std::tuple{kCounterC, "quendrix_counter", "c-pw"},
          std::tuple{kCounterD, "quendrix_counter", "d-pw"},
          std::tuple{kOwner, "quendrix_reports", "owner-pw"}}) {
        QVERIFY2(q.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                            .arg(role, QLatin1String(password), QLatin1String(group))),
                 qPrintable(q.lastError().text()));
    }
    db.close();
}

void TestHeadOffice::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    QCOMPARE(m_cluster.stop(), QString());
}

void TestHeadOffice::init()
{
    // Every case starts from an empty head office (each counter's role free
    // to be bound to a new café), on a fresh connection: a
    // case may have restarted the server, or failed while it was stopped.
    if (!m_cluster.running())
        QCOMPARE(m_cluster.resume(), QString());
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"), false);
    db.close();
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("TRUNCATE quendrix.bookings, quendrix.events, quendrix.daily, "
                                  "quendrix.monthly, quendrix.yearly, quendrix.counter_cafes, "
                                  "quendrix.day_totals, quendrix.slot_state, quendrix.changes")));
}

enum class Fault {
    None,
    HeadOfficeStopped,
    KilledBeforeTheMark,
    WrongPassword,
    CounterUpdates,
    CounterDeletes,
    CounterReads,
    CounterSendsForAnother,
    CopiedCafeId,
    ClaimsACafeNotYetSent,
    RoleBoundToNoCafe,
};

void TestHeadOffice::faultsLoseNothingAndDoubleNothing_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("refusal"); // what a refused statement says
    QTest::newRow("no fault") << Fault::None << QString();
    QTest::newRow("head office stopped while counters book")
        << Fault::HeadOfficeStopped << QString();
    QTest::newRow("killed between head office's commit and the mark")
        << Fault::KilledBeforeTheMark << QString();
    QTest::newRow("a wrong password")
        << Fault::WrongPassword << QStringLiteral("password authentication failed");
    QTest::newRow("a counter updates another café's rows")
        << Fault::CounterUpdates << QStringLiteral("permission denied");
    QTest::newRow("a counter deletes another café's rows")
        << Fault::CounterDeletes << QStringLiteral("permission denied");
    QTest::newRow("a counter reads another café's rows")
        << Fault::CounterReads << QStringLiteral("permission denied");
    QTest::newRow("a counter sends rows under another café's id")
        << Fault::CounterSendsForAnother << QStringLiteral("not for cafe");
    QTest::newRow("a new counter with a copied café id")
        << Fault::CopiedCafeId << QStringLiteral("not for cafe");
    // Before its own counter has sent a row, a café is no one else's.
    QTest::newRow("a counter's role ships for a café that has sent nothing yet")
        << Fault::ClaimsACafeNotYetSent << QStringLiteral("not for cafe");
    QTest::newRow("a counter's role made without a café")
        << Fault::RoleBoundToNoCafe << QStringLiteral("is bound to no cafe");
}

void TestHeadOffice::faultsLoseNothingAndDoubleNothing()
{
    QFETCH(Fault, fault);
    QFETCH(QString, refusal);
    Counter a(QStringLiteral("Café Nord"), targetFor(kCounterA, QStringLiteral("a-pw")));
    Counter b(QStringLiteral("Café Süd"), targetFor(kCounterB, QStringLiteral("b-pw")));
    QCOMPARE(a.book(7, 0), QString());
    QCOMPARE(b.book(5, 0), QString());
    QCOMPARE(a.book(3, 1), QString());

    switch (fault) {
    case Fault::None:
    case Fault::CounterUpdates:
    case Fault::CounterDeletes:
    case Fault::CounterReads:
    case Fault::CounterSendsForAnother:
    case Fault::CopiedCafeId:
        break;
    case Fault::ClaimsACafeNotYetSent: {
        // Café A has booked but sent nothing: another counter's role takes its id first.
        Counter other(QStringLiteral("Café Ost"), targetFor(kCounterC, QStringLiteral("c-pw")));
        other.sendAs(a.cafe.id);
        QCOMPARE(other.book(3, 0), QString());
        const QString error = other.shipAll();
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(other.waiting(), 2 * 3);
        break; // A then sends its own, below.
    }
    case Fault::RoleBoundToNoCafe: {
        Counter stray(QStringLiteral("Café Irrweg"), targetFor(kCounterD, QStringLiteral("d-pw")),
                      Bind::No);
        QCOMPARE(stray.book(3, 0), QString());
        const QString error = stray.shipAll();
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(stray.waiting(), 2 * 3);
        QCOMPARE(headOfficeTotals(stray.cafe), QStringList{QStringLiteral("events 0")});
        break;
    }
    case Fault::HeadOfficeStopped: {
        QCOMPARE(m_cluster.stop(), QString());
        QCOMPARE(b.book(2, 1), QString());
        QVERIFY(!a.shipAll().isEmpty());
        QVERIFY(!b.shipAll().isEmpty());
        // The counters go on booking, and every row waits.
        QCOMPARE(a.book(4, 2), QString());
        QCOMPARE(a.waiting(), 2 * (7 + 3 + 4));
        QCOMPARE(m_cluster.resume(), QString());
        break;
    }
    case Fault::KilledBeforeTheMark: {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral(SHIP_KILL_CHILD),
                    {a.f.path, a.cafe.id.toString(), a.cafe.name, m_cluster.uri(kCounterA),
                     a.target.passwordFile});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Head office has them all; the ledger still has them all waiting.
        QCOMPARE(headOfficeTotals(a.cafe), a.localTotals());
        QCOMPARE(a.waiting(), 2 * (7 + 3));
        break;
    }
    case Fault::WrongPassword: {
        Counter wrong(QStringLiteral("Café Ost"), targetFor(kCounterB, QStringLiteral("b-pw?")),
                      Bind::No);
        QCOMPARE(wrong.book(2, 0), QString());
        QSignalSpy status(wrong.shipper.get(), &Shipper::statusChanged);
        wrong.shipper->start();
        QVERIFY(status.wait(20000));
        const auto seen = status.constLast().constFirst().value<HeadOfficeStatus>();
        QVERIFY2(seen.error.contains(refusal), qPrintable(seen.error));
        QVERIFY2(!seen.error.contains(QLatin1String("b-pw")), qPrintable(seen.error));
        // What the board shows under its line.
        QVERIFY2(seen.gist().startsWith(refusal), qPrintable(seen.gist()));
        QCOMPARE(seen.waiting, 4);
        QVERIFY(!seen.inStep());
        // Bookings go on while head office refuses.
        QCOMPARE(wrong.book(1, 1), QString());
        wrong.shipper->stop();
        QCOMPARE(headOfficeTotals(wrong.cafe), QStringList{QStringLiteral("events 0")});
        break;
    }
    }

    QCOMPARE(a.shipAll(), QString());
    QCOMPARE(b.shipAll(), QString());
    QCOMPARE(a.waiting(), 0);
    QCOMPARE(b.waiting(), 0);
    const QStringList localA = a.localTotals();
    QCOMPARE(headOfficeTotals(a.cafe), localA);
    QCOMPARE(headOfficeTotals(b.cafe), b.localTotals());

    if (fault == Fault::CounterUpdates || fault == Fault::CounterDeletes ||
        fault == Fault::CounterReads) {
        const QString where =
            QStringLiteral(" WHERE cafe_id = '%1'").arg(a.cafe.id.toString(QUuid::WithoutBraces));
        const QString sql = fault == Fault::CounterUpdates
                                ? QStringLiteral("UPDATE quendrix.bookings SET cost = 0") + where
                            : fault == Fault::CounterDeletes
                                ? QStringLiteral("DELETE FROM quendrix.events") + where
                                : QStringLiteral("SELECT * FROM quendrix.bookings") + where;
        const QString error = runAs(kCounterB, QStringLiteral("b-pw"), sql);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(headOfficeTotals(a.cafe), localA);
    }
    if (fault == Fault::CounterSendsForAnother) {
        // A global id café A has yet to send, and a day's takings of its own.
        const QString error = runAs(
            kCounterB, QStringLiteral("b-pw"),
            QStringLiteral("INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, local_date, "
                           "cost) VALUES ('%1', 1000000, 'Café Nord', '2026-01-15', 99)")
                .arg(a.cafe.id.toString(QUuid::WithoutBraces)));
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(headOfficeTotals(a.cafe), localA);
    }
    if (fault == Fault::CopiedCafeId) {
        Counter copy(QStringLiteral("Café Kopie"), targetFor(kCounterC, QStringLiteral("c-pw")));
        copy.sendAs(a.cafe.id);
        QCOMPARE(copy.book(3, 0), QString());
        const QString error = copy.shipAll();
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // Refused, not dropped: its rows wait, and café A's are untouched.
        QCOMPARE(copy.waiting(), 2 * 3);
        QCOMPARE(headOfficeTotals(a.cafe), localA);
    }
}

namespace {
// "amount/blocks/minutes" of every entry, for comparing maps of takings.
template <typename K> QStringList listed(const QMap<K, Takings>& map)
{
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out << QStringLiteral("%1: %2/%3/%4")
                   .arg(QVariant(it.key()).toString())
                   .arg(it->amount)
                   .arg(it->blocks)
                   .arg(it->minutes);
    return out;
}

template <typename K> void addInto(QMap<K, Takings>& into, const QMap<K, Takings>& from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into[it.key()] += *it;
}

// The counter's own report of the range added into sum, and its total into
// perCafe under its name.
void addLedger(Counter& c, const QDate& from, const QDate& to, TakingsReport& sum,
               QMap<QString, Takings>& perCafe)
{
    const auto local = takingsOf(c.f.ledger, from, to, c.f.regional);
    QCOMPARE(local.index(), 0u);
    const TakingsReport& r = std::get<TakingsReport>(local);
    addInto(sum.byDay, r.byDay);
    addInto(sum.byKind, r.byKind);
    addInto(sum.byStation, r.byStation);
    sum.total += r.total;
    perCafe[c.cafe.name] += r.total;
}

// The counter's own events of the local days from to to, marked with its
// café's name, into events.
void addEvents(Counter& c, const QDate& from, const QDate& to, QList<LedgerEvent>& events)
{
    bool more = true;
    const Result<QList<LedgerEvent>> own = c.f.ledger.events(
        QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0)), 1000, &more);
    QVERIFY2(own, qPrintable(own.error()));
    QVERIFY(!more);
    for (LedgerEvent e : *own) {
        e.cafe = c.cafe.name;
        events << e;
    }
}

// Events of several cafés in head office's order: time, then café id, then
// the café's own order.
void sortAsHeadOffice(QList<LedgerEvent>& events, const QMap<QString, QUuid>& cafeIds)
{
    std::stable_sort(events.begin(), events.end(), [&](const LedgerEvent& x, const LedgerEvent& y) {
        return std::tuple(x.time, cafeIds[x.cafe].toString(), x.id) <
               std::tuple(y.time, cafeIds[y.cafe].toString(), y.id);
    });
}
} // namespace

namespace {
// A table as the window shows it, cell by cell.
QStringList shownRows(const ReportTable& table, const RegionalSettings& regional)
{
    QStringList rows;
    for (const QVariantList& row : table.rows) {
        QStringList cells;
        for (const QVariant& cell : row)
            cells << displayText(cell, regional);
        rows << cells.join(u'|');
    }
    return rows;
}
} // namespace

// The owner's reports read at head office equal the counters' own reports
// added up, per day, kind, station and café; one café's equal its own.
void TestHeadOffice::reportsAreTheSumOfTheLedgers()
{
    Counter a(QStringLiteral("Café Nord"), targetFor(kCounterA, QStringLiteral("a-pw")));
    Counter b(QStringLiteral("Café Süd"), targetFor(kCounterB, QStringLiteral("b-pw")));
    QCOMPARE(a.bookAndShip({{7, 0}, {4, 2}}), QString());
    QCOMPARE(b.bookAndShip({{5, 1}, {3, 3}}), QString()); // day 3 outside the range below
    const QDate from(2026, 1, 15);
    const QDate to(2026, 1, 17);

    TakingsReport sum;
    QMap<QString, Takings> perCafe;
    for (Counter* c : {&a, &b}) {
        addLedger(*c, from, to, sum, perCafe);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(sum.total.blocks, 7 + 4 + 5);

    const QString name = QStringLiteral("test-reports");
    QCOMPARE(targetFor(kOwner, QStringLiteral("owner-pw")).addConnection(name), QString());
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        const auto all = headOfficeTakingsOf(db, from, to);
        QVERIFY2(all.ok(), qPrintable(all.error()));
        const HeadOfficeTakings& h = all.value();
        QCOMPARE(listed(h.report.byDay), listed(sum.byDay));
        QCOMPARE(listed(h.report.byKind), listed(sum.byKind));
        QCOMPARE(listed(h.report.byStation), listed(sum.byStation));
        QCOMPARE(listed(h.byCafe), listed(perCafe));
        QCOMPARE(h.report.total.amount, sum.total.amount);

        const auto one = headOfficeTakingsOf(db, from, to, b.cafe.id);
        QVERIFY2(one.ok(), qPrintable(one.error()));
        const auto own = takingsOf(b.f.ledger, from, to, b.f.regional);
        QCOMPARE(listed(one->report.byDay), listed(std::get<TakingsReport>(own).byDay));
        QCOMPARE(one->byCafe.keys(), QStringList{b.cafe.name});

        // The events of the range, all and cut short: every one once, in order.
        QList<LedgerEvent> events;
        for (Counter* c : {&a, &b})
            addEvents(*c, from, to, events);
        sortAsHeadOffice(events, {{a.cafe.name, a.cafe.id}, {b.cafe.name, b.cafe.id}});
        QVERIFY(events.size() > 3);
        const QDateTime start(from, QTime(0, 0));
        const QDateTime end(to.addDays(1), QTime(0, 0));
        for (const int limit : {int(events.size()), 3}) {
            bool more = false;
            const auto read = headOfficeEventsOf(db, start, end, limit, &more);
            QVERIFY2(read.ok(), qPrintable(read.error()));
            QCOMPARE(shownRows(eventsTable(read.value(), true), a.f.regional),
                     shownRows(eventsTable(events.mid(0, limit), true), a.f.regional));
            QCOMPARE(more, limit < events.size());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestHeadOffice::sendSpreadBookings()
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
    for (const auto& [cafe, name, first, step] :
         {std::tuple{m_spreadA, "Spread A", "2023-11-20", 3},
          std::tuple{m_spreadB, "Spread B", "2024-11-15", 1}}) {
        // Amounts in quarters: every sum is exact, in any order.
        QVERIFY2(q.exec(QStringLiteral(
                            "INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, day_key, "
                            "local_date, start_time, minutes, kind, cost, station) SELECT '%1', "
                            "1 + i, '%2', to_char(d, 'DD/MM/YYYY'), d, '10:00:00', 10 + i % 7, "
                            "(ARRAY['games', 'internet', 'print'])[1 + i % 3], 0.25 * (1 + i % 9), "
                            "'PC' || (1 + i % 4) FROM generate_series(0, 299) AS i, "
                            "LATERAL (SELECT date '%3' + i * %4 AS d) AS x")
                            .arg(cafe.toString(QUuid::WithoutBraces), QLatin1String(name),
                                 QLatin1String(first))
                            .arg(step)),
                 qPrintable(q.lastError().text()));
    }
}

void TestHeadOffice::checkStepsAgree(const QDate& from, const QDate& to, const QUuid& cafe)
{
    using Step = TakingsBars::Step;
    const QString name = QStringLiteral("test-steps");
    QCOMPARE(targetFor(kOwner, QStringLiteral("owner-pw")).addConnection(name), QString());
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        const auto daily = headOfficeTakingsOf(db, from, to, cafe, Step::Day);
        QVERIFY2(daily.ok(), qPrintable(daily.error()));
        const HeadOfficeTakings& d = daily.value();
        QVERIFY(d.report.total.blocks > 0);
        for (const Step step : {Step::Month, Step::Year}) {
            const auto coarse = headOfficeTakingsOf(db, from, to, cafe, step);
            QVERIFY2(coarse.ok(), qPrintable(coarse.error()));
            const HeadOfficeTakings& c = coarse.value();
            const auto binned = [step](const QMap<QDate, Takings>& byDay) {
                QMap<QDate, Takings> out;
                for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
                    out[QDate(it.key().year(), step == Step::Month ? it.key().month() : 1, 1)] +=
                        *it;
                return out;
            };
            QVERIFY(c.report.byDay.firstKey() >= from && c.report.byDay.lastKey() <= to);
            QCOMPARE(listed(binned(c.report.byDay)), listed(binned(d.report.byDay)));
            QCOMPARE(listed(c.report.byKind), listed(d.report.byKind));
            QCOMPARE(listed(c.report.byStation), listed(d.report.byStation));
            QCOMPARE(listed(c.byCafe), listed(d.byCafe));
            QCOMPARE(c.report.total.amount, d.report.total.amount);
            QCOMPARE(c.report.total.blocks, d.report.total.blocks);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestHeadOffice::coarseStepsGiveTheDailySums_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("oneCafe");
    const auto row = [](const char* title, QDate from, QDate to, bool oneCafe = false) {
        QTest::newRow(title) << from << to << oneCafe;
    };
    row("within a month", QDate(2025, 1, 5), QDate(2025, 1, 20));
    row("across a month's end", QDate(2024, 12, 20), QDate(2025, 1, 10));
    row("whole months only", QDate(2024, 12, 1), QDate(2025, 2, 28));
    row("months with days at both ends", QDate(2024, 11, 17), QDate(2025, 3, 3));
    row("ends on a month's last day", QDate(2024, 11, 16), QDate(2025, 4, 30));
    row("across a year's end, no whole year", QDate(2024, 6, 15), QDate(2025, 5, 31));
    row("whole years only", QDate(2024, 1, 1), QDate(2025, 12, 31));
    row("years with months and days at both ends", QDate(2023, 11, 25), QDate(2026, 2, 10));
    row("one café, years", QDate(2023, 11, 25), QDate(2026, 2, 10), true);
}

// The web page reads long ranges by month or by year: whole months and
// years from their rollups, the days at the ends from the daily one. Any
// day counted twice or left out at an edge shows here.
void TestHeadOffice::coarseStepsGiveTheDailySums()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, oneCafe);
    sendSpreadBookings();
    checkStepsAgree(from, to, oneCafe ? m_spreadB : QUuid());
}

// A head office of the version before the monthly and yearly rollups:
// making the schema again fills them from the rows it holds, once, and the
// bookings after add to them.
void TestHeadOffice::rollupsOfMonthsAndYearsMadeForRowsAlreadyThere()
{
    sendSpreadBookings();
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("DROP TABLE quendrix.monthly, quendrix.yearly")));
    QVERIFY(q.exec(QStringLiteral("DROP FUNCTION quendrix.add_to_periods() CASCADE")));
    QCOMPARE(headoffice::apply(db).error(), QString());
    QCOMPARE(headoffice::apply(db).error(), QString());
    checkStepsAgree(QDate(2023, 11, 25), QDate(2026, 2, 10), {});
    // More of café B's days, some in months and years already summed.
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, "
                                   "local_date, minutes, kind, cost, station) SELECT '%1', "
                                   "1000 + i, 'Spread B', date '2024-12-30' + i, 5, 'games', 0.5, "
                                   "'PC9' FROM generate_series(0, 40) AS i")
                        .arg(m_spreadB.toString(QUuid::WithoutBraces))),
             qPrintable(q.lastError().text()));
    checkStepsAgree(QDate(2023, 11, 25), QDate(2026, 2, 10), {});
}

QStringList TestHeadOffice::dayTotalsApartFromDaily(int* rows)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
    *rows = -1;
    if (!q.exec(QStringLiteral("SELECT count(*) FROM quendrix.day_totals")) || !q.next())
        return {q.lastError().text()};
    *rows = q.value(0).toInt();
    if (!q.exec(QStringLiteral(
            "SELECT cafe_id, local_date FROM (SELECT cafe_id, local_date, sum(blocks) AS blocks, "
            "sum(minutes) AS minutes, sum(amount) AS amount, max(cafe_name) AS name FROM "
            "quendrix.daily GROUP BY 1, 2) d FULL JOIN quendrix.day_totals t USING (cafe_id, "
            "local_date) WHERE d.blocks IS DISTINCT FROM t.blocks OR d.minutes IS DISTINCT FROM "
            "t.minutes OR d.amount IS DISTINCT FROM t.amount OR d.name IS DISTINCT FROM "
            "t.cafe_name ORDER BY 1, 2")))
        return {q.lastError().text()};
    QStringList apart;
    while (q.next())
        apart << q.value(0).toString() + u' ' + q.value(1).toString();
    return apart;
}

void TestHeadOffice::dayTotalsAreTheDailySums_data()
{
    QTest::addColumn<bool>("madeAfter"); // the rollup made by an upgrade, after the rows
    QTest::newRow("kept by the inserts") << false;
    QTest::newRow("made for rows already there") << true;
}

// The takings per café and day (what the chart and the cafés of a page
// read) are the daily rollup's summed over kinds and stations, whether kept
// by the inserts or made by the upgrade from what head office held; and
// bookings after add to them.
void TestHeadOffice::dayTotalsAreTheDailySums()
{
    QFETCH(bool, madeAfter);
    sendSpreadBookings();
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"));
    QSqlQuery q(db);
    if (madeAfter) {
        QVERIFY(q.exec(QStringLiteral("DROP TABLE quendrix.day_totals")));
        QVERIFY(q.exec(QStringLiteral("DROP FUNCTION quendrix.add_to_day_totals() CASCADE")));
        QCOMPARE(headoffice::apply(db).error(), QString());
        QCOMPARE(headoffice::apply(db).error(), QString());
    }
    int rows = 0;
    QCOMPARE(dayTotalsApartFromDaily(&rows), QStringList());
    QCOMPARE(rows, 300 + 300); // a row per café and day
    // Café B's days again, and new ones, in one insert.
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, "
                                   "local_date, minutes, kind, cost, station) SELECT '%1', "
                                   "1000 + i, 'Spread B', date '2025-09-01' + i, 5, 'games', 0.5, "
                                   "'PC9' FROM generate_series(0, 40) AS i")
                        .arg(m_spreadB.toString(QUuid::WithoutBraces))),
             qPrintable(q.lastError().text()));
    QCOMPARE(dayTotalsApartFromDaily(&rows), QStringList());
    QCOMPARE(rows, 300 + 300 + 31); // B's days ran to 10 September
    checkStepsAgree(QDate(2023, 11, 25), QDate(2026, 2, 10), {});
}

void TestHeadOffice::runningStationsFollowEachSlotsLastEvent_data()
{
    // Each event: "slot kind minutes-from-now [block's minutes]"; the
    // events of a batch go to head office in one insert, in order.
    QTest::addColumn<QList<QStringList>>("batches");
    QTest::addColumn<bool>("madeAfter");  // slot states made by an upgrade, after the events
    QTest::addColumn<QString>("running"); // slots, as "0 2"
    const auto row = [](const char* title,
                        std::initializer_list<std::initializer_list<const char*>> batches,
                        const char* running, bool madeAfter = false) {
        QList<QStringList> events;
        for (const auto& batch : batches) {
            events.append(QStringList());
            for (const char* event : batch)
                events.last() << QString::fromLatin1(event);
        }
        QTest::newRow(title) << events << madeAfter << QString::fromLatin1(running);
    };
    row("opened, its minutes not gone", {{"0 opened -10 30"}}, "0");
    row("opened, its minutes gone", {{"0 opened -40 30"}}, "");
    row("stopped in the same batch", {{"0 opened -10 30", "0 stopped -5"}}, "");
    row("stopped in a later batch", {{"0 opened -10 30"}, {"0 stopped -5"}}, "");
    row("an earlier opening arriving late", {{"0 stopped -5"}, {"0 opened -10 30"}}, "");
    row("carried on after a restart", {{"0 opened -100 30"}, {"0 resumed -5 45"}}, "0");
    row("a booking does not end the block", {{"0 opened -10 30", "0 booked -9"}}, "0");
    row("slots apart", {{"0 opened -10 30", "1 opened -10 30", "2 opened -20 60"}, {"1 ended -2"}},
        "0 2");
    // A counter whose clock runs ahead: its end is not yet, here.
    row("ended later than now", {{"0 opened -10 60", "0 ended 5"}}, "0");
    row("opened later than now", {{"0 ended -20", "0 opened 5 60"}}, "");
    row("made from the events: stopped", {{"0 opened -10 30"}, {"0 stopped -5"}}, "", true);
    row("made from the events: ended later than now", {{"0 opened -10 60", "0 ended 5"}}, "0",
        true);
    row("made from the events: slots apart",
        {{"0 opened -10 30", "1 opened -10 30", "2 opened -20 60"}, {"1 ended -2"}}, "0 2", true);
}

// Which stations run is the last event of each slot that starts or ends a
// block, up to now, as head office keeps it from the events' inserts (or
// made it from the events already there).
void TestHeadOffice::runningStationsFollowEachSlotsLastEvent()
{
    QFETCH(QList<QStringList>, batches);
    QFETCH(bool, madeAfter);
    QFETCH(QString, running);
    const QUuid cafe = QUuid::createUuid();
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("admin"));
    QSqlQuery q(admin);
    int seq = 0;
    for (const QStringList& batch : batches) {
        QStringList values;
        for (const QString& event : batch) {
            const QStringList w = event.split(u' ');
            values << QStringLiteral("('%1', %2, 'Café Slots', '%3', '%4', 'PC%5', %5, %6)")
                          .arg(cafe.toString(QUuid::WithoutBraces))
                          .arg(++seq)
                          .arg(eventTimeText(now.addSecs(w[2].toLongLong() * 60)), w[1])
                          .arg(w[0].toInt())
                          .arg(w.size() > 3 ? w[3] : QStringLiteral("NULL"));
        }
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO quendrix.events (cafe_id, seq, cafe_name, "
                                       "time_utc, kind, station, slot, minutes) VALUES ") +
                        values.join(u',')),
                 qPrintable(q.lastError().text()));
    }
    if (madeAfter) {
        QVERIFY(q.exec(QStringLiteral("DROP TABLE quendrix.slot_state")));
        QVERIFY(q.exec(QStringLiteral("DROP FUNCTION quendrix.add_to_slot_state() CASCADE")));
        QCOMPARE(headoffice::apply(admin).error(), QString());
    }
    const QString name = QStringLiteral("test-running");
    QCOMPARE(targetFor(kOwner, QStringLiteral("owner-pw")).addConnection(name), QString());
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        const auto read = headOfficeRunningStations(db, now, {cafe});
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QStringList runningSlots;
        for (const RunningStation& r : read.value()) {
            QCOMPARE(r.cafe, QStringLiteral("Café Slots"));
            QCOMPARE(r.station, QStringLiteral("PC%1").arg(r.slot));
            runningSlots << QString::number(r.slot);
        }
        QCOMPARE(runningSlots.join(u' '), running);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestHeadOffice::reportsWindowChoosesCafes_data()
{
    QTest::addColumn<bool>("oneCafe"); // café B alone, else all cafés
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal"); // empty: the figures are shown
    const QString ownerPw = QStringLiteral("owner-pw");
    QTest::newRow("all cafés") << false << kOwner << ownerPw << QString();
    QTest::newRow("one café") << true << kOwner << ownerPw << QString();
    QTest::newRow("wrong password") << false << kOwner << QStringLiteral("not-the-pw")
                                    << QStringLiteral("password authentication failed");
    QTest::newRow("a counter's role")
        << false << kCounterA << QStringLiteral("a-pw") << QStringLiteral("permission denied");
}

// The reports window of café A, set to all cafés or to café B, shows head
// office's takings and events: the two ledgers' sum, or B's own, per day,
// kind, station and café, and their events; a head office it cannot read
// shows why, and no figures.
void TestHeadOffice::reportsWindowChoosesCafes()
{
    QFETCH(bool, oneCafe);
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    Counter a(QStringLiteral("Café Nord"), targetFor(kCounterA, QStringLiteral("a-pw")));
    Counter b(QStringLiteral("Café Süd"), targetFor(kCounterB, QStringLiteral("b-pw")));
    QCOMPARE(a.bookAndShip({{6, 0}, {3, 4}}), QString()); // day 4 outside the range below
    QCOMPARE(b.bookAndShip({{5, 0}, {4, 1}}), QString());
    const QDate from(2026, 1, 15);
    const QDate to(2026, 1, 17);

    TakingsReport expected;
    expected.from = from;
    expected.to = to;
    QMap<QString, Takings> perCafe;
    QList<LedgerEvent> events;
    const bool readable = refusal.isEmpty();
    for (Counter* c : {&a, &b}) {
        if (!readable || (oneCafe && c == &a))
            continue;
        addLedger(*c, from, to, expected, perCafe);
        addEvents(*c, from, to, events);
        if (QTest::currentTestFailed())
            return;
    }
    sortAsHeadOffice(events, {{a.cafe.name, a.cafe.id}, {b.cafe.name, b.cafe.id}});

    RecordedMessages messages;
    ReportsWindow window(a.f.ledger, messages, a.f.regional, a.f.clock);
    QVERIFY(!window.ComboCafes->isVisibleTo(&window));
    window.setHeadOffice(targetFor(role, password));
    QVERIFY(window.ComboCafes->isVisibleTo(&window));
    window.setRange(from, to);
    QSignalSpy shown(&window, &ReportsWindow::headOfficeShown);
    window.ComboCafes->setCurrentIndex(1); // all cafés: read at once
    // While head office is read, the choice and the show button are off.
    QVERIFY(!window.ComboCafes->isEnabled());
    QVERIFY(!window.ButtonShow->isEnabled());
    QVERIFY(shown.wait(30000));
    if (oneCafe) {
        QCOMPARE(window.ComboCafes->count(), 4);
        const int chosen = window.ComboCafes->findText(b.cafe.name);
        QVERIFY(chosen > 1);
        window.ComboCafes->setCurrentIndex(chosen);
        QVERIFY(shown.wait(30000));
        QCOMPARE(window.ComboCafes->currentText(), b.cafe.name);
    }
    QVERIFY(window.ComboCafes->isEnabled());
    QVERIFY(window.ButtonShow->isEnabled());

    const RegionalSettings& regional = a.f.regional;
    QCOMPARE(shownRows(window.table(ReportsWindow::DaysTab), regional),
             shownRows(takingsByDayTable(expected), regional));
    QCOMPARE(shownRows(window.table(ReportsWindow::KindsTab), regional),
             shownRows(takingsByKindTable(expected), regional));
    QCOMPARE(shownRows(window.table(ReportsWindow::StationsTab), regional),
             shownRows(takingsByStationTable(expected), regional));
    QCOMPARE(shownRows(window.table(ReportsWindow::CafesTab), regional),
             shownRows(takingsByCafeTable(perCafe, expected.total), regional));
    // Head office's events, never this café's in their place; the café's
    // name beside each when they are of several.
    QVERIFY(!readable || !events.isEmpty());
    QCOMPARE(shownRows(window.table(ReportsWindow::EventsTab), regional),
             shownRows(eventsTable(events, !oneCafe), regional));
    QVERIFY(window.Tabs->isTabVisible(ReportsWindow::CafesTab));
    const QString summary = window.LabelSummary->text();
    if (!readable) {
        QVERIFY2(summary.contains(refusal), qPrintable(summary));
        QVERIFY(!summary.contains(password));
    }

    // Back to this café: the ledger's own, as without a head office.
    window.ComboCafes->setCurrentIndex(0);
    QVERIFY(window.ComboCafes->isEnabled());
    QVERIFY(window.ButtonShow->isEnabled());
    QVERIFY(!window.Tabs->isTabVisible(ReportsWindow::CafesTab));
    const auto own = takingsOf(a.f.ledger, from, to, regional);
    QCOMPARE(shownRows(window.table(ReportsWindow::DaysTab), regional),
             shownRows(takingsByDayTable(std::get<TakingsReport>(own)), regional));
    QVERIFY(!window.table(ReportsWindow::EventsTab).rows.isEmpty());
}

void TestHeadOffice::setupToolMakesTheSchema_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QString admin = QLatin1String(test::PostgresCluster::superuser);
    QTest::newRow("made again")
        << m_cluster.uri(admin) << true << 0
        << QStringLiteral("schema quendrix version %1").arg(headoffice::version);
    QTest::newRow("a wrong password")
        << m_cluster.uri(admin) << false << 1 << QStringLiteral("password authentication failed");
    QTest::newRow("a password in the address")
        << m_cluster.uri(admin).replace(admin + u'@', admin + QStringLiteral(":hunter2@")) << true
        << 2 << QStringLiteral("holds a password");
}

// quendrix-setup head-office, as an owner runs it.
void TestHeadOffice::setupToolMakesTheSchema()
{
    QFETCH(QString, uri);
    QFETCH(bool, rightPassword);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const QString file = rightPassword ? m_cluster.adminPasswordFile()
                                       : m_cluster.writeSecret(QStringLiteral("wrong.pw"),
                                                               QStringLiteral("hunter2"));
    // A head office with rows already: running the tool again keeps them
    // and counts them once.
    Counter a(QStringLiteral("Café Nord"), targetFor(kCounterA, QStringLiteral("a-pw")));
    QCOMPARE(a.book(3, 0), QString());
    QCOMPARE(a.shipAll(), QString());
    QProcess tool;
    tool.start(qEnvironmentVariable("QUENDRIX_TEST_TOOLS_DIR") + QStringLiteral("/quendrix-setup"),
               {QStringLiteral("head-office"), QStringLiteral("--url"), uri,
                QStringLiteral("--password-file"), file});
    QVERIFY(tool.waitForFinished(30000));
    const QString out =
        QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), exitCode);
    QVERIFY2(out.contains(says), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("hunter2")), qPrintable(out));
    // The counters go on shipping into what is there.
    QCOMPARE(a.book(2, 1), QString());
    QCOMPARE(a.shipAll(), QString());
    QCOMPARE(headOfficeTotals(a.cafe), a.localTotals());
}

std::pair<int, QString> TestHeadOffice::runSetup(const QStringList& args)
{
    QProcess tool;
    tool.start(qEnvironmentVariable("QUENDRIX_TEST_TOOLS_DIR") + QStringLiteral("/quendrix-setup"),
               args);
    if (!tool.waitForFinished(30000))
        return {-1, tool.errorString()};
    return {tool.exitCode(),
            QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError())};
}

void TestHeadOffice::setupToolMakesACounterRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("cafe"); // "A": café A's id, which counter_a sends for
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTest::newRow("a new counter") << QStringLiteral("cafe_nord") << fresh << 0
                                   << QStringLiteral("role cafe_nord sends for café ") + fresh;
    // The name is quoted where it goes into a statement: it names a role, nothing more.
    QTest::newRow("a name that is not a plain word")
        << QStringLiteral("x\"; DROP TABLE quendrix.bookings; --") << fresh << 0
        << QStringLiteral("sends for café");
    QTest::newRow("a café another counter's role sends for")
        << QStringLiteral("cafe_sued") << QStringLiteral("A") << 1
        << QStringLiteral("is sent by role counter_a");
    QTest::newRow("a role that is not a counter's")
        << kOwner << fresh << 1 << QStringLiteral("is not a counter's");
    QTest::newRow("no café id") << QStringLiteral("cafe_west") << QString() << 2
                                << QStringLiteral("needs --url URL, --name ROLE and --cafe-id ID");
}

// quendrix-setup head-office-counter, as head office's administrator runs
// it: the role made, bound to its café, and then sending for it alone.
void TestHeadOffice::setupToolMakesACounterRole()
{
    QFETCH(QString, role);
    QFETCH(QString, cafe);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    Counter a(QStringLiteral("Café Nord"), targetFor(kCounterA, QStringLiteral("a-pw")));
    QCOMPARE(a.bindError, QString());
    if (cafe == QLatin1String("A"))
        cafe = a.cafe.id.toString(QUuid::WithoutBraces);
    QStringList args{QStringLiteral("head-office-counter"),
                     QStringLiteral("--url"),
                     m_cluster.uri(QLatin1String(test::PostgresCluster::superuser)),
                     QStringLiteral("--password-file"),
                     m_cluster.adminPasswordFile(),
                     QStringLiteral("--name"),
                     role};
    if (!cafe.isEmpty())
        args << QStringLiteral("--cafe-id") << cafe;
    const auto [code, out] = runSetup(args);
    QVERIFY2(out.contains(says), qPrintable(out));
    QCOMPARE(code, exitCode);

    QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("admin"));
    QSqlQuery q(admin);
    QVERIFY(q.exec(QStringLiteral("SELECT to_regclass('quendrix.bookings') IS NOT NULL")));
    QVERIFY(q.next() && q.value(0).toBool());
    q.prepare(QStringLiteral("SELECT cafe_id::text FROM quendrix.counter_cafes WHERE role = ?"));
    q.addBindValue(role);
    QVERIFY(q.exec());
    const QString bound = q.next() ? q.value(0).toString() : QString();
    if (exitCode != 0) {
        QCOMPARE(bound, QString());
        return;
    }
    QCOMPARE(bound, cafe);
    if (role != QLatin1String("cafe_nord"))
        return;
    // Its password set apart, the new role sends its café's rows, and no other's.
    QVERIFY(q.exec(QStringLiteral("ALTER ROLE cafe_nord PASSWORD 'n-pw'")));
    Counter nord(QStringLiteral("Café Nord"), targetFor(role, QStringLiteral("n-pw")), Bind::No);
    nord.sendAs(QUuid::fromString(cafe));
    QCOMPARE(nord.book(2, 0), QString());
    QCOMPARE(nord.shipAll(), QString());
    QCOMPARE(headOfficeTotals(nord.cafe), nord.localTotals());
    nord.sendAs(a.cafe.id);
    QCOMPARE(nord.book(1, 1), QString());
    const QString refused = nord.shipAll();
    QVERIFY2(refused.contains(QLatin1String("not for cafe")), qPrintable(refused));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM quendrix.counter_cafes WHERE role = 'cafe_nord'")));
    QVERIFY(q.exec(QStringLiteral("DROP ROLE cafe_nord")));
}

void TestHeadOffice::addressIsCheckedBeforeAnyConnection_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::newRow("socket folder")
        << QStringLiteral("postgresql://cafe1@/chain?host=/run/postgresql")
        << QStringLiteral("cafe1@/run/postgresql/chain");
    QTest::newRow("host and port") << QStringLiteral("postgresql://cafe1@ho.example:5433/chain")
                                   << QStringLiteral("cafe1@ho.example:5433/chain");
    QTest::newRow("a password in the address")
        << QStringLiteral("postgresql://cafe1:secret@ho.example/chain") << QString();
    QTest::newRow("a password parameter")
        << QStringLiteral("postgresql://cafe1@ho.example/chain?password=secret") << QString();
    QTest::newRow("no database") << QStringLiteral("postgresql://cafe1@ho.example") << QString();
    QTest::newRow("not postgresql")
        << QStringLiteral("mysql://cafe1@ho.example/chain") << QString();
}

void TestHeadOffice::addressIsCheckedBeforeAnyConnection()
{
    QFETCH(QString, uri);
    QFETCH(QString, shown);
    const auto parsed = HeadOfficeTarget::parse(uri);
    if (shown.isEmpty()) {
        QVERIFY(!parsed.ok());
        QVERIFY(!parsed.error().isEmpty());
        QVERIFY2(!parsed.error().contains(QLatin1String("secret")), qPrintable(parsed.error()));
        return;
    }
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    QCOMPARE(parsed->shown(), shown);
}

QTEST_MAIN(TestHeadOffice)
#include "TestHeadOffice.moc"
