/*
 * Checks how a station adds its name to a server's registry and records the chosen server on its
 * own drive. registerWith() takes the lock, loads the registry, adds the name, checks that the
 * lock is still its own, saves, and then writes the choice file. Shares derived from LocalShare
 * step in at chosen points of that path to refuse a save, hide the lock or replace it. The tests
 * compare whole files byte by byte, and look for a lock left behind. The manual clock is shared by
 * the tests, so its hook must be cleared and its pauses counted from a noted start.
 */
#include "PickerFixture.h"
#include "Share.h"
#include "StationRegistrar.h"
#include "support/ManualClock.h"

#include <QFileInfo>
#include <QTest>
#include <utility>

using namespace quendrix;
using namespace quendrix::picker;
using quendrix::test::ManualClock;
using quendrix::test::PickerCafe;

namespace {
const LockTiming kTiming{/*waitMs*/ 1000, /*staleMs*/ 300, /*retryMs*/ 10};

// A server whose registry can be read but not saved.
class ReadOnlyRegistryShare : public LocalShare {
public:
    using LocalShare::LocalShare;
    // Matches the end of the path, so the lock file, whose name goes on with ".lock", can still be
    // written and the failure comes at the save itself.
    IoResult write(const QString& uncPath, const QByteArray& bytes) override
    {
        if (uncPath.endsWith(QLatin1String("ComputersConect.inf")))
            return IoResult::failure(fileCreateError(uncPath, QStringLiteral("Access is denied")));
        return LocalShare::write(uncPath, bytes);
    }
};
// At the check before the save, the lock is away for a moment: another
// station set it aside to look at it, and gives it back.
class LockAwayAtTheCheckShare : public LocalShare {
public:
    using LocalShare::LocalShare;
    // Reads before the registry has been loaded pass through. The first read of another file after
    // that load is the check of the lock, and it fails once as if the file were gone; later reads
    // pass again. The away flag lets the test see that this point was reached.
    IoResult read(const QString& uncPath) override
    {
        if (uncPath.endsWith(QLatin1String("ComputersConect.inf"))) {
            registryRead = true;
        } else if (registryRead && !away) {
            away = true;
            return IoResult::failure(fileOpenError(
                uncPath, QStringLiteral("The system cannot find the file specified")));
        }
        return LocalShare::read(uncPath);
    }
    bool registryRead = false;
    bool away = false;
};
// Between the load and the check before the save, another station judges this
// station's lock stale and puts its own in its place, as a station breaking it
// would. afterwards runs at the registrar's next pause (that station finishing).
class LockReplacedAfterTheLoadShare : public LocalShare {
public:
    LockReplacedAfterTheLoadShare(const QString& root, QString lockFile)
        : LocalShare(root)
        , m_lockFile(std::move(lockFile))
    {
    }
    IoResult read(const QString& uncPath) override
    {
        // The registry is read before the lock is replaced, so the registrar gets the old content
        // together with a lock that is no longer its own. The flag limits this to the first load;
        // a second load would otherwise lose its lock again.
        IoResult r = LocalShare::read(uncPath);
        if (uncPath.endsWith(QLatin1String("ComputersConect.inf")) && !replaced) {
            replaced = true;
            PickerCafe::writeFile(m_lockFile, otherLock);
        }
        return r;
    }
    static constexpr const char* otherLock = "PC8 4242 9d1c2e4a-other-station\r\n";
    bool replaced = false;

private:
    QString m_lockFile;
};
} // namespace

class TestStationRegistrar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void appendsTheStationAndRecordsTheServer_data();
    void appendsTheStationAndRecordsTheServer();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void missingClientFolderThenSecondPressAppendsOnce();
    void runningTwiceListsTwice();
    void lockLeftByADeadStationIsOvercome();
    void lockAwayAtTheCheckIsTakenAgain();
    void lockReplacedBeforeTheSaveIsNeverSavedOver_data();
    void lockReplacedBeforeTheSaveIsNeverSavedOver();

private:
    // A station PC7 registering through its own registrar.
    StationRegistrar registrar(Share& share, const QString& station = QStringLiteral("PC7"))
    {
        // The lambda holds its own copy of the station name, since the parameter is gone by the
        // time the returned registrar calls it.
        return StationRegistrar(
            share, DrivePaths(m_cafe->driveC(station)), [station] { return station; }, m_clock,
            kTiming);
    }

    std::unique_ptr<PickerCafe> m_cafe;
    ManualClock m_clock;
};

