// The server's and ServerPicker's station paths against real smbd stations
// (run through harness.sh), with the share the programs make from their
// settings.
#include "Clock.h"
#include "LineBuffer.h"
#include "Settings.h"
#include "Share.h"
#include "SmbStations.h"
#include "StationPool.h"
#include "StationRegistrar.h"
#include "support/QueuedUpdate.h"

#include <QtTest>
#include <latch>
#include <thread>

using namespace quendrix;
using quendrix::test::SmbStations;

namespace {
// Generous: a live station's answer, worker start included, must come within
// it even on a slow, busy test machine; only the frozen stations wait it out.
constexpr int timeoutMs = 6000;

// Each call builds a new share, so two calls give two separate clients; the lock and registry
// tests rely on that. Whatever the environment set for the three fields below is replaced, so the
// result depends on the argument and on timeoutMs.
std::shared_ptr<Share> programShare(const QString& credentials = {})
{
    Settings s = Settings::fromEnvironment();
    s.netRoot.clear();
    s.smbCredentials = credentials;
    s.stationTimeoutMs = timeoutMs;
    return makeShare(s);
}

// Returns the path on success and an empty string when the file can't be opened or is written
// short. A data function can't usefully stop on such a failure, so the test that receives the path
// checks it for emptiness.
QString writeCredentials(const QString& path, const QByteArray& text, QFile::Permissions perms)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return {};
    f.close();
    QFile::setPermissions(path, perms);
    return path;
}
} // namespace

// QtTest runs the slots in the order they are declared here, and a skip in initTestCase skips them
// all. The tests share the files of the same stations, so each one writes the contents it depends
// on or puts back what it removed.
class TestSmbEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commandFileUpdatesOnAStation();
    void ticksReachLiveStationsWhileOneIsDead();
    void lockFileHasOneWinner();
    void stationsRegisteringAtOnceAllLand();
    void registerRefusedCredentials_data();
    void registerRefusedCredentials();

private:
    QString registryLocal() const { return m_st.local(m_st.server, win::serverRegistryTail); }
    QString serverUnc() const { return QStringLiteral("\\\\") + m_st.server; }

    SmbStations m_st;
    QTemporaryDir m_tmp;
};

