// A card typed at the station's login screen, end to end: the PAM module as
// libpam loads it asks the real station service, whose request file the
// counter's card requests (in this process, on the stations' folders) read
// and answer; the slot's block opens the station's command file. The module
// runs in a thread of its own: the service and the counter answer on this one.
// Built a second time for tests/smb/harness.sh (CARD_OVER_SMB): the counter
// then reads and writes the station's files through its real SMB share.
#include "CardDesk.h"
#include "CardRedemption.h"
#include "CardRequest.h"
#include "CardRequests.h"
#include "FakeLogind.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "StationPool.h"
#include "StationService.h"
#include "UsageKind.h"
#include "cards/CardTestSupport.h"
#include "control/SlotFixture.h"
#include "support/Answered.h"
#include "support/ManualClock.h"
#include "support/TestFiles.h"

#ifdef CARD_OVER_SMB
#include "Settings.h"
#include "SmbStations.h"
#endif

#include <QSqlQuery>
#include <QtTest>
#include <future>
#include <security/pam_appl.h>
#include <unistd.h>

using namespace quendrix;
using namespace quendrix::station;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
const QString PC1 = u"PC1"_s;

// The counter's way to its stations: their folders here, or SMB.
std::shared_ptr<Share> counterShare(const QString& net)
{
#ifdef CARD_OVER_SMB
    Q_UNUSED(net);
    Settings s = Settings::fromEnvironment();
    s.netRoot.clear();
    s.stationTimeoutMs = 6000;
    return makeShare(s);
#else
    return std::make_shared<LocalShare>(net);
#endif
}

struct Conversation {
    QByteArray typed;
    QStringList prompts;
    QStringList shown;
};

int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    auto* c = static_cast<Conversation*>(data);
    *responses = static_cast<pam_response*>(calloc(size_t(count), sizeof(pam_response)));
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) {
            c->prompts << QString::fromUtf8(messages[i]->msg);
            (*responses)[i].resp = strdup(c->typed.constData());
        } else {
            c->shown << QString::fromUtf8(messages[i]->msg);
        }
    }
    return PAM_SUCCESS;
}

struct Login {
    int auth = -1;
    int account = -1;
    Conversation conversation;
};

Login logIn(const QString& confDir, const QByteArray& typed)
{
    Login out;
    out.conversation.typed = typed;
    pam_conv conv{converse, &out.conversation};
    pam_handle_t* pamh = nullptr;
    if (pam_start_confdir("quendrix-test", "kiosk", &conv, confDir.toUtf8().constData(), &pamh) !=
        PAM_SUCCESS)
        return out;
    out.auth = pam_authenticate(pamh, 0);
    if (out.auth == PAM_SUCCESS)
        out.account = pam_acct_mgmt(pamh, 0);
    pam_end(pamh, out.auth);
    return out;
}
} // namespace

class TestCardAtStation : public QObject {
    Q_OBJECT
private slots:
    void cardAtTheLoginScreen_data();
    void cardAtTheLoginScreen();
    void customerLogOffGivesTheMinutesBack();
};

