// The SMB backend against real smbd stations (run through harness.sh).
#include "SmbShare.h"
#include "SmbStations.h"
#include "StationPool.h"

#include <QFileInfo>
#include <QtTest>
#include <atomic>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

using namespace quendrix;
using quendrix::test::SmbStations;

Q_DECLARE_METATYPE(QList<LinePut>)

namespace {
constexpr int timeoutMs = 2000;
// What a busy test machine may add to a bound, never what makes it pass.
constexpr int slackMs = 1500;
// Each chunk a client sends to the slow station waits this long. A read
// sends six (about 1.4 s), a save five (about 1.2 s): each alone stays under
// the bound, the two together do not.
constexpr int slowChunkMs = 230;
// Where only the live stations' answers matter: a bound no busy test machine
// reaches for a live one, worker start included.
constexpr int generousMs = 6000;

std::shared_ptr<SmbShare> makeSmb(SmbCredentials credentials = {}, int boundMs = timeoutMs)
{
    SmbShare::Options o;
    o.timeoutMs = boundMs;
    o.credentials = std::move(credentials);
    return std::make_shared<SmbShare>(std::move(o));
}

SmbCredentials testCredentials(const SmbStations& st)
{
    const Result<SmbCredentials> c = SmbCredentials::load(st.credentials);
    if (!c)
        qWarning().noquote() << c.error();
    return c ? *c : SmbCredentials{};
}

ino_t inodeOf(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_ino : 0;
}
} // namespace

class TestSmbShare : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readsTheStationsFile();
    void savesInPlaceWithoutEverShowingAnEmptyFile();
    void probeOutcomes_data();
    void probeOutcomes();
    void deadStationDoesNotHoldUpLiveOnes();
    void stationThatFreezesMidConnectionCostsOneTimeout();
    void queueAnswersOnlyOnceTheWorkerIsGone();
    void oneBoundForTheWholeUpdate();
    void lineUpdateWritesFromTheFirstChangeOnly_data();
    void lineUpdateWritesFromTheFirstChangeOnly();
    void frozenLineUpdateThatNeverWroteFailed();
    void workerThatDiesIsReplaced();
    void prestartedWorkersServeTheFirstCalls();
    void listingKeepsOneWorkerPerStation();
    void lockFileIsRemovedWhileOthersKeepReadingIt();
    void renameGivesTheFileToOneOfTwo();
    void credentials_data();
    void credentials();
    void passwordStaysInThePipe();
    void commandFileReplacedByAFolder();
    void stationFileThatCannotBeReadWhole_data();
    void stationFileThatCannotBeReadWhole();
    void readOnlyShareRefusesTheSave();
    void namesThatNeedEscaping_data();
    void namesThatNeedEscaping();

private:
    SmbStations m_st;
    QByteArray m_original;
};

void TestSmbShare::initTestCase()
{
    if (!m_st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
    QVERIFY(m_st.live.size() >= 3);
    QVERIFY(!m_st.dead.isEmpty());
    QVERIFY(!m_st.refused.isEmpty());
    m_original = m_st.readLocal(m_st.commandLocal(m_st.live.first()));
    QVERIFY(!m_original.isEmpty());
}

void TestSmbShare::init()
{
    // Every test starts from the station files as the set-up tool made them.
    for (const QString& name : m_st.live) {
        const QString command = m_st.commandLocal(name);
        if (QFileInfo(command).isDir())
            QDir(command).removeRecursively();
        QVERIFY(m_st.writeLocal(command, m_original));
        QVERIFY(m_st.writeLocal(m_st.markerLocal(name), ""));
    }
}

void TestSmbShare::readsTheStationsFile()
{
    auto smb = makeSmb();
    const QByteArray text = "0\r\n1\r\n\xc7\xe1\r\n0\r\n"; // Windows-1256 bytes pass untouched
    QVERIFY(m_st.writeLocal(m_st.commandLocal(QStringLiteral("PC2")), text));
    const IoResult r = smb->read(stationPath(QStringLiteral("PC2"), win::commandFileTail));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.data, text);
    // Windows names ignore case; the same station and connection serve both.
    const IoResult lower = smb->read(stationPath(QStringLiteral("pc2"), win::commandFileTail));
    QVERIFY2(lower.ok(), qPrintable(lower.error));
    QCOMPARE(lower.data, text);
    QCOMPARE(test::workersOf(QStringLiteral("PC2")).size(), 1);
    QCOMPARE(test::workerProcesses().size(), 1);
}