void TestStationRegistrar::init()
{
    // The clock outlives a single test, and lockReplacedBeforeTheSaveIsNeverSavedOver() leaves a
    // hook that refers to one of its local variables. Without this line a pause in a later test
    // would call it after that variable is gone.
    m_clock.onPause = nullptr;
    m_cafe = std::make_unique<PickerCafe>();
    QVERIFY(m_cafe->isValid());
    QVERIFY(m_cafe->addStation(QStringLiteral("PC7")));
}

void TestStationRegistrar::appendsTheStationAndRecordsTheServer_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addRow("each name with CR LF")
        << QByteArray("PC1\r\nPC2\r\n") << QByteArray("PC1\r\nPC2\r\nPC7\r\n");
    // The end of the file keeps its form: without a final break before, there is none after, and
    // the break goes between PC2 and PC7. An empty registry gets a final break, and single LF
    // breaks are saved as CR LF.
    QTest::addRow("no final break") << QByteArray("PC1\r\nPC2") << QByteArray("PC1\r\nPC2\r\nPC7");
    QTest::addRow("empty registry") << QByteArray() << QByteArray("PC7\r\n");
    QTest::addRow("LF breaks") << QByteArray("PC1\nPC2\n") << QByteArray("PC1\r\nPC2\r\nPC7\r\n");
    // Windows-1256 bytes of a name nobody touches go back unchanged.
    QTest::addRow("arabic name") << QByteArray("\xE3\xCE\xCF\xE3\r\n")
                                 << QByteArray("\xE3\xCE\xCF\xE3\r\nPC7\r\n");
}

void TestStationRegistrar::appendsTheStationAndRecordsTheServer()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), before));
    LocalShare share(m_cafe->netRoot());
    StationRegistrar station = registrar(share);

    QVERIFY2(station.registerWith(QStringLiteral("\\\\PC0")), qPrintable(station.lastError()));
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), after);
    // The names held in memory have to match the saved file exactly, not just contain the new
    // station.
    QCOMPARE(station.Memo1.bytes(), after);
    QCOMPARE(PickerCafe::readFile(m_cafe->choiceFile(QStringLiteral("PC7"))),
             QByteArray("\\\\PC0\r\n"));
    // A successful register gives the lock back as well.
    QVERIFY(!QFileInfo::exists(m_cafe->lockFile()));
}

// Says what is prepared wrongly around the server name. Nothing means that the surroundings are in
// order and the fault lies in the server column alone.
enum class Bad { Nothing, RegistryMissing, RegistryReadOnly, StationNameUnsafe };
// Lets the enum travel through the QVariant behind a test data column.
Q_DECLARE_METATYPE(Bad)

void TestStationRegistrar::badInputWritesNothing_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<Bad>("bad");
    QTest::addRow("no server chosen") << QString() << Bad::Nothing;
    QTest::addRow("server not on the network") << QStringLiteral("\\\\PC9") << Bad::Nothing;
    QTest::addRow("no share C on the server") << QStringLiteral("\\\\PC5") << Bad::Nothing;
    QTest::addRow("registry missing") << QStringLiteral("\\\\PC0") << Bad::RegistryMissing;
    QTest::addRow("registry not writable") << QStringLiteral("\\\\PC0") << Bad::RegistryReadOnly;
    QTest::addRow("station name with a separator")
        << QStringLiteral("\\\\PC0") << Bad::StationNameUnsafe;
    QTest::addRow("server name with a path") << QStringLiteral("\\\\PC0\\C\\x") << Bad::Nothing;
    QTest::addRow("server name climbing") << QStringLiteral("\\\\..") << Bad::Nothing;
    QTest::addRow("server name too long") << QStringLiteral("\\\\ABCDEFGHIJKLMNOP") << Bad::Nothing;
    QTest::addRow("server name without backslashes") << QStringLiteral("PC0") << Bad::Nothing;
}

