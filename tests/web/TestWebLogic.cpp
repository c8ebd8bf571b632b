/*
 * Checks the parts behind the web page by calling them directly, and the owner setup tool by
 * running it as a separate process. Most tests are tables: a slot ending in _data fills the rows
 * and its partner fetches one row per run. Owners files and password files are real files in a
 * temporary folder of each run, because their permissions and exact text are part of what is
 * checked. Time comes from a manual clock or a fixed date, so expiry and periods do not depend on
 * the day of the run. The last test joins the pieces: an owner is stored, logins go through the
 * whole application, and the failure bound decides the answer.
 */
#include "Html.h"
#include "LoginGuard.h"
#include "OwnerStore.h"
#include "PageLanguage.h"
#include "PageRequest.h"
#include "RegionalSettings.h"
#include "Sessions.h"
#include "TakingsChart.h"
#include "WebApp.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>

using namespace quendrix;
using namespace quendrix::web;

Q_DECLARE_METATYPE(PageRequest::Period)

// The web page's logic without HTTP: escaping, the owners' passwords, the
// sessions, the bound on failed logins, the checked query and the language.
class TestWebLogic : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds private slots by name: the one ending in _data runs first and fills the table,
    // then its partner runs once per row. A pair whose names no longer match loses its rows, and
    // QFETCH then has nothing to fetch.
    void escapesEveryMarkupCharacter_data();
    void escapesEveryMarkupCharacter();
    void ownersFileKeepsHashesOnly();
    void ownersFileReadableByOthersIsRefused();
    void oldHashCostsLetInAndAreRenewed_data();
    void oldHashCostsLetInAndAreRenewed();
    void ownerNamesAndPasswordsAreChecked_data();
    void ownerNamesAndPasswordsAreChecked();
    void sessionsExpireAndRefuseAlteredTokens();
    void failedLoginsAreBounded_data();
    void failedLoginsAreBounded();
    void queryValuesAreCheckedOrRefused_data();
    void queryValuesAreCheckedOrRefused();
    void dateBoxesReadBackAsTheirDay_data();
    void dateBoxesReadBackAsTheirDay();
    void languageFollowsChoiceThenBrowser_data();
    void languageFollowsChoiceThenBrowser();
    void chartMirrorsRightToLeft();
    void setupToolAddsOwners_data();
    void setupToolAddsOwners();
    void behindTheProxyCountsTheForwardedAddress_data();
    void behindTheProxyCountsTheForwardedAddress();
};

void TestWebLogic::escapesEveryMarkupCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    // Also guards the order of the replacements: if the ampersand were replaced after the angle
    // brackets, the result would begin with &amp;lt; instead of &lt;.
    QTest::newRow("script") << QStringLiteral("<script>alert(1)</script>")
                            << QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");
    // An unescaped double quote would close the attribute the text stands in, and the rest would
    // be read as a new attribute.
    QTest::newRow("attribute break")
        << QStringLiteral(R"(x" onmouseover="a)") << QStringLiteral("x&quot; onmouseover=&quot;a");
    QTest::newRow("single quote") << QStringLiteral("O'Brien") << QStringLiteral("O&#39;Brien");
    // Text that already looks like an entity is escaped once more, so the reader sees the four
    // characters as they were typed and not a bracket.
    QTest::newRow("ampersand first") << QStringLiteral("&lt;") << QStringLiteral("&amp;lt;");
    QTest::newRow("arabic kept") << QStringLiteral("مقهى النور") << QStringLiteral("مقهى النور");
}

void TestWebLogic::escapesEveryMarkupCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(html(text), escaped);
}

