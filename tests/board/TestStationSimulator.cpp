#include "LineBuffer.h"
#include "LocalFiles.h"
#include "StationSimulator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using quendrix::setup::StationSimulator;

class TestStationSimulator : public QObject {
    Q_OBJECT
private slots:
    void keepsTheMarkerAndReportsChanges();
};

void TestStationSimulator::keepsTheMarkerAndReportsChanges()
{
    QTemporaryDir dir;
    StationSimulator sim(dir.path(), QStringLiteral("PC1"));
    QCOMPARE(sim.start(), QString());
    QVERIFY(QFile::exists(sim.markerPath()));
    QCOMPARE(sim.poll(), QStringList{QStringLiteral("PC1: command file: 0 0 0 0 0 0 0 0")});
    QCOMPARE(sim.poll(), QStringList());

    // The server opens a block: open flag, seconds and minutes.
    quendrix::LineBuffer command(quendrix::readLocalFile(sim.commandPath(), {}).data);
    command.put(5, QStringLiteral("1"));
    command.put(6, QStringLiteral("60"));
    command.put(7, QStringLiteral("14"));
    QVERIFY(quendrix::saveLocalFile(sim.commandPath(), {}, command.bytes()).ok());
    QCOMPARE(sim.poll(),
             (QStringList{QStringLiteral("PC1: line 5 (open flag): \"0\" -> \"1\""),
                          QStringLiteral("PC1: line 6 (seconds left): \"0\" -> \"60\""),
                          QStringLiteral("PC1: line 7 (minutes left): \"0\" -> \"14\"")}));

    // A marker that goes missing is put back; stopping takes it away.
    QFile::remove(sim.markerPath());
    QCOMPARE(sim.poll().size(), 1);
    QVERIFY(QFile::exists(sim.markerPath()));
    QFile::remove(sim.commandPath());
    QCOMPARE(sim.poll().size(), 1);
    QCOMPARE(sim.poll(), QStringList());
    sim.stop();
    QVERIFY(!QFile::exists(sim.markerPath()));
}

QTEST_GUILESS_MAIN(TestStationSimulator)
#include "TestStationSimulator.moc"
