/*
 * Runs the web service against a real PostgreSQL head office and compares its HTTP answers with
 * what two counters' own ledgers hold. initTestCase() builds the lasting state once: the cluster,
 * the roles, the bookings and station events, shipped to head office, and the owners file. init()
 * then puts a new WebApp and WebServer on a free port for the case, with the manual clock back at
 * 10:30. Sessions and failed logins therefore end with a case, while the cluster and the ledgers
 * carry over, along with whatever a case adds to them. For that reason expected figures are worked
 * out from the ledgers when needed, and cases that alter head office directly undo it.
 */
#include "Html.h"
#include "Language.h"
#include "ReportTable.h"
#include "TakingsReport.h"
#include "WebFixture.h"
#include "support/HeadOfficeCluster.h"
#include "support/ManualClock.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QTest>
#include <tuple>

using namespace quendrix;
using namespace quendrix::web;

namespace {
// The CREATE ROLE statement in initTestCase() spells this name out again, so the two must change
// together.
const QString kOwnerRole = QStringLiteral("owner_reports");
// The login bodies carry this without percent-encoding, so it must hold only characters that stand
// for themselves in a form body.
const QByteArray kOwnerPassword = "right-password-1";
// A café whose name is markup: it must read as text.
const QString kMarkupCafe = QStringLiteral("<script>alert(1)</script> & Co");
const QString kPlainCafe = QStringLiteral("Café Nour");
// The days the counters booked on; the service's today is the second.
const QDate kFirstDay(2026, 1, 15);
// Several requests and expected texts write this date out, as 2026-01-16 or 16/01/2026, so moving
// it means changing them too.
const QDate kToday(2026, 1, 16);
// The recorded events are placed around 10:30: a different time changes which stations still count
// as running.
const QDateTime kNow(kToday, QTime(10, 30));
// What no answer may ever show.
const QList<QByteArray> kSecrets = {"SELECT",       "quendrix.", "ho_admin",    "postgresql://",
                                    kOwnerPassword, "owner-pw",  "admin-secret"};
} // namespace

// The real service on loopback over a real head office that two counters
// ship to: the table of requests (logged out, wrong and right passwords,
// expired, forged and altered cookies, values that look like SQL or run
// long, markup in a café's name, ten years) and the takings and running
// stations checked against the counters' own ledgers.
class TestWebService : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() and cleanupTestCase() once, and init() and cleanup() around
    // every case, each data row included. Cases run in the order declared here, so a later one
    // meets the bookings and the restarted cluster an earlier one left.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void requestTable_data();
    void requestTable();
    void takingsEqualTheCountersLedgers_data();
    void takingsEqualTheCountersLedgers();
    void runningStationsAreThoseTheCountersLeftRunning();
    void failedLoginsAreBoundedPerName();
    void headOfficeDownShowsNoDetail();
    void cafeListIsReadAgainAfterAMinute();
    void takingsFollowEveryChangeAtHeadOffice_data();
    void takingsFollowEveryChangeAtHeadOffice();
    void httpsMarksCookiesSecureAndServesNoPlainHttp();
    void browserSeesTheLedgers();

private:
    // Both parsing steps take value() at once, so the role must give a URI that HeadOfficeTarget
    // accepts.
    HeadOfficeTarget targetFor(const QString& role, const QString& password);
    // Runs sql as head office's administrator; the error text, empty when it went through.
    QString runAsAdmin(const QString& sql);
    // Gives the bare value of the session cookie, or an empty array when the login set none.
    QByteArray login();
    test::HttpReply get(const QByteArray& target, const QByteArray& session,
                        const QByteArray& language = "en");

    // Members are destroyed in reverse order, so the cluster outlives the counters that ship to
    // it, and the clock outlives the service built on it.
    test::PostgresCluster m_cluster;
    std::unique_ptr<test::WebCounter> m_a;
    std::unique_ptr<test::WebCounter> m_b;
    QTemporaryDir m_dir;
    QString m_owners;
    // Formats the expected numbers as well as the service's, so both sides of a comparison follow
    // the same settings.
    RegionalSettings m_regional{QLocale::c()};
    test::ManualClock m_clock{kNow};
    // The server is built over the app, so wherever the two are dropped or replaced the server
    // goes first.
    std::unique_ptr<WebApp> m_app;
    std::unique_ptr<WebServer> m_server;
    quint16 m_port = 0;
};

// The password goes into a file named after the role, and the target carries that file's path. A
// second call for the same role uses the same file name, as happens for the owner role before
// every case.
HeadOfficeTarget TestWebService::targetFor(const QString& role, const QString& password)
{
    HeadOfficeTarget target = HeadOfficeTarget::parse(m_cluster.uri(role)).value();
    target.passwordFile = m_cluster.writeSecret(role + QStringLiteral(".pw"), password);
    return target;
}

// The statement is run as given, so callers put their values into the text themselves. They pass
// generated ids, fixed table names and fixed dates.
QString TestWebService::runAsAdmin(const QString& sql)
{
    HeadOfficeTarget admin =
        HeadOfficeTarget::parse(m_cluster.uri(QLatin1String(m_cluster.superuser))).value();
    admin.passwordFile = m_cluster.adminPasswordFile();
    return test::runSql(admin, QStringLiteral("test-admin"), sql);
}