// Takes one file through adding, verifying and replacing, then reads it raw. Verification goes by
// name and password together: one owner's right password must fail under the other's name.
void TestWebLogic::ownersFileKeepsHashesOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("owners"));
    OwnerStore store(path);
    QCOMPARE(store.setOwner(QStringLiteral("amina"), "first-secret"), QString());
    QCOMPARE(store.setOwner(QStringLiteral("karim"), "karims-secret"), QString());
    QString error;
    QVERIFY(store.verify(QStringLiteral("amina"), "first-secret", &error));
    QVERIFY(store.verify(QStringLiteral("karim"), "karims-secret", &error));
    QVERIFY(!store.verify(QStringLiteral("amina"), "karims-secret", &error));
    QVERIFY(!store.verify(QStringLiteral("nobody"), "first-secret", &error));
    // A wrong password or an unknown name is a plain refusal, not an error. The error text stays
    // empty through all four calls above, so a caller can tell a bad login from an owners file
    // that cannot be used.
    QCOMPARE(error, QString());
    // A new password replaces the old one; the other owner keeps theirs.
    QCOMPARE(store.setOwner(QStringLiteral("amina"), "second-secret"), QString());
    QVERIFY(!store.verify(QStringLiteral("amina"), "first-secret", &error));
    QVERIFY(store.verify(QStringLiteral("amina"), "second-secret", &error));
    QVERIFY(store.verify(QStringLiteral("karim"), "karims-secret", &error));

    QFile f(path);
    // Qt also reports the rights of the current user as separate flags. They are masked out, so
    // that what remains must be exactly read and write for the owner, with nothing for group or
    // others.
    QCOMPARE(f.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Every password stored above contains this word, the replaced one included, so a single
    // search covers all three.
    QVERIFY(!text.contains("secret"));
    // Three calls of setOwner but two lines: the new password took the place of the old line
    // instead of adding a second one for the same name.
    QCOMPARE(text.count('\n'), 2);
    QVERIFY(text.contains("amina\t$argon2id$"));
}

void TestWebLogic::ownersFileReadableByOthersIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("owners"));
    OwnerStore store(path);
    QCOMPARE(store.setOwner(QStringLiteral("amina"), "first-secret"), QString());
    // Adds one read bit for others to the owner's own rights, which makes the mode 0604.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QString error;
    // The password is the right one, so the refusal can come only from the file's permissions. The
    // error must name the mode that is wanted.
    QVERIFY(!store.verify(QStringLiteral("amina"), "first-secret", &error));
    QVERIFY2(error.contains(QLatin1String("0600")), qPrintable(error));
    // Writing is refused as well: a file that others could read is not quietly extended with
    // another owner.
    QVERIFY(!store.setOwner(QStringLiteral("karim"), "karims-secret").isEmpty());
}

// Costs are given as libsodium takes them: passes, and memory in bytes. The renewed column says
// whether a login must rewrite the stored hash at today's cost.
void TestWebLogic::oldHashCostsLetInAndAreRenewed_data()
{
    QTest::addColumn<quint64>("ops");
    QTest::addColumn<quint64>("memory");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("renewed");
    constexpr quint64 old = 64ULL << 20; // libsodium's interactive cost
    constexpr quint64 today = 19ULL << 20;
    QTest::newRow("older cost, right password")
        << quint64(2) << old << QByteArray("first-secret") << true << true;
    // A failed login must leave the file alone: a new hash can be made only from a password that
    // has just been proved right.
    QTest::newRow("older cost, wrong password")
        << quint64(2) << old << QByteArray("other-secret") << false << false;
    // Same memory as today but three passes instead of two, so the hash costs more than today's
    // and is still renewed. Renewal follows any difference these rows show, not only a cheaper
    // hash.
    QTest::newRow("more passes, right password")
        << quint64(3) << today << QByteArray("first-secret") << true << true;
    QTest::newRow("today's cost, right password")
        << quint64(2) << today << QByteArray("first-secret") << true << false;
}

