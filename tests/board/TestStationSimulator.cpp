/*
 * Runs a simulated station in a temporary folder and checks what each poll reports. A poll tells
 * what changed since the one before, so the order of polls matters: a change is reported once and
 * the next poll is silent. The tests play the server by editing the command file, and cause
 * trouble by removing files between polls.
 */
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "StationSimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using quendrix::setup::StationSimulator;

class TestStationSimulator : public QObject {
    Q_OBJECT
private slots:
    void keepsTheMarkerAndReportsChanges();
    void aMarkerNotPutBackSaysWhy();
};

void TestStationSimulator::keepsTheMarkerAndReportsChanges()
{
    QTemporaryDir dir;
    StationSimulator sim(dir.path(), QStringLiteral("PC1"));
    QCOMPARE(sim.start().error(), QString());
    QVERIFY(QFile::exists(sim.markerPath()));
    // The first poll reports the whole file, eight values; the second finds nothing new.
    QCOMPARE(sim.poll(), QStringList{QStringLiteral("PC1: command file: 0 0 0 0 0 0 0 0")});
    QCOMPARE(sim.poll(), QStringList());

    // The server opens a block: open flag, seconds and minutes.
    quendrix::LineBuffer command(quendrix::readLocalFile(sim.commandPath(), {}).data);
    // Lines count from 0, so 5, 6 and 7 are the last three of the eight.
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
    // The loss of the command file is reported once, not at every poll.
    QCOMPARE(sim.poll().size(), 1);
    QCOMPARE(sim.poll(), QStringList());
    sim.stop();
    QVERIFY(!QFile::exists(sim.markerPath()));
}

void TestStationSimulator::aMarkerNotPutBackSaysWhy()
{
    QTemporaryDir dir;
    StationSimulator sim(dir.path(), QStringLiteral("PC1"));
    QVERIFY(sim.start().ok());
    // Uses up the first report of the command file, so the later poll starts with the marker's
    // trouble.
    QCOMPARE(sim.poll().size(), 1);
    // The marker's folder turns into a file: nothing can be written there.
    const QString folder = QFileInfo(sim.markerPath()).absolutePath();
    // The folder must go first, since a file of the same name can't be created while it exists.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QStringList changes = sim.poll();
    QVERIFY(!QFile::exists(sim.markerPath()));
    QVERIFY(!changes.isEmpty());
    QVERIFY2(changes.first().startsWith(QStringLiteral("PC1: Cannot create file")),
             qPrintable(changes.join(u'|')));
    // A failed write must not also be reported as a marker put back.
    QVERIFY2(!changes.join(u'|').contains(QStringLiteral("written again")),
             qPrintable(changes.join(u'|')));
}

QTEST_GUILESS_MAIN(TestStationSimulator)
#include "TestStationSimulator.moc"