// The steps depend on their order. The schema comes before the roles, the counters before their
// roles because a role is made for a café's id, and the roles before anything is shipped. A failed
// check returns at once and leaves the later steps undone.
void TestWebService::initTestCase()
{
    // The service keeps the English sources in its shown texts and
    // translates each page (main.cpp installs no language): so here too.
    installLanguage(*QCoreApplication::instance(), QStringLiteral("en"), false);
    const QString started = m_cluster.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    HeadOfficeTarget admin =
        HeadOfficeTarget::parse(m_cluster.uri(QLatin1String(m_cluster.superuser))).value();
    admin.passwordFile = m_cluster.adminPasswordFile();
    // The fixture's calls report trouble as text and success as an empty string, hence the
    // comparisons with QString() throughout.
    QCOMPARE(admin.addConnection(QStringLiteral("admin")), QString());
    {
        // The false keeps database() from opening the connection itself, so that open() below can
        // report the error.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"), false);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QCOMPARE(headoffice::apply(db).error(), QString());
        QSqlQuery q(db);
        m_a = std::make_unique<test::WebCounter>(
            kMarkupCafe, targetFor(QStringLiteral("counter_a"), QStringLiteral("a-pw")));
        m_b = std::make_unique<test::WebCounter>(
            kPlainCafe, targetFor(QStringLiteral("counter_b"), QStringLiteral("b-pw")));
        // Each counter's role made for its café, as head office's administrator does.
        for (const auto& [counter, name, password] : {std::tuple{m_a.get(), "counter_a", "a-pw"},
                                                      std::tuple{m_b.get(), "counter_b", "b-pw"}}) {
            // PostgreSQL takes no bound parameters in ALTER ROLE, so the role and password are
            // placed in the text. Both are plain literals from the list above, and the password
            // matches the one given to that counter's target.
            const QString role = QLatin1String(name);
            QCOMPARE(headoffice::makeCounter(db, role, counter->cafe.id).error(), QString());
            QVERIFY2(q.exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'")
                                .arg(role, QLatin1String(password))),
                     qPrintable(q.lastError().text()));
        }
        // IN ROLE needs quendrix_reports to exist already, so this has to follow the schema step.
        QVERIFY2(
            q.exec(QStringLiteral(
                "CREATE ROLE owner_reports LOGIN PASSWORD 'owner-pw' IN ROLE quendrix_reports")),
            qPrintable(q.lastError().text()));
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed; the block
    // above ends both first.
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    for (auto* c : {m_a.get(), m_b.get()}) {
        QCOMPARE(c->f.createError, QString());
    }
    // Both cafés have takings today, but only A has any on the first day. B's older booking falls
    // on 2023-01-15, which the four-year case and the ten-year request rely on: the latter looks
    // for 2023 in the page title.
    QCOMPARE(m_a->book(kFirstDay, 7), QString());
    QCOMPARE(m_a->book(kToday, 5), QString());
    QCOMPARE(m_b->book(kFirstDay.addYears(-3), 4), QString());
    QCOMPARE(m_b->book(kToday, 9), QString());
    // The slots as the boards left them at the service's now (10:30): A's
    // forty-first slot (a hall's) runs until 10:50, its second ran out at
    // 10:05; B's third was stopped, its fourth carried on after a restart
    // with 45 minutes.
    const QDate d = kToday;
    // Slots count from 0 here and from 1 on the page, so 40 is shown as 41.
    QCOMPARE(m_a->record(QDateTime(d, QTime(10, 20)), EventKind::Opened, 40,
                         QStringLiteral("PC-RUN-A"), 30),
             QString());
    QCOMPARE(m_a->record(QDateTime(d, QTime(10, 0)), EventKind::Opened, 1,
                         QStringLiteral("PC-OVER-A"), 5),
             QString());
    // Sixty minutes from 10:10 would last until 11:10, so it is the stop at 10:15 alone that keeps
    // this station off the page at 10:30.
    QCOMPARE(m_b->record(QDateTime(d, QTime(10, 10)), EventKind::Opened, 2,
                         QStringLiteral("PC-STOP-B"), 60),
             QString());
    QCOMPARE(m_b->record(QDateTime(d, QTime(10, 15)), EventKind::Stopped, 2,
                         QStringLiteral("PC-STOP-B")),
             QString());
    // Twenty minutes from 9:00 ended at 9:20. The station counts as running only through the later
    // Resumed event: 10:25 plus 45 minutes gives 11:10.
    QCOMPARE(m_b->record(QDateTime(d, QTime(9, 0)), EventKind::Opened, 3,
                         QStringLiteral("PC-RUN-B"), 20),
             QString());
    QCOMPARE(m_b->record(QDateTime(d, QTime(10, 25)), EventKind::Resumed, 3,
                         QStringLiteral("PC-RUN-B"), 45),
             QString());
    // The service reads head office and not the ledgers, so shipping has to come after all the
    // bookings and events above.
    QCOMPARE(m_a->shipAll(), QString());
    QCOMPARE(m_b->shipAll(), QString());

    // Written once and kept for the whole run; every WebApp gets the same path.
    m_owners = m_dir.filePath(QStringLiteral("owners"));
    QCOMPARE(OwnerStore(m_owners).setOwner(QStringLiteral("owner"), kOwnerPassword), QString());
    // The running-stations case expects times such as 16/01/2026 10:20:00, so these formats must
    // be set before init() builds the first service.
    m_regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    m_regional.setLongTimeFormat(QStringLiteral("hh:mm:ss"));
}

