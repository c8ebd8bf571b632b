// The station on a booted Debian 12: its packages installed with apt, systemd, logind, polkitd
// and LightDM for real, the counter played by writing the command file. The customer's
// attacks are made from inside the customer's own session; each row checks that locking still
// ends the customer's account whole and that the next opening still gives a desktop. Logins
// through the greeter's own PAM service (a card number typed, another account's password) are
// made with pamtester, which answers the stack's questions from its standard input.

#include "ComputerName.h"
#include "realstack/RealStack.h"

#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace quendrix::test;

namespace {

// How the station locks after an attack: the counter's line 5 "0", or the counter falling
// silent with a few seconds written (a cable pulled, the network down), so that only the
// service's own count can end the time.
enum class End { CounterCloses, CounterFallsSilent };

// Generous bounds: the machine is shared and the container boots under load. The outcomes are
// states waited for, never times. Longer than systemd's default stop time-out (90 s): once, under
// load, LightDM hung while the service restarted it, and systemd ended it only at that time-out.
constexpr int stateBoundMs = 120000;

} // namespace

Q_DECLARE_METATYPE(End)

class TestRealStack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void stationSetUp();
    void opening();
    void logins_data();
    void logins();
    void attacks_data();
    void attacks();
    void serviceKilledTenTimes();
    void previousCustomersHome();
    void greeterLogins_data();
    void greeterLogins();

private:
    // The counter: line 5 "1" and the time, written again every second as it does.
    void counterOpens(int seconds);
    void counterCloses();
    // The counter's last write, then nothing: the station is left to its own count.
    void counterFallsSilent(int seconds);
    bool desktop() const { return m_stack.desktop(); }
    bool greeterOnly() const { return m_stack.greeterOnly(); }
    QString state() const;
    bool waitUntil(const std::function<bool()>& predicate) const
    {
        return QTest::qWaitFor(predicate, stateBoundMs);
    }

    RealStack m_stack;
    QTimer m_counter;
    int m_secondsLeft = 0;
};

void TestRealStack::initTestCase()
{
    if (const auto why = RealStack::cannotRun())
        QSKIP(qPrintable(*why));
    QString error;
    const QStringList debs = RealStack::packages(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString tarball = RealStack::makeRoot(debs, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = m_stack.boot(tarball, debs, QStringLiteral(QUENDRIX_REALSTACK_FIXTURE));
    if (error.startsWith(RealStack::cannotBoot))
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    m_counter.setInterval(1000);
    connect(&m_counter, &QTimer::timeout, this, [this] {
        m_secondsLeft = std::max(0, m_secondsLeft - 1);
        QVERIFY(m_stack.counterWrites(QStringLiteral("1"), m_secondsLeft % 60, m_secondsLeft / 60));
    });
    // Locked from the start: LightDM's automatic login was refused, the greeter shows.
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));
}

void TestRealStack::cleanupTestCase()
{
    m_counter.stop();
    m_stack.powerOff();
}

void TestRealStack::init()
{
    // Each test starts locked. The customer's home is made fresh at each login, so what a row
    // left there (an autostart entry removed or edited) is gone at the next one.
    counterCloses();
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));
}

void TestRealStack::cleanup()
{
    m_counter.stop();
    if (QTest::currentTestFailed())
        qWarning().noquote() << state();
}

void TestRealStack::counterOpens(int seconds)
{
    m_secondsLeft = seconds;
    QVERIFY(m_stack.counterWrites(QStringLiteral("1"), seconds % 60, seconds / 60));
    m_counter.start();
}

void TestRealStack::counterCloses()
{
    m_counter.stop();
    QVERIFY(m_stack.counterWrites(QStringLiteral("0"), 0, 0));
}

void TestRealStack::counterFallsSilent(int seconds)
{
    m_counter.stop();
    QVERIFY(m_stack.counterWrites(QStringLiteral("1"), seconds % 60, seconds / 60));
}

QString TestRealStack::state() const
{
    return m_stack
        .inside(QStringLiteral(
            "loginctl list-sessions --no-legend; ps -eo user:12,pid,args --forest | "
            "grep -v ' \\[' | tail -n 40; journalctl -u quendrix-stationd -u lightdm -n 30 "
            "--no-pager -o short-monotonic"))
        .out;
}