void TestSmbShare::savesInPlaceWithoutEverShowingAnEmptyFile()
{
    auto writer = makeSmb();
    auto reader = makeSmb(); // another client, as the station's own program would be
    const QString unc = stationPath(QStringLiteral("PC1"), win::commandFileTail);
    const QString local = m_st.commandLocal(QStringLiteral("PC1"));
    const ino_t inode = inodeOf(local);
    const QByteArray longer = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n59\r\n14\r\n";
    const QByteArray shorter = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n9\r\n1\r\n";

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, empties{0}, failures{0};
    std::thread watcher([&] {
        while (!done) {
            const IoResult r = reader->read(unc);
            ++reads;
            if (!r.ok())
                ++failures;
            else if (r.data.isEmpty())
                ++empties;
        }
    });
    bool allSaved = true;
    for (int i = 0; i < 300; ++i)
        allSaved = writer->write(unc, i % 2 ? shorter : longer).ok() && allSaved;
    done = true;
    watcher.join();

    QVERIFY(allSaved);
    QVERIFY(reads > 0);
    QCOMPARE(empties.load(), 0);
    QCOMPARE(failures.load(), 0);
    // The last save (a short text over a long one) leaves exactly its bytes,
    // in the same file: written over, not replaced.
    QCOMPARE(m_st.readLocal(local), shorter);
    QCOMPARE(inodeOf(local), inode);
}

void TestSmbShare::probeOutcomes_data()
{
    QTest::addColumn<QString>("unc");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("reason");

    const QString marker = win::markerFileTail;
    QTest::newRow("reachable") << stationPath(QStringLiteral("PC1"), marker) << true << QString();
    QTest::newRow("missing marker") << stationPath(QStringLiteral("PC2"), marker) << false
                                    << QStringLiteral("The system cannot find the file specified");
    QTest::newRow("no share C")
        << QStringLiteral("\\\\PC1\\D\\Program Files\\Vorlandix\\QuendrixNet\\command\\conect.inf")
        << false << QStringLiteral("The system cannot find");
    // A station that refuses, drops or cannot be found is told apart from
    // one that never answers: the quick check answers before the bound
    // (libsmbclient alone would wait a fixed 5 s, past it).
    QTest::newRow("refused") << stationPath(QStringLiteral("PCOFF1"), marker) << false
                             << QStringLiteral("The network path was not found");
    QTest::newRow("drops packets") << stationPath(QStringLiteral("PCDROP1"), marker) << false
                                   << QStringLiteral("The network path was not found");
    QTest::newRow("resolves nowhere") << stationPath(QStringLiteral("NOWHERE"), marker) << false
                                      << QStringLiteral("The network path was not found");
    QTest::newRow("never answers") << stationPath(QStringLiteral("PCDEAD1"), marker) << false
                                   << QStringLiteral("did not answer in time");
}

void TestSmbShare::probeOutcomes()
{
    QFETCH(QString, unc);
    QFETCH(bool, reachable);
    QFETCH(QString, reason);
    QVERIFY(QFile::remove(m_st.markerLocal(QStringLiteral("PC2"))));

    auto smb = makeSmb();
    const IoResult r = smb->read(unc);
    QCOMPARE(r.ok(), reachable);
    if (!reachable) {
        QVERIFY2(r.error.startsWith(QStringLiteral("Cannot open file \"%1\".").arg(unc)),
                 qPrintable(r.error));
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    }
}