void TestWebLogic::oldHashCostsLetInAndAreRenewed()
{
    QFETCH(quint64, ops);
    QFETCH(quint64, memory);
    QFETCH(QByteArray, password);
    QFETCH(bool, accepted);
    QFETCH(bool, renewed);
    // libsodium has to be initialised before its other functions are used. It returns 1 when that
    // was done already, so only a negative result is a failure.
    QVERIFY(sodium_init() >= 0);
    // An owners file as an older release wrote it, beside an owner of today.
    char hash[crypto_pwhash_STRBYTES];
    // The 12 is the password's length in bytes; it must change together with the literal.
    QCOMPARE(crypto_pwhash_str(hash, "first-secret", 12, ops, size_t(memory)), 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("owners"));
    OwnerStore store(path);
    // The store creates the file first, so it has the permissions the store insists on. The line
    // appended below keeps them.
    QCOMPARE(store.setOwner(QStringLiteral("karim"), "karims-secret"), QString());
    // Opens the file anew on each call, so before and after are two separate snapshots. A file
    // that cannot be opened gives empty bytes.
    const auto fileText = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        // The inner scope closes the file, which flushes the appended line before the snapshot
        // below is read.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("amina\t" + QByteArray(hash) + '\n');
    }
    const QByteArray before = fileText();
    // Today's cost: Argon2id, 19 MiB, two passes.
    QVERIFY2(before.contains("karim\t$argon2id$v=19$m=19456,t=2,p=1$"), before.constData());

    QString error;
    QCOMPARE(store.verify(QStringLiteral("amina"), password, &error), accepted);
    QCOMPARE(error, QString());
    // Must be taken before the further logins below: in the wrong password row, the first right
    // password there renews the hash, and a later snapshot would show a change.
    const QByteArray after = fileText();
    QCOMPARE(after != before, renewed);
    // The hash text states memory in KiB, hence the shift by 10. The older cost of 64 MiB is
    // 67108864 bytes and appears as m=65536,t=2 when it was not renewed; a renewed one must read
    // m=19456,t=2.
    QVERIFY(after.contains(
        "amina\t$argon2id$v=19$m=" +
        (renewed ? QByteArray("19456,t=2,")
                 : QByteArray::number(memory >> 10) + ",t=" + QByteArray::number(ops) + ',')));
    // The owner's password still lets them in, and only theirs; the other
    // owner is untouched.
    QVERIFY(store.verify(QStringLiteral("amina"), "first-secret", &error));
    QVERIFY(!store.verify(QStringLiteral("amina"), "other-secret", &error));
    QVERIFY(store.verify(QStringLiteral("karim"), "karims-secret", &error));
    // Still two lines, so a renewal replaces the owner's line and does not append another.
    QCOMPARE(after.count('\n'), 2);
}

void TestWebLogic::ownerNamesAndPasswordsAreChecked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("accepted");
    // Eight characters are accepted here and seven are refused further down, which pins the lower
    // bound of the password from both sides.
    QTest::newRow("plain") << QStringLiteral("owner") << QByteArray("eight-ch") << true;
    QTest::newRow("arabic name") << QStringLiteral("أمينة") << QByteArray("long enough") << true;
    // A tab parts the name from the hash in the owners file, so a name holding one would shift
    // where the hash begins.
    QTest::newRow("tab would split the line")
        << QStringLiteral("a\tb") << QByteArray("long enough") << false;
    // Each line is one owner, so the part after the newline would stand as a line of its own.
    QTest::newRow("newline would add an owner")
        << QStringLiteral("a\nb") << QByteArray("long enough") << false;
    QTest::newRow("empty name") << QStringLiteral("") << QByteArray("long enough") << false;
    QTest::newRow("name too long") << QString(65, u'a') << QByteArray("long enough") << false;
    QTest::newRow("password too short")
        << QStringLiteral("owner") << QByteArray("seven-c") << false;
    QTest::newRow("password too long") << QStringLiteral("owner") << QByteArray(1025, 'x') << false;
}

void TestWebLogic::ownerNamesAndPasswordsAreChecked()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, password);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    OwnerStore store(dir.filePath(QStringLiteral("owners")));
    QCOMPARE(store.setOwner(name, password).isEmpty(), accepted);
    // A refused owner must not leave an empty or partial file behind: the file exists exactly when
    // the owner was accepted.
    QCOMPARE(QFile::exists(store.path()), accepted);
}