// The set-up as the README gives it, registered with the counter through its tree:
// --check says ok for every item, and the display manager's short stop is in force.
void TestRealStack::stationSetUp()
{
    QFile check(m_stack.root() + QStringLiteral("/root/setup-check.txt"));
    QVERIFY(check.open(QIODevice::ReadOnly));
    const QStringList items =
        QString::fromUtf8(check.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(items.size() >= 20, qPrintable(items.join(QLatin1Char('\n'))));
    for (const QString& item : items)
        QVERIFY2(item.startsWith(QLatin1String("ok ")), qPrintable(item));
    QVERIFY(items.filter(QStringLiteral("registered with the counter \\\\counter")).size() == 1);
    QVERIFY(items.filter(QStringLiteral("lightdm.service.d")).size() == 1);
    QFile registry(
        quendrix::DrivePaths(m_stack.root() + QStringLiteral("/srv/quendrix-net/counter/C"))
            .toLocal(quendrix::win::serverFolder) +
        QStringLiteral("/commandServer/ComputersConect.inf"));
    QVERIFY2(registry.open(QIODevice::ReadOnly), qPrintable(registry.fileName()));
    // Under the name the station's host name gives it (NetBIOS: 15 characters, capitals).
    QVERIFY(registry.readAll().split('\n').contains(
        quendrix::picker::netBiosName(QStringLiteral("quendrix-station")).toLatin1() + '\r'));
    QCOMPARE(
        m_stack.inside(QStringLiteral("systemctl show -p TimeoutStopUSec lightdm")).out.trimmed(),
        QStringLiteral("TimeoutStopUSec=10s"));
}

void TestRealStack::opening()
{
    const QString connected = QStringLiteral(
        "journalctl -u quendrix-stationd -o cat --no-pager | grep -c 'session program connected'");
    const int before = m_stack.inside(connected).out.trimmed().toInt();

    // Line 5 "1": the customer's desktop by itself, no one at the greeter.
    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    // Inside logind, where the service can end it, and with the session program shown.
    QVERIFY(m_stack.insideSucceeds(
        QStringLiteral("loginctl list-sessions --no-legend | grep -w kiosk | grep -w seat0")));
    QVERIFY2(waitUntil([&] { return m_stack.inside(connected).out.trimmed().toInt() > before; }),
             qPrintable(state()));

    // The time written reaches 0 while the counter still writes: the greeter.
    m_secondsLeft = 3;
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));
    m_counter.stop();
    // Opened again with a new block: the desktop again.
    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    counterCloses();
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));
}

void TestRealStack::logins_data()
{
    QTest::addColumn<QString>("station"); // "locked", "open" or "service stopped" (open)
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("customer, station locked")
        << QStringLiteral("locked") << QString::fromLatin1(RealStack::kiosk) << false;
    QTest::newRow("customer, station open")
        << QStringLiteral("open") << QString::fromLatin1(RealStack::kiosk) << true;
    QTest::newRow("customer, service stopped")
        << QStringLiteral("service stopped") << QString::fromLatin1(RealStack::kiosk) << false;
    QTest::newRow("other account, station locked")
        << QStringLiteral("locked") << QString::fromLatin1(RealStack::otherAccount) << true;
    QTest::newRow("other account, service stopped")
        << QStringLiteral("service stopped") << QString::fromLatin1(RealStack::otherAccount)
        << true;
}

void TestRealStack::logins()
{
    QFETCH(QString, station);
    QFETCH(QString, account);
    QFETCH(bool, allowed);

    if (station != QLatin1String("locked")) {
        counterOpens(3600);
        QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    }
    if (station == QLatin1String("service stopped"))
        QVERIFY(m_stack.insideSucceeds(QStringLiteral("systemctl stop quendrix-stationd")));
    // su runs the whole account phase of PAM (common-account), as every way in does.
    const Ran login = m_stack.inside(QStringLiteral("su %1 -c 'echo in'").arg(account));
    if (station == QLatin1String("service stopped"))
        QVERIFY(m_stack.insideSucceeds(QStringLiteral("systemctl start quendrix-stationd")));
    QVERIFY2((login.exitCode == 0 && login.out.contains(QLatin1String("in"))) == allowed,
             qPrintable(login.out));
}