// The service goes before the cluster it reads from. When cleanup() has already dropped both
// pointers the resets do nothing.
void TestWebService::cleanupTestCase()
{
    m_server.reset();
    m_app.reset();
    QCOMPARE(m_cluster.stop(), QString());
}

// The cluster may be down here if the outage case failed between its stop and its resume; starting
// it again keeps that failure from spreading to the cases after it.
void TestWebService::init()
{
    // Each case meets a service just started: no session, no failures.
    if (!m_cluster.running())
        QCOMPARE(m_cluster.resume(), QString());
    // Cases move the clock forward, by up to a whole session lifetime, so it is put back before
    // the new service is built.
    m_clock.set(kNow);
    WebApp::Options options;
    options.ownersFile = m_owners;
    options.headOffice = targetFor(kOwnerRole, QStringLiteral("owner-pw"));
    m_app = std::make_unique<WebApp>(m_clock, options, m_regional);
    m_server = std::make_unique<WebServer>(*m_app);
    // Port 0 lets the system choose a free one; listen() returns the port taken, and 0 is treated
    // as failure.
    m_port = m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    QVERIFY(m_port != 0);
}

void TestWebService::cleanup()
{
    m_server.reset();
    m_app.reset();
}

// Posts the right name and password, then searches the Set-Cookie headers for the session. The
// prefix quendrix_session= is 17 characters long, so for "quendrix_session=abc; Path=/" the
// semicolon is at 20 and mid(17, 3) gives abc. Callers compare the length with 43 where they need
// to know that the login worked.
QByteArray TestWebService::login()
{
    const test::HttpReply r =
        test::httpRequest(m_port, "POST", "/login", {}, "name=owner&password=" + kOwnerPassword);
    for (const QByteArray& cookie : r.headers("Set-Cookie")) {
        if (cookie.startsWith("quendrix_session="))
            return cookie.mid(17, cookie.indexOf(';') - 17);
    }
    return {};
}

// With an empty session no Cookie header is sent at all, which makes the request a logged-out one.
test::HttpReply TestWebService::get(const QByteArray& target, const QByteArray& session,
                                    const QByteArray& language)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Accept-Language", language}};
    if (!session.isEmpty())
        headers.append({"Cookie", "quendrix_session=" + session});
    return test::httpRequest(m_port, "GET", target, headers);
}