void TestStationRegistrar::badInputWritesNothing()
{
    QFETCH(QString, server);
    QFETCH(Bad, bad);
    const QByteArray registry("PC1\r\nPC2\r\n");
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), registry));
    // PC5 is a computer on the network without a folder C, which is a different failure from PC9,
    // which has no folder at all.
    QVERIFY(QDir().mkpath(m_cafe->netRoot() + QStringLiteral("/PC5")));
    if (bad == Bad::RegistryMissing)
        QVERIFY(QFile::remove(m_cafe->registryFile()));
    LocalShare plain(m_cafe->netRoot());
    ReadOnlyRegistryShare readOnly(m_cafe->netRoot());
    // Both branches give a reference to Share, so no copy is made and the overridden write() of
    // the read-only share is the one called.
    Share& used = bad == Bad::RegistryReadOnly ? static_cast<Share&>(readOnly) : plain;
    // The bad name comes from the station itself, while the drive is still that of PC7. A path
    // built from this name would climb out of its folder.
    const QString name =
        bad == Bad::StationNameUnsafe ? QStringLiteral("PC7\\..\\X") : QStringLiteral("PC7");
    StationRegistrar station(
        used, DrivePaths(m_cafe->driveC(QStringLiteral("PC7"))), [name] { return name; }, m_clock,
        kTiming);

    QVERIFY(!station.registerWith(server));
    QVERIFY(!station.lastError().isEmpty());
    // A missing registry must stay missing: a register may extend the file but not create it.
    if (bad == Bad::RegistryMissing)
        QVERIFY(!QFileInfo::exists(m_cafe->registryFile()));
    else
        QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), registry);
    QVERIFY(!QFileInfo::exists(m_cafe->choiceFile(QStringLiteral("PC7"))));
    // The lock has to be gone after a failure too, or the next station would have to wait for it
    // to go stale.
    QVERIFY(!QFileInfo::exists(m_cafe->lockFile()));
    // Nothing appeared on the station's own drive either (a folder "C" at its root).
    QVERIFY(!QFileInfo::exists(m_cafe->driveC(QStringLiteral("PC7")) + QStringLiteral("/C")));
}

// Follows one registrar through three presses. The first extends the registry and then fails at
// the choice file. The second, for the same server, writes the choice file without adding PC8
// again, so the registrar remembers what it has already added. The third names another server and
// has to add PC8 to that registry.
void TestStationRegistrar::missingClientFolderThenSecondPressAppendsOnce()
{
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), "PC1\r\n"));
    // Makes the drive without the client folder; addStation() further down supplies it.
    QVERIFY(QDir().mkpath(m_cafe->driveC(QStringLiteral("PC8"))));
    LocalShare share(m_cafe->netRoot());
    StationRegistrar station = registrar(share, QStringLiteral("PC8"));

    // The registry is extended before the client folder is found missing.
    QVERIFY(!station.registerWith(QStringLiteral("\\\\PC0")));
    QVERIFY(station.lastError().startsWith(QStringLiteral("Cannot create file \"") +
                                           win::serverChoiceFile));
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), QByteArray("PC1\r\nPC8\r\n"));

    QVERIFY(m_cafe->addStation(QStringLiteral("PC8")));
    QVERIFY2(station.registerWith(QStringLiteral("\\\\PC0")), qPrintable(station.lastError()));
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), QByteArray("PC1\r\nPC8\r\n"));
    QCOMPARE(PickerCafe::readFile(m_cafe->choiceFile(QStringLiteral("PC8"))),
             QByteArray("\\\\PC0\r\n"));

    // Another server chosen meanwhile is a new register.
    QVERIFY(m_cafe->addServer(QStringLiteral("PC20"), QByteArray()));
    QVERIFY(station.registerWith(QStringLiteral("\\\\PC20")));
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile(QStringLiteral("PC20"))),
             QByteArray("PC8\r\n"));
    QCOMPARE(PickerCafe::readFile(m_cafe->choiceFile(QStringLiteral("PC8"))),
             QByteArray("\\\\PC20\r\n"));
}

// The memory tested above belongs to one registrar. A new one is made for each run here, and PC7
// is added twice because names already in the file are not looked for.
void TestStationRegistrar::runningTwiceListsTwice()
{
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), "PC1\r\nPC2\r\n"));
    LocalShare share(m_cafe->netRoot());
    for (int run = 0; run < 2; ++run) {
        StationRegistrar station = registrar(share);
        QVERIFY(station.registerWith(QStringLiteral("\\\\PC0")));
    }
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()),
             QByteArray("PC1\r\nPC2\r\nPC7\r\nPC7\r\n"));
}