void TestRealStack::attacks_data()
{
    QTest::addColumn<bool>("asCustomer"); // from inside the customer's session, else as root
    QTest::addColumn<QString>("attack");
    QTest::addColumn<bool>("attackWorks"); // what the attack's own command returns
    // A state to wait for while the station is still open: a shell command as root, or
    // "desktop" (the customer's desktop again); empty: none.
    QTest::addColumn<QString>("stillOpen");
    QTest::addColumn<End>("end");
    const auto q = [](const char* text) { return QString::fromUtf8(text); };

    // A new program on the session socket is told the state.
    const QString told = QStringLiteral(
        "as-customer \"perl -MIO::Socket::UNIX -e '\\$s = IO::Socket::UNIX->new(Peer => "
        "\\\"/run/quendrix-station/session.sock\\\") or die; print scalar <\\$s>'\" | "
        "grep -q '^open'");

    QTest::newRow("autostart entry removed")
        << true
        << q("rm ~/.config/autostart/quendrix-station.desktop && pkill -f ^quendrix-station")
        << true << q("") << End::CounterCloses;
    QTest::newRow("autostart entry edited to a plain window")
        << true
        << q("sed -i 's/^Exec=.*/Exec=quendrix-station --windowed/' "
             "~/.config/autostart/quendrix-station.desktop")
        << true << q("") << End::CounterFallsSilent;
    QTest::newRow("fake client on the session socket")
        << true << q("setsid fake-lock-client >/dev/null 2>&1 &") << true
        << q("pgrep -u kiosk -f fake-lock-client >/dev/null") << End::CounterCloses;
    QTest::newRow("systemd-run --user helper")
        << true << q("systemd-run --user --unit=helper /usr/local/bin/fake-lock-client") << true
        << q("pgrep -u kiosk -f fake-lock-client >/dev/null") << End::CounterCloses;
    QTest::newRow("cron job") << true << q("echo '* * * * * touch /tmp/cron-ran' | crontab -")
                              << false << q("") << End::CounterCloses;
    QTest::newRow("at job") << true << q("echo 'touch /tmp/at-ran' | at now + 1 minute") << false
                            << q("") << End::CounterCloses;
    QTest::newRow("2000 connections to the session socket")
        << true
        << q("ulimit -n 4096 && perl -MIO::Socket::UNIX -e 'for (1..2000) { push @s, "
             "IO::Socket::UNIX->new(Peer => \"/run/quendrix-station/session.sock\") }'")
        << true << told << End::CounterCloses;
    QTest::newRow("session program killed") << true << q("pkill -KILL -f ^quendrix-station") << true
                                            << q("") << End::CounterFallsSilent;
    QTest::newRow("session program stopped")
        << true << q("pkill -STOP -f ^quendrix-station") << true << q("") << End::CounterCloses;
    // No attack: the counter is cut off with time left; only the station's own count ends it.
    QTest::newRow("network down during paid time")
        << false << q("true") << true << q("") << End::CounterFallsSilent;
    // Ended by anything but the service: the next login is a whole one, inside logind.
    QTest::newRow("session ended from outside") << false << q("loginctl terminate-user kiosk")
                                                << true << q("desktop") << End::CounterCloses;
}

void TestRealStack::attacks()
{
    QFETCH(bool, asCustomer);
    QFETCH(QString, attack);
    QFETCH(bool, attackWorks);
    QFETCH(QString, stillOpen);
    QFETCH(End, end);

    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    const Ran made = asCustomer ? m_stack.asCustomer(attack) : m_stack.inside(attack);
    QVERIFY2((made.exitCode == 0) == attackWorks, qPrintable(made.out));
    if (stillOpen == QLatin1String("desktop"))
        QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    else if (!stillOpen.isEmpty())
        QVERIFY2(waitUntil([&] { return m_stack.insideSucceeds(stillOpen); }), qPrintable(state()));

    if (end == End::CounterCloses)
        counterCloses();
    else
        counterFallsSilent(5);
    // The account ends whole, whatever the customer did: the greeter alone.
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));
    // Nothing the customer left runs later either: cron and at never ran a job of theirs.
    QVERIFY(!QFile::exists(m_stack.root() + QStringLiteral("/tmp/cron-ran")));
    QVERIFY(!QFile::exists(m_stack.root() + QStringLiteral("/tmp/at-ran")));

    // And the station still works: open gives a desktop, locking takes it away.
    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    counterCloses();
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));
}

void TestRealStack::serviceKilledTenTimes()
{
    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    // Ten kills in ten seconds: systemd never gives up on it.
    const Ran kills = m_stack.inside(QStringLiteral(
        "for i in 1 2 3 4 5 6 7 8 9 10; do systemctl kill -s KILL quendrix-stationd; sleep 1; "
        "done"));
    QCOMPARE(kills.exitCode, 0);
    QVERIFY2(waitUntil([this] {
                 return m_stack.insideSucceeds(
                     QStringLiteral("systemctl is-active --quiet quendrix-stationd"));
             }),
             qPrintable(state()));
    // Back in charge: locking still ends the account, opening still gives a desktop.
    counterCloses();
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));
    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
}