// Each row is one request with its expected status, a text that must appear and, if given, one
// that must not. The cookie column holds a word, not a cookie: requestTable() turns it into a real
// session, since none exists until the case's service is running.
void TestWebService::requestTable_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("cookie"); // none, valid, expired, forged, altered, ended
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("shows"); // in the headers or the body
    QTest::addColumn<QByteArray>("lacks"); // in the body
    const QByteArray none;
    // The two defaults fit most rows: nothing forbidden in the answer, and a browser that asks for
    // English.
    const auto row = [](const char* name, const char* method, const QByteArray& target,
                        const QByteArray& body, const char* cookie, int status,
                        const QByteArray& shows, const QByteArray& lacks = {},
                        const QByteArray& language = "en") {
        QTest::newRow(name) << QByteArray(method) << target << body << QString::fromLatin1(cookie)
                            << language << status << shows << lacks;
    };
    row("logged out: the login page", "GET", "/", none, "none", 303, "Location: /login");
    row("the login page", "GET", "/login", none, "none", 200, "type=\"password\"");
    // This row and the next expect the same status and message, so an answer does not tell a wrong
    // password from an unknown name.
    row("wrong password", "POST", "/login", "name=owner&password=wrong-password", "none", 401,
        "Wrong name or password.", "quendrix_session=");
    row("unknown owner", "POST", "/login", "name=nobody&password=" + kOwnerPassword, "none", 401,
        "Wrong name or password.", "quendrix_session=");
    // The session value differs from login to login, so the text sought begins after it. 28800
    // seconds are eight hours.
    row("right password", "POST", "/login", "name=owner&password=" + kOwnerPassword, "none", 303,
        "; Path=/; Max-Age=28800; HttpOnly; SameSite=Strict");
    row("expired cookie", "GET", "/", none, "expired", 303, "Location: /login");
    row("forged cookie", "GET", "/", none, "forged", 303, "Location: /login");
    row("altered cookie", "GET", "/", none, "altered", 303, "Location: /login");
    row("cookie after logging out", "GET", "/", none, "ended", 303, "Location: /login");
    row("logged in", "GET", "/", none, "valid", 200, "Stations running now");
    // The name must appear escaped in its table cell, and "<script" may not occur anywhere in the
    // page. A page that gained a script element of its own would fail this row too.
    row("a café name with markup", "GET", "/?period=month", none, "valid", 200,
        "<td dir=\"auto\" class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co</td>",
        "<script");
    // The value decodes to ' OR 1=1--, which is no café id. It is refused with 400 and not
    // repeated in the answer.
    row("sql-looking café", "GET", "/?cafe=%27%20OR%201%3D1--", none, "valid", 400,
        "The request was refused.", "OR 1=1");
    // A station is free text, so this is accepted and comes back escaped in the search field.
    // PC-RUN-A has an event in the same month; its absence shows that the text was compared as a
    // name and did not widen the query.
    row("sql-looking station is only a name", "GET",
        "/events?period=month&station=x%27%20OR%20%271%27%3D%271", none, "valid", 200,
        "value=\"x&#39; OR &#39;1&#39;=&#39;1\"", "PC-RUN-A");
    row("a space written as + by a form", "GET", "/events?period=month&station=PC+1", none, "valid",
        200, "value=\"PC 1\"");
    row("over-long value", "GET", "/?period=" + QByteArray(65, 'x'), none, "valid", 400,
        "The request was refused.");
    row("over-long station", "GET", "/events?station=" + QByteArray(65, 'x'), none, "valid", 400,
        "The request was refused.");
    // Both ends count: 17 January 2016 to 16 January 2026 is exactly ten years, the longest range
    // allowed.
    row("a range of ten years", "GET", "/?period=range&from=2016-01-17&to=2026-01-16", none,
        "valid", 200, "<title>2023: ");
    // A well-formed range that is too long gets a message of its own, unlike the malformed date in
    // the next row.
    row("a range of eleven years", "GET", "/?period=range&from=2015-01-16&to=2026-01-16", none,
        "valid", 400, "A range is at most ten years.");
    row("a day that is not", "GET", "/?period=range&from=2026-02-30&to=2026-03-01", none, "valid",
        400, "The request was refused.");
    // An unknown path is 404 whether or not the visitor is logged in, while a known page such as /
    // sends a logged-out visitor to /login.
    row("unknown path", "GET", "/admin", none, "valid", 404, "There is no such page.");
    row("unknown path, logged out", "GET", "/../etc/passwd", none, "none", 404,
        "There is no such page.");
    // A known path with the wrong method names the right one in the Allow header. For /logout this
    // means that following a plain link cannot end a session.
    row("wrong method", "DELETE", "/", none, "valid", 405, "Allow: GET");
    row("log out is a POST", "GET", "/logout", none, "valid", 405, "Allow: POST");
    row("over-long body", "POST", "/login", "name=owner&password=" + QByteArray(5000, 'x'), "none",
        413, "The request was refused.");
    row("arabic from the browser", "GET", "/", none, "valid", 200,
        QStringLiteral("dir=\"rtl\"><head><meta charset=\"utf-8\">").toUtf8() + "", "",
        "ar-DZ,ar;q=0.9");
    // The link's lang=en wins over a browser that asks for Arabic, and the choice is stored in a
    // cookie.
    row("english by the link", "GET", "/?lang=en", none, "valid", 200,
        "Set-Cookie: quendrix_lang=en; Path=/", "dir=\"rtl\"", "ar");
}

// Every row other than "none" begins with a real login, and the session is then spoiled as the row
// asks. The request goes out with whatever cookie results, and the answer is checked for its
// status, its texts and the secrets.
void TestWebService::requestTable()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QString, cookie);
    QFETCH(QByteArray, language);
    QFETCH(int, status);
    QFETCH(QByteArray, shows);
    QFETCH(QByteArray, lacks);
    QByteArray session;
    if (cookie != QLatin1String("none")) {
        session = login();
        // This also catches a failed login, which gives an empty session and would make the
        // request a logged-out one unnoticed.
        QCOMPARE(session.size(), 43);
    }
    if (cookie == QLatin1String("expired")) {
        m_clock.advanceSecs(Sessions::lifetimeSecs);
    } else if (cookie == QLatin1String("forged")) {
        // As long as a real session, so it is its value and not its length that gets it refused.
        session = QByteArray(43, 'A');
    } else if (cookie == QLatin1String("altered")) {
        // Changes exactly one character, whatever was there: an x becomes y, anything else becomes
        // x.
        session[20] = session[20] == 'x' ? 'y' : 'x';
    } else if (cookie == QLatin1String("ended")) {
        // The old cookie is sent again after this, so the session must have ended in the service
        // and not just in the browser.
        QCOMPARE(test::httpRequest(m_port, "POST", "/logout",
                                   {{"Cookie", "quendrix_session=" + session}})
                     .status,
                 303);
    }
    QList<QPair<QByteArray, QByteArray>> headers{{"Accept-Language", language}};
    if (!session.isEmpty())
        headers.append({"Cookie", "quendrix_session=" + session});
    const test::HttpReply r = test::httpRequest(m_port, method, target, headers, body);
    QVERIFY2(r.status == status, r.head.constData());
    // Header and body are searched as one text, so a row can look for Location or Allow as easily
    // as for page content.
    QVERIFY2((r.head + "\r\n" + r.body).contains(shows), r.head.constData());
    // An empty text is contained in every answer, so rows without a forbidden text must skip this
    // check. For a 401 the header is searched as well, because a session cookie would appear
    // there.
    if (!lacks.isEmpty())
        QVERIFY2(!r.body.contains(lacks) && (r.status != 401 || !r.head.contains(lacks)),
                 r.body.left(2000).constData());
    for (const QByteArray& secret : kSecrets)
        QVERIFY2(!r.body.contains(secret), secret.constData());
}