// Walks two sessions from start to expiry on the manual clock. A token must match in full:
// changed, shortened and empty ones all give no owner.
void TestWebLogic::sessionsExpireAndRefuseAlteredTokens()
{
    test::ManualClock clock;
    Sessions sessions(clock);
    const QString token = sessions.start(QStringLiteral("amina"));
    const QString other = sessions.start(QStringLiteral("karim"));
    QCOMPARE(token.size(), 43);
    QVERIFY(token != other);
    QCOMPARE(sessions.ownerOf(token), std::optional<QString>(QStringLiteral("amina")));
    QCOMPARE(sessions.ownerOf(other), std::optional<QString>(QStringLiteral("karim")));
    QString altered = token;
    // Picks a replacement that surely differs: an A becomes B and anything else becomes A. A fixed
    // letter would leave the token unchanged whenever it already stood there.
    altered[10] = altered[10] == u'A' ? u'B' : u'A';
    QCOMPARE(sessions.ownerOf(altered), std::nullopt);
    // One character short of the 43, so a mere prefix of a valid token is not enough.
    QCOMPARE(sessions.ownerOf(token.left(42)), std::nullopt);
    QCOMPARE(sessions.ownerOf(QString()), std::nullopt);
    // Alive until the last second of its lifetime, gone at it.
    clock.advanceSecs(Sessions::lifetimeSecs - 1);
    QCOMPARE(sessions.ownerOf(token), std::optional<QString>(QStringLiteral("amina")));
    // The lookup one second earlier did not prolong the session: its lifetime counts from the log
    // in, not from the last use.
    clock.advanceSecs(1);
    QCOMPARE(sessions.ownerOf(token), std::nullopt);
    // Ended by a log out: the other session stays.
    const QString third = sessions.start(QStringLiteral("amina"));
    sessions.end(third);
    QCOMPARE(sessions.ownerOf(third), std::nullopt);
}

void TestWebLogic::failedLoginsAreBounded_data()
{
    QTest::addColumn<bool>("sameName");    // the failures all for one name
    QTest::addColumn<bool>("sameAddress"); // the failures all from one address
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("allowedAfter"); // the owner's own try from the first address
    QTest::newRow("name below its bound")
        << true << false << LoginGuard::maxFailuresPerName - 1 << true;
    // The failures come from other addresses than the owner's, so only the count for the name can
    // refuse the last try.
    QTest::newRow("name at its bound, from many addresses")
        << true << false << LoginGuard::maxFailuresPerName << false;
    QTest::newRow("address below its bound, many names")
        << false << true << LoginGuard::maxFailuresPerAddress - 1 << true;
    // The guesses use other names than the owner's, so only the count for the address can refuse
    // the last try.
    QTest::newRow("address at its bound, many names")
        << false << true << LoginGuard::maxFailuresPerAddress << false;
}

// Records the failures one second apart, tries the owner's log in, then moves to the moment the
// first failure leaves the window.
void TestWebLogic::failedLoginsAreBounded()
{
    QFETCH(bool, sameName);
    QFETCH(bool, sameAddress);
    QFETCH(int, failures);
    QFETCH(bool, allowedAfter);
    test::ManualClock clock;
    LoginGuard guard(clock);
    const QString address = QStringLiteral("192.0.2.1");
    const QString name = QStringLiteral("amina");
    for (int i = 0; i < failures; ++i) {
        const QString a = sameAddress ? address : QStringLiteral("198.51.100.%1").arg(i);
        const QString n = sameName ? name : QStringLiteral("guess%1").arg(i);
        // Every try up to the bound must still be allowed, so a guard that closes one failure too
        // early fails here.
        QVERIFY(guard.allows(a, n));
        guard.failed(a, n);
        clock.advanceSecs(1);
    }
    QCOMPARE(guard.allows(address, name), allowedAfter);
    // The window passes from the first failure on: the oldest goes first.
    clock.set(clock.now().addSecs(LoginGuard::windowSecs - failures));
    QVERIFY(guard.allows(address, name));
}