void TestCardAtStation::cardAtTheLoginScreen_data()
{
    QTest::addColumn<bool>("cardWorking");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("wrongBefore"); // wrong numbers the station typed before
    QTest::addColumn<int>("auth");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("opensFor"); // minutes on the slot, 0: stays locked
    const QString none;
    QTest::newRow("a card opens for its minutes")
        << true << QByteArray("1AB123C2G") << 0 << PAM_SUCCESS << none << 30;
    QTest::newRow("unknown number")
        << true << QByteArray("1AB123C3G") << 0 << PAM_AUTH_ERR << u"Unknown card number"_s << 0;
    QTest::newRow("used up") << true << QByteArray("2QZ9D1I") << 0 << PAM_AUTH_ERR
                             << u"This card is used up"_s << 0;
    QTest::newRow("arabic digits: the counter refuses")
        << true << QByteArray("\xd9\xa1\xd9\xa2\xd9\xa3") << 0 << PAM_AUTH_ERR
        << u"Unknown card number"_s << 0;
    QTest::newRow("control characters: refused at the station")
        << true << QByteArray("1AB123C2G\x1b[2J") << 0 << PAM_AUTH_ERR << u"Unknown card number"_s
        << 0;
    QTest::newRow("too long: refused at the station")
        << true << QByteArray(300, '7') << 0 << PAM_AUTH_ERR << u"Unknown card number"_s << 0;
    QTest::newRow("after five wrong numbers the right one waits")
        << true << QByteArray("1AB123C2G") << 5 << PAM_AUTH_ERR
        << u"Too many wrong numbers. Try again in 30 seconds."_s << 0;
    QTest::newRow("timed working: see the cashier, no prompt")
        << false << QByteArray("1AB123C2G") << 0 << PAM_AUTH_ERR
        << u"This computer is locked. Please see the cashier to unlock it."_s << 0;
}

void TestCardAtStation::cardAtTheLoginScreen()
{
    QFETCH(bool, cardWorking);
    QFETCH(QByteArray, typed);
    QFETCH(int, wrongBefore);
    QFETCH(int, auth);
    QFETCH(QString, shown);
    QFETCH(int, opensFor);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
#ifdef CARD_OVER_SMB
    const test::SmbStations st;
    if (!st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
    const QString net = st.root;
    QVERIFY(st.live.contains(PC1));
    // What an earlier row left on the station.
    for (const QString& f : {win::cardRequestFile, win::cardAnswerFile, win::cardWorkingFile})
        QFile::remove(DrivePaths(net + u"/PC1/C"_s).toLocal(f));
#else
    const QString net = dir.filePath(u"net"_s);
    QCOMPARE(setup::createStationFolder(net, PC1).error(), QString());
#endif
    const DrivePaths stationDrive(net + u"/PC1/C"_s);
    test::writeFile(stationDrive.toLocal(win::commandFile),
                    "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");

    // The counter: one slot listing PC1, its card table with two cards.
    CardTree tree;
    {
        CardDatabase db;
        QCOMPARE(db.open(tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0),
                 QString());
        QSqlQuery q(db.db());
        QVERIFY(q.exec(u"INSERT INTO Card (Num, Time1, Used, ReminTime, Cost, Kind) VALUES "
                       "('1AB123C2G', 30, '%1', 30, 15, '%2'), "
                       "('2QZ9D1I', 15, '%3', 0, 7.5, '%2')"_s.arg(
                           unusedCardText, usageKindText(UsageKind::Games), usedUpCardText)));
    }
    const QList<CardRow> before = readCards(tree.cardFile());
    ManualClock clock;
    FakeSlots view;
    view.board[0].name = PC1;
    ManualTicks ticks;
    FakeBooking booking;
    RecordedMessages messages;
    StationPool pool(counterShare(net), 30000);
    SlotControl control(view, ticks, pool, booking, messages);
    CardRedemption cards(tree.drive, 0);
    QCOMPARE(cards.open(), QString());
    CardDesk desk(control, view, cards, clock);
    for (int k = 0; k < wrongBefore; ++k)
        QCOMPARE(desk.redeem(PC1, u"%1XX1X2G"_s.arg(k + 5)).kind, CardDesk::Answer::Kind::Unknown);

    // The station: its service with the login socket, the module in a PAM folder.
    const QString socket = dir.filePath(u"login.sock"_s);
    test::writeFile(dir.filePath(u"pam/quendrix-test"_s),
                    u"auth required %1 socket=%2 user=kiosk language=en card_timeout_ms=20000\n"
                    "account required %1 socket=%2 user=kiosk language=en\n"_s
                        .arg(QStringLiteral(QUENDRIX_PAM_MODULE), socket)
                        .toUtf8());
    StationService::Options o;
    o.drive = stationDrive;
    o.socketPath = dir.filePath(u"session.sock"_s);
    o.kioskUid = ::getuid() + 1;
    o.loginSocketPath = socket;
    o.loginAskerUid = ::getuid();
    StationService service(o, QDBusConnection(u"no bus"_s), [](const QString&) {});
    QCOMPARE(service.start(), QString());

    // The counter reads the stations once a second; in card working its
    // marker tells the login screen to ask for a card.
    CardRequests requests(pool, view, control, desk);
    if (cardWorking) {
        requests.setActive(true);
        QTRY_COMPARE(test::readFile(stationDrive.toLocal(win::cardWorkingFile)), card::markerOn);
    }

    auto phase =
        std::async(std::launch::async, [&] { return logIn(dir.filePath(u"pam"_s), typed); });
    QTRY_VERIFY_WITH_TIMEOUT(phase.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             30000);
    const Login login = phase.get();
    QCOMPARE(login.auth, auth);
    QCOMPARE(login.conversation.prompts,
             cardWorking ? QStringList{u"Card number: "_s} : QStringList{});
    QCOMPARE(login.conversation.shown, shown.isEmpty() ? QStringList{} : QStringList{shown});
    QTRY_VERIFY(answered(pool, view));
    const QStringList lines =
        LineBuffer(test::readFile(stationDrive.toLocal(win::commandFile))).lines();
    if (opensFor > 0) {
        // The account phase that follows finds the station open.
        QCOMPARE(login.account, PAM_SUCCESS);
        QCOMPARE(lines.at(5), u"1"_s);
        QVERIFY(control.countdown(0).running());
        QCOMPARE(view.board[0].labelM, QString::number(opensFor - 1));
        QCOMPARE(readCards(tree.cardFile()).first()["Used"].toString(), inUseCardText);
        QVERIFY(booking.rows.isEmpty());
        return;
    }
    QCOMPARE(lines.at(5), u"0"_s);
    QVERIFY(!control.countdown(0).running());
    // Nothing stored: the cards as they were, no request left on the station.
    const QList<CardRow> after = readCards(tree.cardFile());
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i).fields, before.at(i).fields);
    QVERIFY(!QFile::exists(stationDrive.toLocal(win::cardRequestFile)));
}