void TestSmbShare::deadStationDoesNotHoldUpLiveOnes()
{
    // The board's way: a queue per station over the one share.
    StationPool pool(makeSmb({}, generousMs), 3 * generousMs);
    bool deadAnswered = false;
    pool.queue(QStringLiteral("PCDEAD1"))
        .submit(
            [](Share& s) {
                return s.read(stationPath(QStringLiteral("PCDEAD1"), win::commandFileTail));
            },
            [&](const IoResult&) { deadAnswered = true; });
    int liveOk = 0, liveAnswered = 0;
    for (int round = 0; round < 10; ++round) {
        for (const QString& name : m_st.live) {
            pool.queue(name).submit(
                [name](Share& s) {
                    const QString unc = stationPath(name, win::commandFileTail);
                    IoResult r = s.read(unc);
                    return r.ok() ? s.write(unc, r.data) : r;
                },
                [&](const IoResult& r) {
                    ++liveAnswered;
                    liveOk += r.ok();
                });
        }
    }
    const int expected = 10 * int(m_st.live.size());
    QTRY_COMPARE_WITH_TIMEOUT(liveAnswered, expected, 3 * generousMs);
    QCOMPARE(liveOk, expected);
    // All the live work was done while the dead station was still being waited for.
    QVERIFY(!deadAnswered);
    QTRY_VERIFY_WITH_TIMEOUT(deadAnswered, 3 * generousMs + slackMs);
}

void TestSmbShare::stationThatFreezesMidConnectionCostsOneTimeout()
{
    auto smb = makeSmb();
    const QString pc = QStringLiteral("PC3");
    const QString unc = stationPath(pc, win::commandFileTail);
    QVERIFY(smb->read(unc).ok()); // connected
    const pid_t frozenWorker = test::workerOf(pc);
    QVERIFY(frozenWorker > 0);
    m_st.signalTree(pc, SIGSTOP);
    // It returns while the station is still frozen: at its bound, not when
    // the station wakes.
    const IoResult frozen = smb->write(unc, "frozen");
    m_st.signalTree(pc, SIGCONT);
    // Sent, never answered: it may or may not have been done.
    QCOMPARE(frozen.status, IoResult::Status::Unknown);
    QVERIFY2(frozen.error.startsWith(QStringLiteral("Cannot create file")),
             qPrintable(frozen.error));
    // The worker that was waiting on it is gone before the call returned.
    QCOMPARE(test::processState(frozenWorker), QByteArray("gone"));
    // Back again: a fresh worker serves the next call, and it reads the file
    // as it really is, not a late answer meant for the call before.
    const IoResult after = smb->read(unc);
    QVERIFY2(after.ok(), qPrintable(after.error));
    QCOMPARE(after.data, m_st.readLocal(m_st.commandLocal(pc)));
    QVERIFY(after.data.startsWith(m_original.left(3)));
    const pid_t fresh = test::workerOf(pc);
    QVERIFY(fresh > 0 && fresh != frozenWorker);
}