// The café is given as a letter because its id is random; the test looks up the counter and takes
// the id from it.
void TestWebService::takingsEqualTheCountersLedgers_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("cafe"); // "", "A" or "B"
    QTest::newRow("today, every café") << kToday << kToday << QString();
    QTest::newRow("two days, the markup café") << kFirstDay << kToday << QStringLiteral("A");
    QTest::newRow("four years, the other café")
        << kToday.addYears(-4) << kToday << QStringLiteral("B");
}

// What the page shows for a café is what its counter's ledger holds, and the
// other café is not in it.
void TestWebService::takingsEqualTheCountersLedgers()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, cafe);
    const QByteArray session = login();
    QByteArray target = "/?period=range&from=" + from.toString(Qt::ISODate).toLatin1() +
                        "&to=" + to.toString(Qt::ISODate).toLatin1();
    // Without a café in the request the page covers both; with one, the other counter moves to the
    // side that must not appear.
    QList<test::WebCounter*> shown{m_a.get(), m_b.get()};
    if (!cafe.isEmpty()) {
        test::WebCounter* c = cafe == QLatin1String("A") ? m_a.get() : m_b.get();
        target += "&cafe=" + c->cafe.id.toString(QUuid::WithoutBraces).toLatin1();
        shown = {c};
    }
    const test::HttpReply r = get(target, session);
    QCOMPARE(r.status, 200);
    const QString page = QString::fromUtf8(r.body);
    // Builds the name, blocks, minutes and amount cells exactly as the page writes them, so a
    // change to the table's markup has to be made here too. The total row below uses the same
    // cells.
    const auto cells = [&](const QString& first, const Takings& t) {
        return QStringLiteral("<td dir=\"auto\" class=\"name\">%1</td><td class=\"n\">%2</td><td "
                              "class=\"n\">%3</td><td class=\"n\">%4</td>")
            .arg(html(first))
            .arg(t.blocks)
            .arg(t.minutes)
            .arg(m_regional.numberText(t.amount));
    };
    Takings all;
    for (test::WebCounter* c : {m_a.get(), m_b.get()}) {
        // The expected figures come from the counter's ledger, not from head office. Index 0 is
        // the report; the check stops the case with a clear failure before std::get would throw on
        // another alternative.
        const auto own = takingsOf(c->f.ledger, from, to, c->f.regional);
        QCOMPARE(own.index(), 0u);
        const Takings t = std::get<TakingsReport>(own).total;
        const bool isShown = shown.contains(c);
        if (isShown) {
            all += t;
            // A café without bookings in the period is not required to have a row, so only its
            // zero share of the total counts.
            if (t.blocks > 0)
                QVERIFY2(page.contains(cells(c->cafe.name, t)), qPrintable(cells(c->cafe.name, t)));
        }
        // The whole name cell is searched for, not the bare name, because the café may still be
        // listed among the choices of the page's filter.
        if (!isShown)
            QVERIFY(!page.contains(QStringLiteral("<td dir=\"auto\" class=\"name\">") +
                                   html(c->cafe.name) + u'<'));
    }
    // Without this, a period with no bookings would compare zeros with zeros and prove nothing.
    QVERIFY(all.blocks > 0);
    QVERIFY2(
        page.contains(
            QStringLiteral("<p class=\"amount\">%1</p>").arg(m_regional.numberText(all.amount))),
        qPrintable(m_regional.numberText(all.amount)));
    QVERIFY(page.contains(QStringLiteral("<tr class=\"total\">") +
                          cells(QStringLiteral("Total"), all)));
}

void TestWebService::runningStationsAreThoseTheCountersLeftRunning()
{
    const QByteArray session = login();
    const test::HttpReply r = get("/", session);
    QCOMPARE(r.status, 200);
    const QString page = QString::fromUtf8(r.body);
    // The checks look only inside this section, so a station named elsewhere on the page can
    // neither satisfy nor break them.
    const qsizetype at = page.indexOf(QLatin1String("<section id=\"running\">"));
    QVERIFY(at >= 0);
    const QString running = page.mid(at, page.indexOf(QLatin1String("</section>"), at) - at);
    // The expected row, with the slot counted from 1. The cafe and station go into one arg() call,
    // which fills %1 and %2 together; the calls after it take the lowest markers left.
    const auto row = [&](const QString& cafe, const QString& station, int slot, const QTime& since,
                         const QTime& until) {
        return QStringLiteral(
                   "<tr><td dir=\"auto\">%1</td><td dir=\"auto\" class=\"name\">%2</td><td "
                   "class=\"n\">%3</td><td dir=\"auto\">16/01/2026 %4</td><td "
                   "dir=\"auto\">16/01/2026 "
                   "%5</td></tr>")
            .arg(html(cafe), station)
            .arg(slot)
            .arg(since.toString(QStringLiteral("hh:mm:ss")),
                 until.toString(QStringLiteral("hh:mm:ss")));
    };
    QVERIFY2(running.contains(
                 row(kMarkupCafe, QStringLiteral("PC-RUN-A"), 41, QTime(10, 20), QTime(10, 50))),
             qPrintable(running));
    QVERIFY2(running.contains(
                 row(kPlainCafe, QStringLiteral("PC-RUN-B"), 4, QTime(10, 25), QTime(11, 10))),
             qPrintable(running));
    QVERIFY(!running.contains(QLatin1String("PC-OVER-A")));
    QVERIFY(!running.contains(QLatin1String("PC-STOP-B")));
    // One café's page shows only its own.
    const test::HttpReply b =
        get("/?cafe=" + m_b->cafe.id.toString(QUuid::WithoutBraces).toLatin1(), session);
    QVERIFY(b.body.contains("PC-RUN-B"));
    QVERIFY(!b.body.contains("PC-RUN-A"));
    // Later, A's block has run out; B's goes on.
    m_clock.set(kNow.addSecs(25 * 60));
    // It is now 10:55, past A's 10:50 but before B's 11:10. Nothing was shipped in between, so the
    // station drops out by the service's clock alone.
    const test::HttpReply later = get("/", session);
    QVERIFY(!later.body.contains("PC-RUN-A"));
    QVERIFY(later.body.contains("PC-RUN-B"));
}