// Refused rows carry null dates only to fill the columns; the test returns before it would compare
// them.
void TestWebLogic::queryValuesAreCheckedOrRefused_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // Today is Thursday 2026-01-15; the week starts on Saturday.
    const QDate today(2026, 1, 15);
    QTest::newRow("nothing: today") << QStringLiteral("") << true << today << today;
    // The Saturday before Thursday the 15th is the 10th, and the period ends today, not at the end
    // of the week.
    QTest::newRow("week") << QStringLiteral("period=week") << true << QDate(2026, 1, 10) << today;
    QTest::newRow("month") << QStringLiteral("period=month") << true << QDate(2026, 1, 1) << today;
    QTest::newRow("range") << QStringLiteral("period=range&from=2025-12-30&to=2026-01-02") << true
                           << QDate(2025, 12, 30) << QDate(2026, 1, 2);
    // Exactly ten years with both end days counted, the longest range accepted in this table.
    QTest::newRow("ten years") << QStringLiteral("period=range&from=2016-01-16&to=2026-01-15")
                               << true << QDate(2016, 1, 16) << today;
    QTest::newRow("eleven years") << QStringLiteral("period=range&from=2015-01-01&to=2026-01-15")
                                  << false << QDate() << QDate();
    QTest::newRow("ends before it starts")
        << QStringLiteral("period=range&from=2026-01-02&to=2026-01-01") << false << QDate()
        << QDate();
    QTest::newRow("no such day") << QStringLiteral("period=range&from=2026-02-30&to=2026-03-01")
                                 << false << QDate() << QDate();
    QTest::newRow("range in the date boxes' format")
        << QStringLiteral("period=range&from=30/12/2025&to=02/01/2026") << true
        << QDate(2025, 12, 30) << QDate(2026, 1, 2);
    // Read day first, 12/30/2025 would need a thirtieth month. It is refused rather than tried
    // again in the other order.
    QTest::newRow("the browser's month-first order is not the page's")
        << QStringLiteral("period=range&from=12/30/2025&to=01/02/2026") << false << QDate()
        << QDate();
    QTest::newRow("no such day in the boxes' format")
        << QStringLiteral("period=range&from=30/02/2026&to=01/03/2026") << false << QDate()
        << QDate();
    QTest::newRow("date with time")
        << QStringLiteral("period=range&from=2026-01-01T00:00&to=2026-01-02") << false << QDate()
        << QDate();
    QTest::newRow("unknown period") << QStringLiteral("period=year") << false << QDate() << QDate();
    // Decodes to a quote followed by OR 1=1--. A cafe has to be an identifier, so this never gets
    // as far as a query.
    QTest::newRow("sql in cafe") << QStringLiteral("cafe=%27%20OR%201%3D1--") << false << QDate()
                                 << QDate();
    // The same identifier as in the next row. Only the bare form is accepted, though braces are a
    // common way to write a UUID.
    QTest::newRow("cafe in braces") << QStringLiteral("cafe={6f0d4c1e-2b55-4c4b-9e5d-3c1d2b7a9f10}")
                                    << false << QDate() << QDate();
    QTest::newRow("cafe") << QStringLiteral("cafe=6f0d4c1e-2b55-4c4b-9e5d-3c1d2b7a9f10") << true
                          << today << today;
    QTest::newRow("unknown kind") << QStringLiteral("kind=dropped") << false << QDate() << QDate();
    QTest::newRow("over-long station")
        << QStringLiteral("station=") + QString(65, u'x') << false << QDate() << QDate();
    // %00 is the control character and the 1 after it is an ordinary digit.
    QTest::newRow("station with a control character")
        << QStringLiteral("station=PC%001") << false << QDate() << QDate();
    // Quotes, spaces and equals signs are allowed in a station, so code that uses the name must
    // treat it as a value and not as part of a statement.
    QTest::newRow("sql-looking station is a name")
        << QStringLiteral("station=x%27%20OR%20%271%27%3D%271") << true << today << today;
}

void TestWebLogic::queryValuesAreCheckedOrRefused()
{
    QFETCH(QString, query);
    QFETCH(bool, accepted);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // A fixed locale and date format keep the rows independent of the settings of the machine that
    // runs the test.
    RegionalSettings regional(QLocale::c());
    regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    const auto read = readPageRequest(QUrlQuery(query), QDate(2026, 1, 15), Qt::Saturday, regional);
    // The result is a variant: index 0 holds the request, the other alternative holds the reason
    // for the refusal as text.
    QCOMPARE(read.index() == 0, accepted);
    if (!accepted) {
        // The reason never repeats the value.
        QVERIFY(!std::get<QString>(read).contains(QLatin1String("OR")));
        return;
    }
    QCOMPARE(std::get<PageRequest>(read).from, from);
    QCOMPARE(std::get<PageRequest>(read).to, to);
}