void TestSmbShare::queueAnswersOnlyOnceTheWorkerIsGone()
{
    StationPool pool(makeSmb(), timeoutMs);
    auto smb = std::static_pointer_cast<SmbShare>(pool.sharedShare());
    const QString pc = QStringLiteral("PC2");
    const QString unc = stationPath(pc, win::commandFileTail);
    QVERIFY(smb->read(unc).ok());
    const pid_t worker = test::workerOf(pc);
    QVERIFY(worker > 0);
    m_st.signalTree(pc, SIGSTOP);
    struct Thaw {
        const SmbStations& st;
        QString name;
        ~Thaw() { st.signalTree(name, SIGCONT); }
    } thaw{m_st, pc};
    IoResult answer;
    QByteArray workerAtAnswer;
    bool answered = false;
    pool.queue(pc).submit(
        [unc](Share& s) {
            const IoResult r = s.read(unc);
            return r.ok() ? s.write(unc, r.data) : r;
        },
        [&](const IoResult& r) {
            workerAtAnswer = test::processState(worker);
            answer = r;
            answered = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 2 * timeoutMs + slackMs);
    // Sent and never answered: unknown; and the worker had stopped before
    // anyone was told.
    QCOMPARE(answer.status, IoResult::Status::Unknown);
    QCOMPARE(workerAtAnswer, QByteArray("gone"));
}

void TestSmbShare::oneBoundForTheWholeUpdate()
{
    // Over a slow link each call (a read, a save) takes under the bound, the
    // two together more: the update as a whole overruns, and is unknown.
    QVERIFY(!m_st.slow.isEmpty());
    const QString pc = m_st.slow.first();
    QVERIFY(m_st.writeLocal(m_st.commandLocal(pc), m_original));
    StationPool pool(makeSmb(), timeoutMs);
    auto smb = std::static_pointer_cast<SmbShare>(pool.sharedShare());
    const QString unc = stationPath(pc, win::commandFileTail);
    QVERIFY(smb->read(unc).ok()); // connected while the link is fast
    QVERIFY(m_st.setHoldMs(pc, slowChunkMs));
    const IoResult alone = smb->read(unc);
    QVERIFY2(alone.ok(), qPrintable(alone.error));
    IoResult answer;
    bool answered = false;
    pool.queue(pc).submit(
        [unc](Share& s) {
            const IoResult r = s.read(unc);
            return r.ok() ? s.write(unc, "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n") : r;
        },
        [&](const IoResult& r) {
            answer = r;
            answered = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 2 * timeoutMs + slackMs);
    QVERIFY(m_st.setHoldMs(pc, 0));
    QCOMPARE(answer.status, IoResult::Status::Unknown);
}

void TestSmbShare::lineUpdateWritesFromTheFirstChangeOnly_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<LinePut>>("puts");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("open flag") << QByteArray("0\r\n").repeated(8) << command::openStation()
                               << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n");
    // A whole new copy from the line rules would give every line CR LF.
    QTest::newRow("tick: LF breaks and bytes of no encoding before it kept")
        << QByteArray("1\n\xc7\xe1\n1\n0\n\x98\n1\n5\n60\n")
        << command::tick(QStringLiteral("59"), QStringLiteral("14"))
        << QByteArray("1\n\xc7\xe1\n1\n0\n\x98\n1\n59\n14\n");
    QTest::newRow("end of time: the file grows")
        << QByteArray("0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n") << command::timeUsedUp()
        << QByteArray("0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n--\r\n--\r\n");
    QTest::newRow("shorter lines: the file is cut")
        << QByteArray("0\r\n0\r\n1\r\n0\r\n0\r\n1\r\n10\r\n120\r\n")
        << command::tick(QStringLiteral("9"), QStringLiteral("7"))
        << QByteArray("0\r\n0\r\n1\r\n0\r\n0\r\n1\r\n9\r\n7\r\n");
}

// One request to the worker: the file is changed where it lies (same file,
// not a new one), from its first changed byte.
void TestSmbShare::lineUpdateWritesFromTheFirstChangeOnly()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<LinePut>, puts);
    QFETCH(QByteArray, after);
    const QString pc = QStringLiteral("PC2");
    const QString local = m_st.commandLocal(pc);
    QVERIFY(m_st.writeLocal(local, before));
    const ino_t inode = inodeOf(local);
    auto smb = makeSmb();
    const IoResult r = smb->putLines(stationPath(pc, win::commandFileTail), puts);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(m_st.readLocal(local), after);
    QCOMPARE(inodeOf(local), inode);
}

// Frozen before the update could read: killed at its bound without having
// said it was writing, so it certainly wrote nothing.
void TestSmbShare::frozenLineUpdateThatNeverWroteFailed()
{
    auto smb = makeSmb();
    const QString pc = QStringLiteral("PC3");
    const QString unc = stationPath(pc, win::commandFileTail);
    QVERIFY(smb->read(unc).ok()); // connected
    const pid_t frozenWorker = test::workerOf(pc);
    QVERIFY(frozenWorker > 0);
    m_st.signalTree(pc, SIGSTOP);
    const IoResult r = smb->putLines(unc, command::openStation());
    m_st.signalTree(pc, SIGCONT);
    QCOMPARE(r.status, IoResult::Status::Failed);
    QVERIFY2(r.error.startsWith(QStringLiteral("Cannot open file")), qPrintable(r.error));
    QCOMPARE(test::processState(frozenWorker), QByteArray("gone"));
    // Thawed, the station serves what was left queued: the file is as it was.
    const IoResult after = smb->read(unc);
    QVERIFY2(after.ok(), qPrintable(after.error));
    QCOMPARE(after.data, m_original);
}