// Checks what the tests later take without asking: several live stations, a first dead one, and a
// temporary directory for the credential files.
void TestSmbEndToEnd::initTestCase()
{
    if (!m_st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
    QVERIFY(m_st.live.size() >= 4);
    QVERIFY(!m_st.dead.isEmpty());
    QVERIFY(m_tmp.isValid());
}

// Line positions count from 0, so {5, "1"} changes the sixth line of the file. The test compares
// whole files byte for byte, which also shows that lines no update named, and bytes that aren't
// valid UTF-8, come through unchanged.
void TestSmbEndToEnd::commandFileUpdatesOnAStation()
{
    // Lines 1 and 4 and the line after 7 belong to the client program.
    const QByteArray start = "0\r\nkeep 1\r\n0\r\n0\r\n\xc7\xe1\r\n0\r\n0\r\n0\r\nextra\r\n";
    QVERIFY(m_st.writeLocal(m_st.commandLocal(QStringLiteral("PC1")), start));
    StationPool pool(programShare(), 3 * timeoutMs);
    const QString station = QStringLiteral("PC1");

    QList<IoResult> results;
    auto collect = [&](const IoResult& r) { results << r; };
    // Both updates are queued before either is waited for. The file must then hold the effect of
    // both: "1" at position 5 from the first, "59" and "14" at positions 6 and 7 from the tick.
    test::queueUpdate(pool, station, {{5, QStringLiteral("1")}}, collect); // open
    test::queueUpdate(pool, station, test::tickLines(QStringLiteral("59"), QStringLiteral("14")),
                      collect); // tick
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(m_st.readLocal(m_st.commandLocal(station)),
             QByteArray("0\r\nkeep 1\r\n0\r\n0\r\n\xc7\xe1\r\n1\r\n59\r\n14\r\nextra\r\n"));
    test::queueUpdate(pool, station, {{5, QStringLiteral("0")}}, collect); // time stop
    test::queueUpdate(pool, station, {{2, QStringLiteral("1")}}, collect); // shut down
    test::queueUpdate(pool, station, {{3, QStringLiteral("1")}}, collect); // log off
    test::queueUpdate(pool, station, {{0, QStringLiteral("1")}}, collect); // close
    // The list wasn't cleared after the first two answers, so 2 + 4 = 6, and the loop below checks
    // all six.
    QTRY_COMPARE(results.size(), 6);
    for (const IoResult& r : results)
        QVERIFY2(r.ok(), qPrintable(r.error));
    // Positions 0, 2 and 3 now hold "1" and position 5 is back to "0". "59" and "14" stay from the
    // earlier tick, since none of the four updates named those positions.
    QCOMPARE(m_st.readLocal(m_st.commandLocal(station)),
             QByteArray("1\r\nkeep 1\r\n1\r\n1\r\n\xc7\xe1\r\n0\r\n59\r\n14\r\nextra\r\n"));

    // No file at the place: the update fails and creates nothing.
    QVERIFY(QFile::remove(m_st.commandLocal(station)));
    // Cleared so that first() below is the answer to the update on the missing file and not an
    // earlier success.
    results.clear();
    test::queueUpdate(pool, station, {{5, QStringLiteral("1")}}, collect);
    QTRY_COMPARE(results.size(), 1);
    QVERIFY(!results.first().ok());
    QVERIFY(!QFile::exists(m_st.commandLocal(station)));
    // An update fails when the file is missing, so it is put back for the tests that follow.
    QVERIFY(m_st.writeLocal(m_st.commandLocal(station), start));
}

// Runs five rounds over three live stations and a dead one. Each round waits for the live answers
// only, so the dead station's ticks are queued while its first may still be out.
void TestSmbEndToEnd::ticksReachLiveStationsWhileOneIsDead()
{
    StationPool pool(programShare(), 2 * timeoutMs);
    const QStringList live = m_st.live.mid(0, 3);
    const QString dead = m_st.dead.first();
    QHash<QString, QList<IoResult::Status>> seen;
    int liveAnswers = 0;
    // -1 means the dead station hasn't answered yet. Its first answer, whatever the status, stores
    // the live count at that moment, and later ones leave it alone.
    int liveAnswersBeforeTheDead = -1;
    // Ticks called by hand, each once the live stations answered the last.
    for (int tick = 1; tick <= 5; ++tick) {
        // Runs from 59 on the first tick to 55 on the fifth, the value the files are checked for
        // at the end.
        const QString seconds = QString::number(60 - tick);
        for (const QString& name : live + QStringList{dead}) {
            // The callback runs after this loop step is over, so it holds its own copy of name;
            // the counters it takes by reference live until the test ends.
            test::queueUpdate(
                pool, name, test::tickLines(seconds, QStringLiteral("9")),
                [&, name](const IoResult& r) {
                    seen[name] << r.status;
                    if (name != dead)
                        ++liveAnswers;
                    else if (liveAnswersBeforeTheDead < 0)
                        liveAnswersBeforeTheDead = liveAnswers;
                },
                QStringLiteral("tick"));
        }
        // The count is cumulative: 3, 6, 9, 12, then 15. Waiting here keeps a live station from
        // having two ticks outstanding, which is why all five of its ticks can be expected to
        // arrive.
        QTRY_COMPARE_WITH_TIMEOUT(liveAnswers, tick * int(live.size()), 3 * timeoutMs);
    }
    for (const QString& name : live) {
        QCOMPARE(seen.value(name),
                 QList<IoResult::Status>(5, IoResult::Status::Ok)); // every tick, none dropped
        const LineBuffer file(m_st.readLocal(m_st.commandLocal(name)));
        QCOMPARE(file.line(6), QStringLiteral("55"));
        QCOMPARE(file.line(7), QStringLiteral("9"));
    }
    // The dead station's first tick was still out when the live ones had
    // answered a whole round; its later ticks gave way to newer ones. It never
    // answered the read, so nothing was written: its ticks certainly failed.
    QTRY_VERIFY_WITH_TIMEOUT(seen.value(dead).contains(IoResult::Status::Failed), 3 * timeoutMs);
    QVERIFY(liveAnswersBeforeTheDead >= int(live.size()));
    QVERIFY(!seen.value(dead).contains(IoResult::Status::Ok));
    QVERIFY(!seen.value(dead).contains(IoResult::Status::Unknown));
}

void TestSmbEndToEnd::lockFileHasOneWinner()
{
    // The same file is reached two ways: by this network path through the shares, and by its local
    // path when the test reads what was written.
    const QString lock = QStringLiteral("\\\\%1\\C\\race.lock").arg(m_st.server);
    auto a = programShare();
    auto b = programShare();
    for (int round = 0; round < 20; ++round) {
        // Holds both threads until each has arrived, so the two creations start as close together
        // as possible. The results are read only after both joins.
        std::latch start(2);
        IoResult ra, rb;
        bool takenA = false, takenB = false;
        std::thread ta([&] {
            start.arrive_and_wait();
            ra = a->createExclusive(lock, "a\r\n", &takenA);
        });
        std::thread tb([&] {
            start.arrive_and_wait();
            rb = b->createExclusive(lock, "b\r\n", &takenB);
        });
        ta.join();
        tb.join();
        // A sum of 1 rules out both two winners and none. The taken flag must be set for the loser
        // alone, and the file must hold the winner's text, so the loser wrote nothing over it.
        QCOMPARE(int(ra.ok()) + int(rb.ok()), 1);
        QCOMPARE(takenA, !ra.ok());
        QCOMPARE(takenB, !rb.ok());
        const QByteArray held =
            m_st.readLocal(m_st.root + u'/' + m_st.server + QStringLiteral("/C/race.lock"));
        QCOMPARE(held, ra.ok() ? QByteArray("a\r\n") : QByteArray("b\r\n"));
        // Without the removal the next round would start with the lock present and neither side
        // could win.
        QVERIFY(a->remove(lock).ok());
        QVERIFY(b->remove(lock).ok()); // already gone counts as removed
    }
}

void TestSmbEndToEnd::stationsRegisteringAtOnceAllLand()
{
    const QStringList stations = m_st.live;
    // The last round over a lock that a station which stopped half-way left:
    // the stations break it together, through renames on the server.
    for (int round = 0; round < 4; ++round) {
        const bool deadLock = round == 3;
        QVERIFY(m_st.writeLocal(registryLocal(), "OLD1\r\n"));
        if (deadLock)
            QVERIFY(
                m_st.writeLocal(registryLocal() + QStringLiteral(".lock"), "PC9 4242 dead\r\n"));
        picker::LockTiming timing;
        if (deadLock)
            timing.staleMs = 1000;
        // Counts one arrival per station. A thread that never arrived would leave the others
        // waiting for good.
        std::latch start(stations.size());
        // Each thread writes only its own element, so no mutex is needed. QList<bool> keeps a
        // separate bool per entry; std::vector<bool> packs them into shared words, and
        // neighbouring writes would race.
        QList<bool> ok(stations.size(), false);
        QStringList errors(stations.size());
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < stations.size(); ++i) {
            threads.emplace_back([&, i] {
                // Each station its own SMB client, as on its own computer.
                auto share = programShare();
                SystemClock clock;
                const QString name = stations.at(i);
                picker::StationRegistrar registrar(
                    *share, DrivePaths(m_st.root + u'/' + name + QStringLiteral("/C")),
                    [name] { return name; }, clock, timing);
                // The share and registrar are built before this point, so only the registration
                // itself is raced.
                start.arrive_and_wait();
                ok[i] = registrar.registerWith(serverUnc());
                errors[i] = registrar.lastError();
            });
        }
        for (auto& t : threads)
            t.join();
        QVERIFY2(!ok.contains(false), qPrintable(errors.join(QStringLiteral(" | "))));
        const QByteArray registry = m_st.readLocal(registryLocal());
        QVERIFY(registry.endsWith("\r\n"));
        // The text ends in a line break, so the split leaves an empty last piece:
        // "OLD1\r\nPC1\r\n" gives "OLD1", "PC1" and "". That piece is dropped next.
        QStringList lines = QString::fromLatin1(registry).split(QStringLiteral("\r\n"));
        lines.removeLast();
        QCOMPARE(lines.first(), QStringLiteral("OLD1"));
        QStringList appended = lines.mid(1);
        // The stations append in whatever order they win the lock, so the names are sorted first.
        // The live list is compared as it stands and must therefore already be in QString order,
        // where "PC10" comes before "PC2".
        appended.sort();
        QCOMPARE(appended, stations);
        // No lock is left, and nothing a takeover set aside either.
        const QFileInfo registryFile(registryLocal());
        // The pattern needs a further dot after the full registry name, so it matches the ".lock"
        // file and longer names built on it, but not the registry itself.
        QCOMPARE(registryFile.dir().entryList({registryFile.fileName() + QStringLiteral(".*")},
                                              QDir::Files),
                 QStringList());
        for (const QString& s : stations) {
            QCOMPARE(m_st.readLocal(DrivePaths(m_st.root + u'/' + s + QStringLiteral("/C"))
                                        .toLocal(win::serverChoiceFile)),
                     QByteArray("\\\\") + m_st.server.toLatin1() + "\r\n");
        }
    }
}

