#include "BlockJournal.h"
#include "Clock.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "ResumePlan.h"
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
    // Ticks left until the end of time, from lines 6 and 7; -1 when they are not numbers.
    int ticksLeft(const QString& station) const;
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
    QCOMPARE(setup::createServerTree(m_driveC, {PC1, PC2}), QString());
    for (const QString& pc : {PC1, PC2})
        QCOMPARE(setup::createStationFolder(m_net, pc), QString());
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
    QFile f(setup::stationClientFolder(m_net, station) + QStringLiteral("/command/command.inf"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return LineBuffer(f.readAll()).lines();
}

int TestJournalKill::ticksLeft(const QString& station) const
{
    const QStringList lines = commandLines(station);
    bool okS = false;
    bool okM = false;
    const int s = lines.value(6).toInt(&okS);
    const int m = lines.value(7).toInt(&okM);
    return okS && okM ? int(ticksToEnd(m, s)) : -1;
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

    // A 15-minute block starts at 901 ticks left; wait until both have
    // published a few ticks.
    startServer(m_first, child,
                {QStringLiteral("--open"), QStringLiteral("0"), QStringLiteral("--open"),
                 QStringLiteral("1")},
                0);
    QTRY_VERIFY_WITH_TIMEOUT(ticksLeft(PC1) > 800 && ticksLeft(PC1) <= 897, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ticksLeft(PC2) > 800 && ticksLeft(PC2) <= 897, waitMs);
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
    const int leftAtKill = ticksLeft(PC1);

    constexpr qint64 downMs = 30000;
    startServer(m_second, server, {}, downMs);
    // Its first ticks carry on from 30 seconds less.
    QTRY_VERIFY_WITH_TIMEOUT(ticksLeft(PC1) > 800 && ticksLeft(PC1) < leftAtKill - 30, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ticksLeft(PC2) > 800 && ticksLeft(PC2) < leftAtKill - 30, waitMs);
    const QDateTime seen = QDateTime::currentDateTime().addMSecs(downMs);
    for (const JournalEntry& e : journal.entries) {
        const QString station = e.slot == 0 ? PC1 : PC2;
        QCOMPARE(e.station, station);
        QCOMPARE(commandLines(station).value(5), QStringLiteral("1"));
        // Had no server stopped, this many ticks would be left now.
        const qint64 expected = ticksToEnd(e.minutes, e.seconds) - e.lastTick.msecsTo(seen) / 1000;
        const int lost = int(expected - ticksLeft(station));
        qInfo("%s: %d tick(s) left at the kill's journal, %d now, %lld expected: %d s lost",
              qPrintable(station), int(ticksToEnd(e.minutes, e.seconds)), ticksLeft(station),
              expected, lost);
        // The file may still show the tick before the newest one.
        QVERIFY2(lost >= -1 && lost <= 1, qPrintable(QString::number(lost)));
    }
}

QTEST_GUILESS_MAIN(TestJournalKill)
#include "TestJournalKill.moc"