void TestSmbShare::workerThatDiesIsReplaced()
{
    auto smb = makeSmb();
    const QString unc = stationPath(QStringLiteral("PC1"), win::commandFileTail);
    QVERIFY(smb->read(unc).ok());
    const pid_t first = test::workerOf(QStringLiteral("PC1"));
    QVERIFY(first > 0);
    ::kill(first, SIGKILL);
    QTRY_COMPARE(test::processState(first), QByteArray("Z"));
    const IoResult r = smb->read(unc);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.data, m_original);
    const pid_t second = test::workerOf(QStringLiteral("PC1"));
    QVERIFY(second > 0 && second != first);
}

void TestSmbShare::prestartedWorkersServeTheFirstCalls()
{
    auto smb = makeSmb();
    smb->prestart(2);
    QTRY_VERIFY(test::prestartDone());
    const QList<pid_t> spares = test::workerProcesses();
    QCOMPARE(spares.size(), 2);
    QCOMPARE(test::workersOf(QStringLiteral("PC1")), QList<pid_t>()); // bound to nobody yet
    const IoResult first = smb->read(stationPath(QStringLiteral("PC1"), win::markerFileTail));
    QVERIFY2(first.ok(), qPrintable(first.error));
    // A spare is bound to no station until its first call: the next station gets the other.
    const IoResult second = smb->read(stationPath(QStringLiteral("PC2"), win::commandFileTail));
    QVERIFY2(second.ok(), qPrintable(second.error));
    // Both calls were served by the workers started ahead, none by a new one.
    QCOMPARE(test::workerProcesses(), spares);
    const pid_t pc1 = test::workerOf(QStringLiteral("PC1"));
    const pid_t pc2 = test::workerOf(QStringLiteral("PC2"));
    QVERIFY(spares.contains(pc1) && spares.contains(pc2) && pc1 != pc2);
}

void TestSmbShare::listingKeepsOneWorkerPerStation()
{
    auto smb = makeSmb();
    smb->prestart(4);
    QTRY_VERIFY(test::prestartDone());
    const QList<pid_t> spares = test::workerProcesses();
    QCOMPARE(spares.size(), 4);
    smb->stationsListed({QStringLiteral("PC1"), QStringLiteral("PC2")});
    // Each listed station holds one of them; the other two are ended.
    const QList<pid_t> kept = test::workerProcesses();
    QCOMPARE(kept.size(), 2);
    for (pid_t pid : spares)
        QCOMPARE(test::processState(pid) == "gone", !kept.contains(pid));
    // The stations' calls go to the workers they were given.
    for (const char* pc : {"PC1", "PC2"}) {
        const IoResult r = smb->read(stationPath(QLatin1String(pc), win::markerFileTail));
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    QCOMPARE(test::workerProcesses(), kept);
    QVERIFY(kept.contains(test::workerOf(QStringLiteral("PC1"))));
    QVERIFY(kept.contains(test::workerOf(QStringLiteral("PC2"))));
}

void TestSmbShare::lockFileIsRemovedWhileOthersKeepReadingIt()
{
    // Stations waiting for the registry lock read it all the time; its
    // holder must still be able to remove it.
    auto holder = makeSmb();
    auto waiter = makeSmb();
    const QString lock = QStringLiteral("\\\\PC1\\C\\waiting.lock");
    const QString local = m_st.root + QStringLiteral("/PC1/C/waiting.lock");
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done)
            waiter->read(lock);
    });
    int removed = 0;
    for (int round = 0; round < 20; ++round) {
        bool taken = false;
        if (!holder->createExclusive(lock, "holder\r\n", &taken).ok())
            continue;
        removed += holder->remove(lock).ok() && !QFile::exists(local);
    }
    done = true;
    reader.join();
    QCOMPARE(removed, 20);
}