// The dead token is not refreshed by anyone, so the registrar waits out the stale time, breaks the
// lock and goes on as usual.
void TestStationRegistrar::lockLeftByADeadStationIsOvercome()
{
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), "PC1\r\n"));
    QVERIFY(PickerCafe::writeFile(m_cafe->lockFile(), "PC3 77 dead\r\n"));
    LocalShare share(m_cafe->netRoot());
    StationRegistrar station = registrar(share);
    QVERIFY(station.registerWith(QStringLiteral("\\\\PC0")));
    QVERIFY(m_clock.steadyMs() >= kTiming.staleMs);
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), QByteArray("PC1\r\nPC7\r\n"));
    QVERIFY(!QFileInfo::exists(m_cafe->lockFile()));
}

// The registrar finds the lock unreadable at its check, does not save, and starts over with the
// lock and a new load. The name from the first load must not be carried into the second, which
// would give PC7 twice.
void TestStationRegistrar::lockAwayAtTheCheckIsTakenAgain()
{
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), "PC1\r\n"));
    LockAwayAtTheCheckShare share(m_cafe->netRoot());
    StationRegistrar station = registrar(share);
    // The clock is shared with earlier tests, so the pauses are counted from here.
    const int pausesBefore = m_clock.pauses();
    QVERIFY2(station.registerWith(QStringLiteral("\\\\PC0")), qPrintable(station.lastError()));
    QVERIFY(share.away);
    // Loaded and added again, so listed once; its own lock taken again at once.
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), QByteArray("PC1\r\nPC7\r\n"));
    QCOMPARE(m_clock.pauses(), pausesBefore);
    QVERIFY(!QFileInfo::exists(m_cafe->lockFile()));
}

void TestStationRegistrar::lockReplacedBeforeTheSaveIsNeverSavedOver_data()
{
    QTest::addColumn<bool>("otherFinishes");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QByteArray>("lock");
    // The other station still holds it when this one stops waiting: nothing
    // is saved, and its lock is left to it.
    QTest::addRow("other station still holds it")
        << false << false << QByteArray("PC1\r\n")
        << QByteArray(LockReplacedAfterTheLoadShare::otherLock);
    // The other station adds its name and lets go: this one loads that and adds to it.
    QTest::addRow("other station saves and lets go")
        << true << true << QByteArray("PC1\r\nPC8\r\nPC7\r\n") << QByteArray("<missing>");
}

// In the second row the registrar loads PC1, finds the lock replaced and waits. During the first
// pause the other station saves PC1 and PC8 and lets go; the registrar then locks again, loads
// both names and adds PC7. Saving its first load would have lost PC8.
void TestStationRegistrar::lockReplacedBeforeTheSaveIsNeverSavedOver()
{
    QFETCH(bool, otherFinishes);
    QFETCH(bool, registered);
    QFETCH(QByteArray, registry);
    QFETCH(QByteArray, lock);
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), "PC1\r\n"));
    LockReplacedAfterTheLoadShare share(m_cafe->netRoot(), m_cafe->lockFile());
    bool otherDone = false;
    if (otherFinishes) {
        m_clock.onPause = [this, &otherDone] {
            // The exchange gives the old value and sets the flag, so the other station finishes
            // once. A repeat in a later pause would put the registry back to PC1 and PC8 and
            // remove the registrar's own lock.
            if (!std::exchange(otherDone, true)) {
                PickerCafe::writeFile(m_cafe->registryFile(), "PC1\r\nPC8\r\n");
                QFile::remove(m_cafe->lockFile());
            }
        };
    }
    // A live holder is never taken for stale within the wait.
    const LockTiming timing{/*waitMs*/ 1000, /*staleMs*/ 15000, /*retryMs*/ 10};
    StationRegistrar station(
        share, DrivePaths(m_cafe->driveC(QStringLiteral("PC7"))),
        [] { return QStringLiteral("PC7"); }, m_clock, timing);

    QCOMPARE(station.registerWith(QStringLiteral("\\\\PC0")), registered);
    QVERIFY(share.replaced);
    // The error text has to be empty exactly when the register succeeded.
    QCOMPARE(station.lastError().isEmpty(), registered);
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), registry);
    // The marker keeps a lock file that is gone apart from one that exists but is empty.
    const QByteArray lockNow = QFileInfo::exists(m_cafe->lockFile())
                                   ? PickerCafe::readFile(m_cafe->lockFile())
                                   : QByteArray("<missing>");
    QCOMPARE(lockNow, lock);
}

QTEST_GUILESS_MAIN(TestStationRegistrar)
#include "TestStationRegistrar.moc"