void TestWebService::failedLoginsAreBoundedPerName()
{
    // All of these guesses, the last included, are still answered as wrong passwords; the bound
    // applies from the next attempt on.
    for (int i = 0; i < LoginGuard::maxFailuresPerName; ++i)
        QCOMPARE(test::httpRequest(m_port, "POST", "/login", {},
                                   "name=owner&password=guess-" + QByteArray::number(i))
                     .status,
                 401);
    // Bounded: the right password is refused too, and says nothing of it.
    const test::HttpReply bounded =
        test::httpRequest(m_port, "POST", "/login", {}, "name=owner&password=" + kOwnerPassword);
    QCOMPARE(bounded.status, 429);
    QVERIFY(!bounded.head.contains("quendrix_session"));
    // The clock has not moved since the failures, so the whole wait of 900 seconds, a quarter of
    // an hour, is still ahead.
    QCOMPARE(bounded.headers("Retry-After"), QList<QByteArray>{"900"});
    // Once the window has passed, the owner gets in.
    m_clock.advanceSecs(LoginGuard::windowSecs);
    QCOMPARE(login().size(), 43);
}

void TestWebService::headOfficeDownShowsNoDetail()
{
    const QByteArray session = login();
    // Reading the page first proves that it works and gives the service figures to keep. The same
    // page must still answer 503 once head office is down, so kept figures are not shown in its
    // place.
    QCOMPARE(get("/", session).status, 200);
    QCOMPARE(m_cluster.stop(), QString());
    const test::HttpReply down = get("/", session);
    QCOMPARE(down.status, 503);
    QVERIFY(down.body.contains("Head office cannot be read now."));
    // The added words are ones that a database connection error would typically bring along.
    for (const QByteArray& secret : kSecrets + QList<QByteArray>{"socket", "connection", "/pg"})
        QVERIFY2(!down.body.contains(secret), secret.constData());
    // Back up: the next page connects again.
    QCOMPARE(m_cluster.resume(), QString());
    // The session from before the outage still works, so it does not depend on head office.
    QCOMPARE(get("/", session).status, 200);
}

// The cafés to choose from are kept a minute, then read again: a café that
// starts shipping shows in the list within that minute, not never.
void TestWebService::cafeListIsReadAgainAfterAMinute()
{
    // A new id each run, so the café cannot be in the list beforehand.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray option = "<option value=\"" + id.toLatin1() + '"';
    // Runs on every way out, including a failed check, which returns early. A row left behind
    // would add this café's amount to today's total and upset later cases that compare it with the
    // two ledgers.
    const auto removed = qScopeGuard([&] {
        for (const char* table : {"bookings", "daily", "day_totals", "monthly", "yearly"})
            runAsAdmin(QStringLiteral("DELETE FROM quendrix.%1 WHERE cafe_id = '%2'")
                           .arg(QLatin1String(table), id));
    });
    const QByteArray session = login();
    // This first page reads the list and so starts the minute that the steps below measure.
    const test::HttpReply before = get("/", session);
    QCOMPARE(before.status, 200);
    // Finding a known café in this form shows that the search text matches the page's markup;
    // otherwise the missing option checked next would mean nothing.
    QVERIFY(before.body.contains("<option value=\"" +
                                 m_b->cafe.id.toString(QUuid::WithoutBraces).toLatin1() + '"'));
    QVERIFY(!before.body.contains(option));
    QCOMPARE(runAsAdmin(QStringLiteral("INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, "
                                       "local_date, minutes, kind, cost, station) VALUES "
                                       "('%1', 1, 'Café Neuf', '%2', 30, 'games', 2, 'PC1')")
                            .arg(id, kToday.toString(Qt::ISODate))),
             QString());
    // At 59 seconds the kept list is still served; at exactly 60 it is read again. The request in
    // between does not start the minute anew.
    m_clock.advanceSecs(59);
    QVERIFY(!get("/", session).body.contains(option));
    m_clock.advanceSecs(1);
    const test::HttpReply after = get("/", session);
    QCOMPARE(after.status, 200);
    QVERIFY(after.body.contains(option + ">Café Neuf</option>"));
}