void TestSmbShare::renameGivesTheFileToOneOfTwo()
{
    // Two stations set the same lock aside at the same moment, while a third
    // keeps reading it: it ends up under exactly one of their names, whole.
    // (Both renames may report success: the second one, begun on the file
    // before the first moved it, moves it on.)
    auto first = makeSmb();
    auto second = makeSmb();
    auto waiter = makeSmb();
    const QString lock = QStringLiteral("\\\\PC1\\C\\aside.lock");
    const QString local = m_st.root + QStringLiteral("/PC1/C/aside.lock");
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done)
            waiter->read(lock);
    });
    int underOneName = 0;
    for (int round = 0; round < 20; ++round) {
        QVERIFY(m_st.writeLocal(local, "dead\r\n"));
        IoResult one;
        IoResult two;
        std::thread a([&] { one = first->rename(lock, lock + QStringLiteral(".one")); });
        std::thread b([&] { two = second->rename(lock, lock + QStringLiteral(".two")); });
        a.join();
        b.join();
        const bool atOne = QFile::exists(local + QStringLiteral(".one"));
        const bool atTwo = QFile::exists(local + QStringLiteral(".two"));
        underOneName += (one.ok() || two.ok()) && !QFile::exists(local) && atOne != atTwo &&
                        m_st.readLocal(local + (atOne ? QStringLiteral(".one")
                                                      : QStringLiteral(".two"))) == "dead\r\n";
        QFile::remove(local + QStringLiteral(".one"));
        QFile::remove(local + QStringLiteral(".two"));
    }
    done = true;
    reader.join();
    QCOMPARE(underOneName, 20);
    // Only within one share of one computer.
    QVERIFY(m_st.writeLocal(local, "x"));
    QVERIFY(!first->rename(lock, QStringLiteral("\\\\PC2\\C\\aside.lock")).ok());
    QVERIFY(QFile::exists(local));
}

void TestSmbShare::credentials_data()
{
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("who"); // guest, user, wrong
    QTest::addColumn<bool>("allowed");
    QTest::newRow("guest on a guest share") << "C"
                                            << "guest" << true;
    QTest::newRow("guest on a users-only share") << "U"
                                                 << "guest" << false;
    QTest::newRow("user on a users-only share") << "U"
                                                << "user" << true;
    QTest::newRow("wrong password, users-only share") << "U"
                                                      << "wrong" << false;
    // A wrong password must not slip in as a guest where guests are welcome.
    QTest::newRow("wrong password, guest share") << "C"
                                                 << "wrong" << false;
}

void TestSmbShare::credentials()
{
    QFETCH(QString, share);
    QFETCH(QString, who);
    QFETCH(bool, allowed);
    SmbCredentials c;
    if (who != QLatin1String("guest")) {
        c = testCredentials(m_st);
        QVERIFY(!c.isGuest());
        if (who == QLatin1String("wrong"))
            c.password += "x";
    }
    auto smb = makeSmb(c);
    QVERIFY(test::warmUp(*smb, 1));
    const QString unc = QStringLiteral("\\\\PC1\\%1\\Program Files\\Vorlandix\\QuendrixNet\\"
                                       "command\\command.inf")
                            .arg(share);
    const IoResult r = smb->read(unc);
    QVERIFY2(r.ok() == allowed, qPrintable(r.error));
    if (!allowed) {
        QVERIFY2(r.error.contains(QStringLiteral("Access is denied")), qPrintable(r.error));
        QVERIFY(!r.error.contains(QString::fromUtf8(c.password)) || c.password.isEmpty());
    }
}

void TestSmbShare::passwordStaysInThePipe()
{
    const SmbCredentials c = testCredentials(m_st);
    QVERIFY(c.password.contains(' '));
    auto smb = makeSmb(c);
    QVERIFY(smb->read(QStringLiteral("\\\\PC1\\U\\Program Files\\Vorlandix\\QuendrixNet\\command\\"
                                     "command.inf"))
                .ok());
    const pid_t pid = test::workerOf(QStringLiteral("PC1"));
    QVERIFY(pid > 0);
    for (const char* what : {"cmdline", "environ"}) {
        QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray seen = f.readAll();
        QVERIFY(!seen.isEmpty() || QByteArray(what) == "cmdline");
        QVERIFY2(!seen.contains(c.password), what);
    }
}