// Each row spoils one thing. The first has owner-only permissions but an extra password line; the
// second has the real text but a mode that lets others read it.
void TestSmbEndToEnd::registerRefusedCredentials_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");
    const QByteArray real = m_st.readLocal(m_st.credentials);
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    QTest::newRow("wrong password") << writeCredentials(m_tmp.filePath(QStringLiteral("wrong")),
                                                        real + "password=not it\n", owner)
                                    << QStringLiteral("Access is denied");
    QTest::newRow("readable by others")
        << writeCredentials(m_tmp.filePath(QStringLiteral("open")), real, owner | QFile::ReadOther)
        << QStringLiteral("others than its owner");
}

void TestSmbEndToEnd::registerRefusedCredentials()
{
    QFETCH(QString, file);
    QFETCH(QString, why);
    QVERIFY(!file.isEmpty());
    QVERIFY(m_st.writeLocal(registryLocal(), "OLD1\r\n"));
    // Must come before the share is built, so the warning is already expected when it appears.
    // QtTest also fails the test if no matching message arrives.
    if (why.contains(QStringLiteral("others")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    auto share = programShare(file);
    SystemClock clock;
    const QString name = m_st.live.first();
    picker::StationRegistrar registrar(
        *share, DrivePaths(m_st.root + u'/' + name + QStringLiteral("/C")), [name] { return name; },
        clock);
    QVERIFY(!registrar.registerWith(serverUnc()));
    QVERIFY2(registrar.lastError().contains(why), qPrintable(registrar.lastError()));
    QVERIFY(!registrar.lastError().contains(QStringLiteral("wörd")));
    // A refused registration must leave the registry exactly as it was, with no partial entry.
    QCOMPARE(m_st.readLocal(registryLocal()), QByteArray("OLD1\r\n"));
}

QTEST_GUILESS_MAIN(TestSmbEndToEnd)
#include "TestSmbEndToEnd.moc"