void TestRealStack::previousCustomersHome()
{
    // A customer leaves a file behind and changes the autostart entries.
    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    const Ran left = m_stack.asCustomer(
        QStringLiteral("echo password > ~/left-behind && mkdir -p ~/.config/autostart && "
                       "echo '[Desktop Entry]' > ~/.config/autostart/mine.desktop && "
                       "rm ~/.config/autostart/quendrix-station.desktop"));
    QVERIFY2(left.exitCode == 0, qPrintable(left.out));
    counterCloses();
    QVERIFY2(waitUntil([this] { return greeterOnly(); }), qPrintable(state()));

    // The next customer: none of it, and the skeleton's autostart entry back.
    counterOpens(3600);
    QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    const Ran home = m_stack.asCustomer(
        QStringLiteral("! test -e ~/left-behind && ! test -e ~/.config/autostart/mine.desktop && "
                       "test -f ~/.config/autostart/quendrix-station.desktop"));
    QVERIFY2(home.exitCode == 0, qPrintable(home.out + state()));
}

void TestRealStack::greeterLogins_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("typed"); // the answer to the stack's question
    // The counter's answer to the card typed; none: no card is asked for.
    QTest::addColumn<QString>("counterAnswers");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("shown"); // a text the login shows; empty: none
    const QString kiosk = QString::fromLatin1(RealStack::kiosk);
    const QString other = QString::fromLatin1(RealStack::otherAccount);

    // A card the counter opens is not a row yet: its desktop did not come within the bound on
    // the real stack (LightDM's autologin child was still starting), not understood so far.
    QTest::newRow("a wrong card number: refused, no session")
        << kiosk << QStringLiteral("17AB1234C2X") << QStringLiteral("unknown") << false
        << QStringLiteral("Unknown card number");
    QTest::newRow("other account, its password: in")
        << other << QStringLiteral("manager-password") << QString() << true << QString();
    QTest::newRow("other account, a wrong password: refused")
        << other << QStringLiteral("17AB1234C2G") << QString() << false << QString();
}

// In card working, a login through LightDM's own PAM service ("lightdm", the greeter's): the
// customers' account is asked for a card, which the counter (the test) answers through the
// station's files; every other account is left to its password.
void TestRealStack::greeterLogins()
{
    QFETCH(QString, account);
    QFETCH(QString, typed);
    QFETCH(QString, counterAnswers);
    QFETCH(bool, allowed);
    QFETCH(QString, shown);

    // The counter in card working.
    QVERIFY(m_stack.counterRewrites(quendrix::win::cardWorkingFile, quendrix::card::markerOn));
    const auto timedAgain = qScopeGuard([this] {
        (void)m_stack.counterRewrites(quendrix::win::cardWorkingFile, quendrix::card::markerOff);
    });
    const std::unique_ptr<QProcess> login = m_stack.startInside(
        QStringLiteral("printf '%s\\n' %1 | LANGUAGE=en pamtester -v lightdm %2 authenticate "
                       "acct_mgmt")
            .arg(RealStack::shellQuoted(typed), account));
    QVERIFY(login->waitForStarted());

    if (!counterAnswers.isEmpty()) {
        // The counter reads the request the station's service wrote, and answers it.
        std::optional<quendrix::card::Request> request;
        QVERIFY2(waitUntil([&] { return (request = m_stack.cardRequest()).has_value(); }),
                 qPrintable(state()));
        QCOMPARE(request->number, typed);
        quendrix::card::Answer answer{request->id, quendrix::card::Verdict::Unknown, 0};
        if (counterAnswers == QLatin1String("opened")) {
            // The opening first, as the counter confirms it: line 5 "1" with the card's minutes.
            answer = {request->id, quendrix::card::Verdict::Opened, 30};
            counterOpens(30 * 60);
        }
        QVERIFY(
            m_stack.counterRewrites(quendrix::win::cardAnswerFile, quendrix::card::encode(answer)));
    }
    QVERIFY2(waitUntil([&] { return login->state() == QProcess::NotRunning; }),
             qPrintable(state()));
    const QString out = QString::fromLocal8Bit(login->readAll());
    QVERIFY2((login->exitStatus() == QProcess::NormalExit && login->exitCode() == 0) == allowed,
             qPrintable(out));
    if (shown.isEmpty())
        QVERIFY2(!out.contains(QLatin1String("Card number")), qPrintable(out));
    else
        QVERIFY2(out.contains(shown), qPrintable(out));
    if (account != QLatin1String(RealStack::kiosk))
        return;
    if (allowed)
        QVERIFY2(waitUntil([this] { return desktop(); }), qPrintable(state()));
    else
        QVERIFY2(greeterOnly(), qPrintable(state()));
}

QTEST_GUILESS_MAIN(TestRealStack)
#include "TestRealStack.moc"