void TestWebService::takingsFollowEveryChangeAtHeadOffice_data()
{
    QTest::addColumn<bool>("shipped"); // else an administrator's correction
    QTest::newRow("a counter ships bookings") << true;
    QTest::newRow("an administrator corrects a day's totals") << false;
}

// The service keeps the takings it read while head office has not changed:
// a page after a counter shipped, or after an administrator changed a
// rollup by hand, shows the new figures, never the kept ones.
void TestWebService::takingsFollowEveryChangeAtHeadOffice()
{
    QFETCH(bool, shipped);
    const QByteArray session = login();
    const QByteArray today = "/?period=range&from=2026-01-16&to=2026-01-16";
    // Today's amount over both ledgers, worked out anew at each call, so it follows the booking
    // made further down.
    const auto ledgers = [&] {
        double amount = 0;
        for (test::WebCounter* c : {m_a.get(), m_b.get()}) {
            const auto own = takingsOf(c->f.ledger, kToday, kToday, c->f.regional);
            amount += std::get<TakingsReport>(own).total.amount;
        }
        return amount;
    };
    // Returns an empty string when the page shows the amount. Otherwise it gives the wanted text,
    // the status and 40 bytes from where the page has its amount, which QCOMPARE then prints.
    const auto shows = [&](double amount) {
        const test::HttpReply r = get(today, session);
        const QString expected =
            QStringLiteral("<p class=\"amount\">%1</p>").arg(m_regional.numberText(amount));
        if (r.status != 200 || !r.body.contains(expected.toUtf8()))
            return QStringLiteral("%1 wanted, status %2: %3")
                .arg(expected)
                .arg(r.status)
                .arg(QString::fromUtf8(r.body.mid(r.body.indexOf("class=\"amount\""), 40)));
        return QString();
    };
    const double before = ledgers();
    QVERIFY(before > 0);
    QCOMPARE(shows(before), QString());
    QCOMPARE(shows(before), QString()); // the kept takings, as they are
    // The first %1 is replaced by the text %1 itself, which leaves the sign open while the café's
    // id is filled in. A later arg("+") gives "amount = amount + 100", and arg("-") takes the same
    // 100 off again.
    const QString correction =
        QStringLiteral("UPDATE quendrix.day_totals SET amount = amount %1 100 WHERE local_date = "
                       "'2026-01-16' AND cafe_id = '%2'")
            .arg(QLatin1String("%1"), m_b->cafe.id.toString(QUuid::WithoutBraces));
    if (shipped) {
        QCOMPARE(m_b->book(kToday, 2), QString());
        // Its connection may have gone with head office's restart in an
        // earlier case: the shipper connects again on its next round.
        if (!m_b->shipAll().isEmpty())
            QCOMPARE(m_b->shipAll(), QString());
        // Makes sure the booking changed the ledgers; with equal sums the kept page would pass as
        // a new one.
        QVERIFY(ledgers() > before);
        QCOMPARE(shows(ledgers()), QString());
        // The booking stays for the cases that follow. They ask the ledgers for their figures, so
        // they still agree.
        return;
    }
    QCOMPARE(runAsAdmin(correction.arg(QLatin1String("+"))), QString());
    // Set up only once the correction has gone through, so a failed one is not taken off. It
    // covers a failure of the next check.
    auto undo = qScopeGuard([&] { runAsAdmin(correction.arg(QLatin1String("-"))); });
    QCOMPARE(shows(before + 100), QString());
    // Dismissed before the correction is undone by hand; otherwise the 100 would come off twice.
    // Undoing it here also allows its result to be checked and the page to be read once more.
    undo.dismiss();
    QCOMPARE(runAsAdmin(correction.arg(QLatin1String("-"))), QString());
    QCOMPARE(shows(before), QString());
}

// Over TLS (a certificate of the test's own, made by openssl): the session
// cookie is marked Secure, the pages are served, and plain HTTP on the same
// port gets no answer.
void TestWebService::httpsMarksCookiesSecureAndServesNoPlainHttp()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // Makes a self-signed certificate for localhost, with -nodes so that the key has no passphrase
    // to ask for.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert});
    // This is also false when openssl could not be started, so a machine without it fails here.
    QVERIFY(openssl.waitForFinished(30000));
    QVERIFY2(openssl.exitCode() == 0, openssl.readAll().constData());
    QFile certFile(cert);
    QVERIFY(certFile.open(QIODevice::ReadOnly));
    // A self-signed certificate is its own issuer, so the client can check the server against this
    // one certificate.
    const QList<QSslCertificate> trusted = QSslCertificate::fromDevice(&certFile, QSsl::Pem);
    QCOMPARE(trusted.size(), 1);

    // Replaces the plain service that init() started; cleanup() later drops the new pair in the
    // same way.
    m_server.reset();
    m_app.reset();
    WebApp::Options options;
    options.ownersFile = m_owners;
    options.headOffice = targetFor(kOwnerRole, QStringLiteral("owner-pw"));
    options.secureCookies = true; // as main sets it with a certificate
    m_app = std::make_unique<WebApp>(m_clock, options, m_regional);
    m_server = std::make_unique<WebServer>(*m_app);
    // TLS is set up before the server listens, so no connection is accepted without it.
    QCOMPARE(m_server->useTls(cert, key), QString());
    m_port = m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    QVERIFY(m_port != 0);

    const test::HttpReply in = test::httpRequest(m_port, "POST", "/login", {},
                                                 "name=owner&password=" + kOwnerPassword, trusted);
    QCOMPARE(in.status, 303);
    const QList<QByteArray> cookies = in.headers("Set-Cookie");
    QCOMPARE(cookies.size(), 1);
    QVERIFY2(cookies[0].startsWith("quendrix_session=") && cookies[0].contains("; Secure") &&
                 cookies[0].contains("; HttpOnly") && cookies[0].contains("SameSite=Strict"),
             cookies[0].constData());
    // Keeps the name and value together, ready for a Cookie header, whereas login() returns the
    // value alone.
    const QByteArray session = cookies[0].left(cookies[0].indexOf(';'));
    const test::HttpReply page =
        test::httpRequest(m_port, "GET", "/", {{"Cookie", session}}, {}, trusted);
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains(kPlainCafe.toUtf8()));
    // Plain HTTP to the TLS port: no page, not even an error page.
    for (const QByteArray& target : {QByteArray("/login"), QByteArray("/")}) {
        // No certificate list is passed, which makes this a plain request to the same port. Even
        // with a valid session it must bring back status 0, meaning that no HTTP reply was read.
        const test::HttpReply plain =
            test::httpRequest(m_port, "GET", target, {{"Cookie", session}});
        QCOMPARE(plain.status, 0);
        QVERIFY2(!plain.head.contains("HTTP/"), plain.head.constData());
    }
}