void TestWebLogic::dateBoxesReadBackAsTheirDay_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown"); // in the box, for 2026-01-05
    QTest::newRow("day first") << "C"
                               << "dd/MM/yyyy"
                               << "05/01/2026";
    // The year is shown with four digits although the format asks for two, since two digits would
    // not say which century to read back.
    QTest::newRow("two-digit year widened") << "C"
                                            << "d.M.yy"
                                            << "5.1.2026";
    QTest::newRow("month first") << "en_US"
                                 << "M/d/yyyy"
                                 << "1/5/2026";
    QTest::newRow("month's name") << "en_GB"
                                  << "d MMM yyyy"
                                  << "5 Jan 2026";
    // The Arabic locale must still give Western digits in the box, in the same form as the first
    // row.
    QTest::newRow("arabic") << "ar_DZ"
                            << "dd/MM/yyyy"
                            << "05/01/2026";
}

// What the page writes in its date boxes is read back as the same day when
// the form is sent, whatever the regional format.
void TestWebLogic::dateBoxesReadBackAsTheirDay()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    RegionalSettings regional{QLocale(locale)};
    regional.setShortDateFormat(format);
    const QDate day(2026, 1, 5);
    const QString box = regional.locale().toString(day, dateBoxFormat(regional));
    QCOMPARE(box, shown);
    QUrlQuery query;
    // The query is built item by item because a box can hold spaces, as in 5 Jan 2026.
    query.addQueryItem(QStringLiteral("period"), QStringLiteral("range"));
    query.addQueryItem(QStringLiteral("from"), box);
    query.addQueryItem(QStringLiteral("to"), box);
    const auto read = readPageRequest(query, QDate(2026, 1, 15), Qt::Saturday, regional);
    // Has to come before the std::get calls, which throw when the variant holds a refusal; a
    // failed comparison leaves the test here.
    QCOMPARE(read.index(), 0u);
    QCOMPARE(std::get<PageRequest>(read).from, day);
    QCOMPARE(std::get<PageRequest>(read).to, day);
}

// The order of the columns is the order of precedence: the link's choice, then the cookie, then
// the browser's header.
void TestWebLogic::languageFollowsChoiceThenBrowser_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("browser english") << QStringLiteral("") << QStringLiteral("")
                                     << QByteArray("en-GB,en;q=0.9") << QStringLiteral("en");
    QTest::newRow("browser arabic")
        << QStringLiteral("") << QStringLiteral("") << QByteArray("ar-DZ") << QStringLiteral("ar");
    // French has the highest weight but is not offered. Arabic at 0.8 then beats English at 0.5,
    // although English is listed first.
    QTest::newRow("weights win over order")
        << QStringLiteral("") << QStringLiteral("") << QByteArray("fr;q=0.9,en;q=0.5,ar;q=0.8")
        << QStringLiteral("ar");
    QTest::newRow("nothing we have: arabic")
        << QStringLiteral("") << QStringLiteral("") << QByteArray("fr,de") << QStringLiteral("ar");
    QTest::newRow("cookie over browser")
        << QStringLiteral("") << QStringLiteral("en") << QByteArray("ar") << QStringLiteral("en");
    QTest::newRow("link over cookie")
        << QStringLiteral("ar") << QStringLiteral("en") << QByteArray("en") << QStringLiteral("ar");
    // An unknown code does not lead to the Arabic fallback; the choice simply moves on, here past
    // an empty cookie to the browser's English.
    QTest::newRow("unknown asked is ignored")
        << QStringLiteral("xx") << QStringLiteral("") << QByteArray("en") << QStringLiteral("en");
}

void TestWebLogic::languageFollowsChoiceThenBrowser()
{
    QFETCH(QString, asked);
    QFETCH(QString, cookie);
    QFETCH(QByteArray, accept);
    QFETCH(QString, chosen);
    PageLanguages languages;
    const PageLanguage& l = languages.choose(asked, cookie, accept);
    QCOMPARE(l.code(), chosen);
    QCOMPARE(l.rightToLeft(), chosen == QLatin1String("ar"));
    // The same catalogue as the windows': Arabic pages read in Arabic.
    const QString total = l.shown(QStringLiteral("Total"));
    // The key is itself the English text, so it comes back unchanged in English and must differ in
    // Arabic.
    QCOMPARE(total == QLatin1String("Total"), chosen == QLatin1String("en"));
}