void TestSmbShare::commandFileReplacedByAFolder()
{
    auto smb = makeSmb();
    const QString local = m_st.commandLocal(QStringLiteral("PC1"));
    QVERIFY(QFile::remove(local));
    QVERIFY(QDir().mkpath(local));
    const QString unc = stationPath(QStringLiteral("PC1"), win::commandFileTail);
    const IoResult r = smb->read(unc);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(QStringLiteral("Access is denied")), qPrintable(r.error));
    const IoResult w = smb->write(unc, "0\r\n");
    QVERIFY(!w.ok());
    QVERIFY2(w.error.startsWith(QStringLiteral("Cannot create file")), qPrintable(w.error));
    QVERIFY(QFileInfo(local).isDir());
}

void TestSmbShare::stationFileThatCannotBeReadWhole_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("10 MB command file") << "big"
                                        << "too large for a station file";
    QTest::newRow("a pipe as the marker") << "pipe" << QString();
}

void TestSmbShare::stationFileThatCannotBeReadWhole()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    const QString pc = QStringLiteral("PC1");
    const bool big = what == QLatin1String("big");
    const QString local = big ? m_st.commandLocal(pc) : m_st.markerLocal(pc);
    QVERIFY(QFile::remove(local));
    if (big) {
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(10 * 1024 * 1024));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(local).constData(), 0600), 0);
    }
    struct Restore {
        QString path;
        ~Restore() { QFile::remove(path); }
    } restore{local};
    // The board's way: a queue per station; the other station is not held up.
    StationPool pool(makeSmb(), timeoutMs);
    const QString unc = stationPath(pc, big ? win::commandFileTail : win::markerFileTail);
    IoResult bad, good;
    int answers = 0;
    pool.queue(pc).submit([unc](Share& s) { return s.read(unc); },
                          [&](const IoResult& r) { bad = r, ++answers; });
    pool.queue(QStringLiteral("PC2"))
        .submit(
            [](Share& s) {
                return s.read(stationPath(QStringLiteral("PC2"), win::commandFileTail));
            },
            [&](const IoResult& r) { good = r, ++answers; });
    QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 2 * timeoutMs + slackMs);
    QVERIFY2(good.ok(), qPrintable(good.error));
    QVERIFY(!bad.ok());
    QVERIFY2(bad.error.startsWith(QStringLiteral("Cannot open file \"%1\".").arg(unc)),
             qPrintable(bad.error));
    QVERIFY2(bad.error.contains(reason), qPrintable(bad.error));
    QVERIFY(bad.data.isEmpty());
}

void TestSmbShare::readOnlyShareRefusesTheSave()
{
    auto smb = makeSmb();
    const QString unc =
        QStringLiteral("\\\\PC1\\R\\Program Files\\Vorlandix\\QuendrixNet\\command\\command.inf");
    const IoResult r = smb->read(unc);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const IoResult w = smb->write(unc, "1\r\n");
    QVERIFY(!w.ok());
    QVERIFY2(w.error.contains(QStringLiteral("Access is denied")), qPrintable(w.error));
    QCOMPARE(m_st.readLocal(m_st.commandLocal(QStringLiteral("PC1"))), m_original);
}

void TestSmbShare::namesThatNeedEscaping_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blank and percent") << QStringLiteral("a b%20c.inf");
    QTest::newRow("hash, at, semicolon") << QStringLiteral("x#1@y;z.inf");
    QTest::newRow("arabic") << QStringLiteral("ملف.inf");
}

void TestSmbShare::namesThatNeedEscaping()
{
    QFETCH(QString, name);
    auto smb = makeSmb();
    const QString unc = QStringLiteral("\\\\PC1\\C\\") + name;
    const IoResult w = smb->write(unc, "42\r\n");
    QVERIFY2(w.ok(), qPrintable(w.error));
    const QString local = m_st.root + QStringLiteral("/PC1/C/") + name;
    QCOMPARE(m_st.readLocal(local), QByteArray("42\r\n"));
    QVERIFY(QFile::remove(local));
}

QTEST_GUILESS_MAIN(TestSmbShare)
#include "TestSmbShare.moc"