// Headless Chromium logs in on a phone-sized window and reads what the
// counters' ledgers hold (browser_check.py); its screenshots go to
// QUENDRIX_WEB_SCREENSHOTS when set.
void TestWebService::browserSeesTheLedgers()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // The case needs all three programs and is skipped, not failed, when one of them is missing.
    for (const QString& needed :
         {QStringLiteral("/usr/bin/chromium"), QStringLiteral("/usr/bin/chromedriver"), python}) {
        if (!QFile::exists(needed))
            QSKIP(qPrintable(needed + QStringLiteral(" is missing: tools/install-deps.sh")));
    }
    Takings all;
    QJsonObject cafes;
    for (test::WebCounter* c : {m_a.get(), m_b.get()}) {
        // The range starts at the first day, so B's booking of 2023 is left out here as it is on
        // the page asked for below.
        const auto own = takingsOf(c->f.ledger, kFirstDay, kToday, c->f.regional);
        QCOMPARE(own.index(), 0u);
        const Takings t = std::get<TakingsReport>(own).total;
        // The name is stored unescaped, because the browser reads the text of a cell: the markup
        // café must show there with its angle brackets.
        cafes[c->cafe.name] = m_regional.numberText(t.amount);
        all += t;
    }
    cafes[QStringLiteral("Total")] = m_regional.numberText(all.amount);
    // The dates in the query are kFirstDay and kToday written out, and must stay the same as the
    // range summed above.
    const QJsonObject expected{
        {QStringLiteral("query"), QStringLiteral("/?period=range&from=2026-01-15&to=2026-01-16")},
        {QStringLiteral("total"), m_regional.numberText(all.amount)},
        {QStringLiteral("cafes"), cafes},
        {QStringLiteral("running"),
         QJsonArray{QStringLiteral("PC-RUN-A"), QStringLiteral("PC-RUN-B")}}};
    QTemporaryDir work;
    const QString expectedFile = work.filePath(QStringLiteral("expected.json"));
    {
        // The block closes the file, so the whole text is on disk before the script opens it.
        QFile f(expectedFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(expected).toJson());
    }
    QString shots = qEnvironmentVariable("QUENDRIX_WEB_SCREENSHOTS");
    // Without the variable the pictures go to the temporary directory and vanish with it at the
    // end of the case.
    if (shots.isEmpty())
        shots = work.path();
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WEB_OWNER"), QStringLiteral("owner"));
    env.insert(QStringLiteral("WEB_PASSWORD"), QString::fromLatin1(kOwnerPassword));
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // The spy's wait() runs the event loop, which lets the service answer the browser meanwhile.
    // QProcess::waitForFinished() would block this thread and leave every page request hanging.
    QSignalSpy finished(&browser, &QProcess::finished);
    browser.start(python, {QStringLiteral(BROWSER_CHECK),
                           QStringLiteral("http://127.0.0.1:%1").arg(m_port), expectedFile, shots});
    // The service answers on this thread while the browser runs.
    QVERIFY(finished.wait(240000));
    const QByteArray said = browser.readAll();
    // The exit code means something only after a normal exit, so a crash is ruled out first. On
    // failure the script's merged output is the message.
    QVERIFY2(browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0,
             said.constData());
    // QFileInfo gives size 0 for a file that does not exist, so this catches missing pictures as
    // well as empty ones.
    for (const char* shot : {"web-phone-en.png", "web-phone-ar.png", "web-desktop-en.png"})
        QVERIFY(QFileInfo(shots + u'/' + QLatin1String(shot)).size() > 0);
}

// Creates a QCoreApplication without a GUI, which initTestCase() needs when it installs the
// language.
QTEST_GUILESS_MAIN(TestWebService)
#include "TestWebService.moc"