void TestWebLogic::chartMirrorsRightToLeft()
{
    TakingsReport report;
    report.from = QDate(2026, 1, 1);
    report.to = QDate(2026, 1, 4);
    // Only the first and third of the four days have takings. The bars follow the third number: 10
    // is the highest and gets the full 200, 5 gets 100, and the days without an entry get 0.
    report.byDay[QDate(2026, 1, 1)] = Takings{1, 10, 5};
    report.byDay[QDate(2026, 1, 3)] = Takings{2, 20, 10};
    RegionalSettings regional{QLocale::c()};
    regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    // Draws the chart in one direction and checks it. A failed check returns from the lambda only,
    // so the other direction is still tried.
    const auto bars = [&](bool rtl) {
        const QString svg = takingsChartSvg(report, regional, rtl, QStringLiteral("<t>"));
        // The caption is passed with markup in it, which must not reach the SVG unescaped.
        QVERIFY2(!svg.contains(QLatin1String("<t>")), qPrintable(svg));
        QList<double> xs;
        QList<double> heights;
        static const QRegularExpression rect(QStringLiteral(
            R"re(<rect x="([0-9.]+)" y="[0-9.]+" width="[0-9.]+" height="([0-9.]+)")re"));
        for (const auto& m : rect.globalMatch(svg)) {
            xs << m.captured(1).toDouble();
            heights << m.captured(2).toDouble();
        }
        // A bar for each of the four days, the highest full height.
        QCOMPARE(heights, (QList<double>{100, 0, 200, 0}));
        QVERIFY(svg.contains(QLatin1String("<title>03/01/2026: 10</title>")));
        // The heights above are in day order for both directions, so mirroring moves the bars and
        // does not reorder them. Bars all at one position would count as sorted both ways and fail
        // one of these two checks.
        QCOMPARE(std::is_sorted(xs.cbegin(), xs.cend()), !rtl);
        QCOMPARE(std::is_sorted(xs.crbegin(), xs.crend()), rtl);
    };
    bars(false);
    bars(true);
}

// The status column tells the cases apart: 0 for an owner added, 2 for an incomplete command line,
// 1 for input that was read and refused.
void TestWebLogic::setupToolAddsOwners_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "web-owner"
    QTest::addColumn<QByteArray>("password");   // in the password file
    QTest::addColumn<bool>("fileForOthers");    // the password file readable by others
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("owner"); // who may log in after it, when any
    const QStringList named{QStringLiteral("--name"), QStringLiteral("amina")};
    QTest::newRow("added") << named << QByteArray("amina-secret\n") << false << 0
                           << QStringLiteral("amina");
    QTest::newRow("no name") << QStringList() << QByteArray("amina-secret\n") << false << 2
                             << QString();
    QTest::newRow("a name that would break the file")
        << QStringList{QStringLiteral("--name"), QStringLiteral("am:ina\tx")}
        << QByteArray("amina-secret\n") << false << 1 << QString();
    QTest::newRow("password too short")
        << named << QByteArray("short\n") << false << 1 << QString();
    QTest::newRow("password file readable by others")
        << named << QByteArray("amina-secret\n") << true << 1 << QString();
}

