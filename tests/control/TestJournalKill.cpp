#include "BlockJournal.h"
#include "Clock.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "SetupTree.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;

namespace {
const QString PC1 = QStringLiteral("PC1");
const QString PC2 = QStringLiteral("PC2");
constexpr int waitMs = 30000;
} // namespace

// Real server processes on a real café tree: one opens two blocks and is
// killed with SIGKILL, another is started "30 seconds later" through the
// test clock offset, and must carry both blocks on.
class TestJournalKill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void killedAndStartedThirtySecondsLater();

private:
    QStringList commandLines(const QString& station) const;
    // The seconds the station shows (lines 7 and 6: minutes and seconds), one
    // fewer at each tick; -1 when they are not numbers.
    int shown(const QString& station) const;
    void startServer(QProcess& process, const QString& program, const QStringList& args,
                     qint64 clockOffsetMs);

    QTemporaryDir m_dir;
    QString m_driveC;
    QString m_net;
    QProcess m_first;
    QProcess m_second;
};

void TestJournalKill::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_driveC = m_dir.filePath(QStringLiteral("server"));
    m_net = m_dir.filePath(QStringLiteral("net"));
    QCOMPARE(setup::createServerTree(m_driveC, {PC1, PC2}).error(), QString());
    for (const QString& pc : {PC1, PC2})
        QCOMPARE(setup::createStationFolder(m_net, pc).error(), QString());
}

void TestJournalKill::cleanup()
{
    for (QProcess* p : {&m_first, &m_second}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
    }
}

QStringList TestJournalKill::commandLines(const QString& station) const
{
    QFile f(setup::stationLocalPath(m_net, station, win::commandFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return LineBuffer(f.readAll()).lines();
}

int TestJournalKill::shown(const QString& station) const
{
    const QStringList lines = commandLines(station);
    bool okS = false;
    bool okM = false;
    const int s = lines.value(6).toInt(&okS);
    const int m = lines.value(7).toInt(&okM);
    return okS && okM ? 60 * m + s : -1;
}

void TestJournalKill::startServer(QProcess& process, const QString& program,
                                  const QStringList& args, qint64 clockOffsetMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENDRIX_DRIVE_C"), m_driveC);
    env.insert(QStringLiteral("QUENDRIX_NET_ROOT"), m_net);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUENDRIX_TEST_CLOCK_OFFSET_MS"), QString::number(clockOffsetMs));
    process.setProcessEnvironment(env);
    // The registry path is relative to the working folder, as on the counter.
    process.setWorkingDirectory(DrivePaths(m_driveC).toLocal(win::serverFolder));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    QVERIFY2(process.waitForStarted(), qPrintable(program));
}

void TestJournalKill::killedAndStartedThirtySecondsLater()
{
    const QString child = qEnvironmentVariable("QUENDRIX_JOURNAL_KILL_CHILD");
    const QString server = qEnvironmentVariable("QUENDRIX_SERVER_PROGRAM");
    if (child.isEmpty() || server.isEmpty())
        QSKIP("run through CTest, which names the two programs");

    // A 15-minute block shows 14 and 60 when it opens (900 seconds); wait
    // until both have published a few ticks.
    startServer(m_first, child,
                {QStringLiteral("--open"), QStringLiteral("0"), QStringLiteral("--open"),
                 QStringLiteral("1")},
                0);
    QTRY_VERIFY_WITH_TIMEOUT(shown(PC1) > 800 && shown(PC1) <= 896, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(shown(PC2) > 800 && shown(PC2) <= 896, waitMs);
    QCOMPARE(commandLines(PC1).value(5), QStringLiteral("1"));
    QCOMPARE(commandLines(PC2).value(5), QStringLiteral("1"));

    m_first.kill();
    QVERIFY(m_first.waitForFinished());
    QCOMPARE(m_first.exitStatus(), QProcess::CrashExit);

    // What the killed server last wrote down.
    SystemClock clock;
    const QString journalPath = DrivePaths(m_driveC).toLocal(BlockJournal::windowsPath());
    const JournalReading journal =
        BlockJournal(journalPath, BlockJournal::windowsPath(), clock).read();
    QVERIFY(journal.problems.isEmpty());
    QCOMPARE(journal.entries.size(), 2);
    const int atKill[] = {shown(PC1), shown(PC2)};

    // The second server's clock runs 30 s ahead: to it the server was down
    // that long. Nothing of it ran before this instant.
    constexpr qint64 downMs = 30000;
    const QDateTime launched = QDateTime::currentDateTime().addMSecs(downMs);
    startServer(m_second, server, {}, downMs);
    QTRY_VERIFY_WITH_TIMEOUT(shown(PC1) > 0 && shown(PC1) != atKill[0], waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(shown(PC2) > 0 && shown(PC2) != atKill[1], waitMs);
    const int now[] = {shown(PC1), shown(PC2)};
    // Every value read above was written before this instant.
    const QDateTime seen = QDateTime::currentDateTime().addMSecs(downMs);
    for (const JournalEntry& e : journal.entries) {
        const QString station = e.slot == 0 ? PC1 : PC2;
        QCOMPARE(e.station, station);
        QCOMPARE(commandLines(station).value(5), QStringLiteral("1"));
        // Ticks fall on the whole seconds after the journalled one, whether
        // a server was running or not: the ones counted since then are the
        // seconds that had passed by some instant between the launch (and at
        // least the first tick of the new server) and the reading.
        const int counted = 60 * e.minutes + e.seconds - now[e.slot];
        const qint64 least = e.lastTick.msecsTo(launched) / 1000 + 1;
        const qint64 most = (e.lastTick.msecsTo(seen) + 999) / 1000;
        qInfo("%s: %d s shown in the kill's journal, %d now; %d ticks counted, %lld to %lld "
              "expected",
              qPrintable(station), 60 * e.minutes + e.seconds, now[e.slot], counted, least, most);
        QVERIFY2(counted >= least && counted <= most, qPrintable(QString::number(counted)));
    }
}

QTEST_GUILESS_MAIN(TestJournalKill)
#include "TestJournalKill.moc"