void TestCardAtStation::customerLogOffGivesTheMinutesBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
#ifdef CARD_OVER_SMB
    const test::SmbStations st;
    if (!st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
    const QString net = st.root;
    QVERIFY(st.live.contains(PC1));
    for (const QString& f : {win::cardRequestFile, win::cardAnswerFile, win::cardWorkingFile})
        QFile::remove(DrivePaths(net + u"/PC1/C"_s).toLocal(f));
#else
    const QString net = dir.filePath(u"net"_s);
    QVERIFY(setup::createStationFolder(net, PC1).ok());
#endif
    const DrivePaths stationDrive(net + u"/PC1/C"_s);
    test::writeFile(stationDrive.toLocal(win::commandFile),
                    "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");

    // The counter, with one card of 30 games minutes.
    CardTree tree;
    {
        CardDatabase db;
        QCOMPARE(db.open(tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0),
                 QString());
        QSqlQuery q(db.db());
        QVERIFY(q.exec(u"INSERT INTO Card (Num, Time1, Used, ReminTime, Cost, Kind) VALUES "
                       "('1AB123C2G', 30, '%1', 30, 15, '%2')"_s.arg(
                           unusedCardText, usageKindText(UsageKind::Games))));
    }
    ManualClock clock;
    FakeSlots view;
    view.board[0].name = PC1;
    ManualTicks ticks;
    FakeBooking booking;
    RecordedMessages messages;
    StationPool pool(counterShare(net), 30000);
    SlotControl control(view, ticks, pool, booking, messages);
    CardRedemption cards(tree.drive, 0);
    QCOMPARE(cards.open(), QString());
    CardDesk desk(control, view, cards, clock);

    // The station's service, its logind a stand-in that lists what the test says.
    PrivateBus bus;
    QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.error()));
    FakeLogind logind(bus);
    QVERIFY(logind.registered());
    const uint kiosk = ::getuid() + 1;
    qint64 now = 0;
    const QString socket = dir.filePath(u"login.sock"_s);
    test::writeFile(dir.filePath(u"pam/quendrix-test"_s),
                    u"auth required %1 socket=%2 user=kiosk language=en card_timeout_ms=20000\n"
                    "account required %1 socket=%2 user=kiosk language=en\n"_s
                        .arg(QStringLiteral(QUENDRIX_PAM_MODULE), socket)
                        .toUtf8());
    StationService::Options o;
    o.drive = stationDrive;
    o.socketPath = dir.filePath(u"session.sock"_s);
    o.kioskUid = kiosk;
    o.loginSocketPath = socket;
    o.loginAskerUid = ::getuid();
    o.watch = CommandWatcher::Mode::PollOnly;
    o.steadyMs = [&now] { return now; };
    // The test's clock runs a second a look at the sessions, far faster than
    // the counter's writes: the service must not lock for a silent counter.
    o.counterSilenceMs = 24 * 3600 * 1000;
    QStringList said;
    StationService service(o, bus.connect(u"service"_s),
                           [&said](const QString& line) { said << line; });
    QCOMPARE(service.start(), QString());

    CardRequests requests(pool, view, control, desk);
    requests.setActive(true);
    QTRY_COMPARE(test::readFile(stationDrive.toLocal(win::cardWorkingFile)), card::markerOn);
    auto phase =
        std::async(std::launch::async, [&] { return logIn(dir.filePath(u"pam"_s), "1AB123C2G"); });
    QTRY_VERIFY_WITH_TIMEOUT(phase.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             30000);
    QCOMPARE(phase.get().account, PAM_SUCCESS);
    QTRY_VERIFY(answered(pool, view));
    for (int k = 0; k < 61; ++k) // a minute and a second: 28 whole minutes left
        control.TimerTimer(0);
    QTRY_VERIFY(answered(pool, view));

    // The customer's session as logind lists it, then gone: logged off.
    const auto sweep = [&] {
        now += StationService::sweepMs;
        service.checkNow();
    };
    logind.sessions = {{u"c1"_s, kiosk, u"kiosk"_s, u"seat0"_s, QDBusObjectPath(u"/s/c1"_s)}};
    QTRY_VERIFY_WITH_TIMEOUT((sweep(), said.contains(StationService::cardCustomerInText)), 10000);
    const QString request = stationDrive.toLocal(win::cardRequestFile);
    logind.sessions.clear();
    QTRY_VERIFY_WITH_TIMEOUT((sweep(), QFile::exists(request)), 10000);
    const QByteArray ended = test::readFile(request);
    QVERIFY(ended.contains("\r\nended "));

    // The counter's next poll: the block stops as its time stop would.
    requests.poll();
    QTRY_VERIFY(!control.countdown(0).running());
    QTRY_VERIFY(answered(pool, view));
    QTRY_COMPARE(LineBuffer(test::readFile(stationDrive.toLocal(win::commandFile))).lines().at(5),
                 u"0"_s);
    const QList<CardRow> after = readCards(tree.cardFile());
    QCOMPARE(after.first()["ReminTime"].toInt(), 28);
    QCOMPARE(after.first()["Used"].toString(), unusedCardText);
    // Answered: the service takes the request away.
    QTRY_VERIFY_WITH_TIMEOUT((service.checkNow(), !QFile::exists(request)), 10000);
    QVERIFY(test::readFile(stationDrive.toLocal(win::cardAnswerFile)).contains("\r\nended 28"));
    // The same request again (left behind, or forged): nothing given twice.
    test::writeFile(request, ended);
    requests.poll();
    QTRY_VERIFY(answered(pool, view));
    QCOMPARE(readCards(tree.cardFile()).first()["ReminTime"].toInt(), 28);
    service.finish();
}

QTEST_GUILESS_MAIN(TestCardAtStation)
#include "TestCardAtStation.moc"