// quendrix-setup web-owner writes the owners file the service reads; made by
// root, the file belongs to the service's state folder's owner.
void TestWebLogic::setupToolAddsOwners()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, password);
    QFETCH(bool, fileForOthers);
    QFETCH(int, status);
    QFETCH(QString, owner);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    const passwd* nobody = ::getpwnam("nobody");
    // Only root may give the folder to another account. Run by anyone else, the test skips the
    // ownership checks and still does the rest.
    const bool root = ::geteuid() == 0;
    if (root && nobody)
        QCOMPARE(::chown(QFile::encodeName(state).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    const QString passwordFile = dir.filePath(QStringLiteral("pw"));
    {
        QFile f(passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(password);
    }
    // Set explicitly after writing, so that the mode does not depend on the umask of the run.
    QFile::setPermissions(passwordFile,
                          fileForOthers ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                        : QFile::ReadOwner | QFile::WriteOwner);
    const QString owners = state + QStringLiteral("/owners");
    QProcess setup;
    // The folder of the built tools comes from the environment, so the test run has to set this
    // variable.
    setup.start(qEnvironmentVariable("QUENDRIX_TEST_TOOLS_DIR") + QStringLiteral("/quendrix-setup"),
                QStringList{QStringLiteral("web-owner")} + arguments +
                    QStringList{QStringLiteral("--password-file"), passwordFile,
                                QStringLiteral("--owners"), owners});
    QVERIFY(setup.waitForFinished(120000));
    const QByteArray said = setup.readAllStandardOutput() + setup.readAllStandardError();
    QVERIFY2(setup.exitCode() == status, said.constData());
    // The tool must never repeat the password, whether it succeeds or fails. In the row with the
    // short password that password is the word short itself, so the message there cannot use that
    // word either.
    QVERIFY(!said.contains(password.trimmed()));
    QCOMPARE(QFile::exists(owners), !owner.isEmpty());
    if (owner.isEmpty())
        return;
    QString error;
    // The newline that ends the password file is not part of the password, so the owner logs in
    // with the trimmed text.
    QVERIFY(OwnerStore(owners).verify(owner, password.trimmed(), &error));
    QVERIFY(!OwnerStore(owners).verify(owner, password.trimmed() + 'x', &error));
    if (root && nobody)
        QCOMPARE(QFileInfo(owners).ownerId(), nobody->pw_uid);
}

void TestWebLogic::behindTheProxyCountsTheForwardedAddress_data()
{
    QTest::addColumn<bool>("behindProxy");
    QTest::addColumn<bool>("ownerGetsIn"); // after the failures from other addresses
    // Not behind a proxy, X-Forwarded-For is anyone's to write: the peer counts.
    QTest::newRow("no proxy: the peer's address is bounded") << false << false;
    QTest::newRow("behind the proxy: each forwarded address apart") << true << true;
}

// The bound per address counts the address the proxy saw only when the
// service is told it stands behind one; its cookies are then Secure.
void TestWebLogic::behindTheProxyCountsTheForwardedAddress()
{
    QFETCH(bool, behindProxy);
    QFETCH(bool, ownerGetsIn);
    QTemporaryDir dir;
    WebApp::Options options;
    options.ownersFile = dir.filePath(QStringLiteral("owners"));
    // Both options follow the one flag, as the two belong together when a proxy stands in front.
    options.secureCookies = behindProxy;
    options.trustForwardedFor = behindProxy;
    QCOMPARE(OwnerStore(options.ownersFile).setOwner(QStringLiteral("amina"), "amina-secret"),
             QString());
    test::ManualClock clock;
    WebApp app(clock, options);
    // The peer address is the same for every request, as it would be behind a local proxy; only
    // the forwarded header varies. The body is not percent-encoded, so names and passwords given
    // here must not need it.
    const auto login = [&](const QByteArray& name, const QByteArray& password,
                           const QByteArray& forwarded) {
        WebRequest r;
        r.method = "POST";
        r.path = QStringLiteral("/login");
        r.address = QStringLiteral("127.0.0.1");
        r.headers = {{"X-Forwarded-For", forwarded}};
        r.body = "name=" + name + "&password=" + password;
        return app.handle(r);
    };
    // Uses up the bound for one address exactly. Each guess has its own name, so the bound per
    // name plays no part, and each is still answered 401 because the refusal starts only with the
    // next try.
    for (int i = 0; i < LoginGuard::maxFailuresPerAddress; ++i)
        QCOMPARE(login("guess" + QByteArray::number(i), "wrong-password",
                       "198.51.100.7, 203.0.113." + QByteArray::number(i))
                     .status,
                 401);
    const WebResponse owner = login("amina", "amina-secret", "192.0.2.50");
    // The owner's password is right in both rows. Counted by peer, the address is used up and the
    // answer is 429; counted by forwarded address, the owner's has no failures and the log in
    // redirects with 303.
    QCOMPARE(owner.status, ownerGetsIn ? 303 : 429);
    if (!ownerGetsIn)
        return;
    QByteArray cookie;
    for (const auto& [name, value] : owner.headers) {
        if (name == "Set-Cookie")
            cookie = value;
    }
    QVERIFY(cookie.startsWith("quendrix_session="));
    // Secure is there because this point is reached only in the row that sets secureCookies. The
    // check fixes the order of the attributes too, so adding one at the end fails it.
    QVERIFY(cookie.endsWith("; HttpOnly; SameSite=Strict; Secure"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestWebLogic)
#include "TestWebLogic.moc"
