/*
 * Checks how computer names and Windows paths become UNC paths and local files. The first tests
 * take the pure text rules: building station and server paths, refusing unsafe names, and mapping
 * drive C to a local root and back. The last one runs a LocalShare on a scratch folder, which must
 * first be given a station's tree.
 */
#include "Paths.h"
#include "SetupTree.h"
#include "Share.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void stationPathRule();
    void safeNames_data();
    void safeNames();
    void drivePaths();
    void localShare();
};

void TestPaths::stationPathRule()
{
    // The drive folder C is part of the tail: with the tail \x further down, the result has no C
    // in it.
    QCOMPARE(
        stationPath(QStringLiteral("PC3"), win::markerFileTail),
        QStringLiteral("\\\\PC3\\C\\Program Files\\Vorlandix\\QuendrixNet\\command\\conect.inf"));
    // Nothing trimmed or changed in case.
    QCOMPARE(stationPath(QStringLiteral(" pc3"), QStringLiteral("\\x")),
             QStringLiteral("\\\\ pc3\\x"));
    // Unlike stationPath, this takes the computer with its two leading backslashes already in
    // place.
    QCOMPARE(
        serverRegistryPath(QStringLiteral("\\\\PC0")),
        QStringLiteral("\\\\PC0\\C\\Program "
                       "Files\\Vorlandix\\QuendrixServer\\commandServer\\ComputersConect.inf"));
}

void TestPaths::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::addRow("plain") << "PC1" << true;
    QTest::addRow("arabic") << "جهاز1" << true;
    QTest::addRow("blank inside") << "PC 1" << true;
    QTest::addRow("empty") << "" << false;
    QTest::addRow("dotdot") << ".." << false;
    QTest::addRow("backslash") << "PC1\\C" << false;
    QTest::addRow("slash") << "a/b" << false;
    QTest::addRow("colon") << "C:" << false;
    QTest::addRow("control") << "PC\t1" << false;
    // One row for each character that Windows forbids in file names and that has no row of its own
    // above.
    for (const char* c : {"*", "?", "\"", "<", ">", "|"})
        QTest::addRow("char %s", c) << QStringLiteral("PC") + QLatin1String(c) << false;
}

void TestPaths::safeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isPathSafeName(name), safe);
}

void TestPaths::drivePaths()
{
    // The root is given with a trailing slash, which must not show up doubled in the paths made
    // from it.
    const DrivePaths d(QStringLiteral("/tmp/cafe/"));
    QCOMPARE(d.toLocal(win::tariffFile),
             QStringLiteral(
                 "/tmp/cafe/Program Files/Vorlandix/QuendrixServer/commandServer/costControl.inf"));
    QCOMPARE(d.toWindows(
                 QStringLiteral("/tmp/cafe/Program Files/Vorlandix/QuendrixServer/commandServer")),
             QStringLiteral("C:\\Program Files\\Vorlandix\\QuendrixServer\\commandServer"));
    // A path outside the root has no place on drive C and comes back unchanged.
    QCOMPARE(d.toWindows(QStringLiteral("/elsewhere/x")), QStringLiteral("/elsewhere/x"));
    // Without a root, drive C is the local root folder.
    QCOMPARE(DrivePaths().toLocal(QStringLiteral("C:\\a\\b")), QStringLiteral("/a/b"));
}

void TestPaths::localShare()
{
    QTemporaryDir dir;
    // Makes the folders and files that the reads below rely on, among them a command file of eight
    // lines.
    QVERIFY(setup::createStationFolder(dir.path(), QStringLiteral("PC1")).ok());
    LocalShare share(dir.path());
    const QString command = stationPath(QStringLiteral("PC1"), win::commandFileTail);
    IoResult r = share.read(command);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.data, QByteArray("0\r\n").repeated(8));

    // A write replaces the whole file: three bytes are left of the former 24.
    QVERIFY(share.write(command, "1\r\n").ok());
    QCOMPARE(share.read(command).data, QByteArray("1\r\n"));

    const QString missing = stationPath(QStringLiteral("PC9"), win::markerFileTail);
    r = share.read(missing);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.startsWith(QStringLiteral("Cannot open file \"") + missing +
                                QStringLiteral("\". ")),
             qPrintable(r.error));
    QVERIFY(!share.write(missing, "x").ok());
    // A failed write must not leave a folder behind, or PC9 would look like a computer to
    // listComputers().
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/PC9")));

    // Paths that climb out of the root are refused before any file is touched.
    QVERIFY(share.localPath(QStringLiteral("\\\\..\\C\\x")).isEmpty());
    // This one would end at x directly in the root, outside PC1's own folder, and is refused as
    // well.
    QVERIFY(share.localPath(QStringLiteral("\\\\PC1\\C\\..\\..\\x")).isEmpty());
    // A path that stops at the drive folder names no file.
    QVERIFY(share.localPath(QStringLiteral("\\\\PC1\\C")).isEmpty());
    QCOMPARE(share.listComputers(), QStringList{QStringLiteral("PC1")});
}

QTEST_GUILESS_MAIN(TestPaths)
#include "TestPaths.moc"
