/*
 * Runs the tariff form against a costControl.inf under a temporary folder that stands for drive C.
 * Loading puts the first two lines of the file into Edit2 (games) and Edit3 (internet), and saving
 * writes the two boxes back over those lines while the rest is carried through. The tests compare
 * whole files byte by byte, and check that a failed load leaves the form alone and a failed save
 * leaves the old file.
 */
#include "TFormControl.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;
using test::readFile;
using test::writeFile;

namespace {
const QString kTariffTail =
    QStringLiteral("/Program Files/Vorlandix/QuendrixServer/commandServer/costControl.inf");

} // namespace

class TestTariffs : public QObject {
    Q_OBJECT
private slots:
    void loadAndSaveFollowTheLineRules_data();
    void loadAndSaveFollowTheLineRules();
    void missingFileFailsAndChangesNothing();
    void saveThatBreaksOffLeavesOldFile();
};

void TestTariffs::loadAndSaveFollowTheLineRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("games");
    QTest::addColumn<QString>("internet");
    // The file's bytes after 0.75 and 1.5 are typed into the two boxes and saved.
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("two lines") << QByteArray("0.5\r\n0.25\r\n") << QStringLiteral("0.5")
                               << QStringLiteral("0.25") << QByteArray("0.75\r\n1.5\r\n");
    // The break after the first line decides whether the second value has a place: "0.7" saves as
    // "0.75" alone, but "0.7\r\n" saves as "0.75\r\n1.5".
    QTest::newRow("one line, no break: internet empty, a save cannot add it")
        << QByteArray("0.7") << QStringLiteral("0.7") << QString() << QByteArray("0.75");
    QTest::newRow("one line with its break: a save adds line 1 unbroken")
        << QByteArray("0.7\r\n") << QStringLiteral("0.7") << QString() << QByteArray("0.75\r\n1.5");
    QTest::newRow("further lines carried through")
        << QByteArray("0.5\r\n0.5\r\n\xE3\xE1\xC7\xCD\xD9\xC9 \r\nend") << QStringLiteral("0.5")
        << QStringLiteral("0.5") << QByteArray("0.75\r\n1.5\r\n\xE3\xE1\xC7\xCD\xD9\xC9 \r\nend");
    // Loading accepts bare LF, but saving writes CR LF after each line.
    QTest::newRow("LF-only breaks") << QByteArray("0.5\n0.6\n") << QStringLiteral("0.5")
                                    << QStringLiteral("0.6") << QByteArray("0.75\r\n1.5\r\n");
    QTest::newRow("empty file") << QByteArray() << QString() << QString() << QByteArray("0.75");
}

void TestTariffs::loadAndSaveFollowTheLineRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, games);
    QFETCH(QString, internet);
    QFETCH(QByteArray, saved);

    QTemporaryDir drive;
    writeFile(drive.path() + kTariffTail, file);
    TFormControl form{DrivePaths(drive.path())};
    const IoResult loaded = form.loadTariffs();
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), games);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit3"))->text(), internet);
    QCOMPARE(form.tariffsInForce().games, games);
    QCOMPARE(form.tariffsInForce().internet, internet);

    // What the operator types is in force at once, saved or not.
    form.Edit2->setText(QStringLiteral("0.75"));
    form.Edit3->setText(QStringLiteral("1.5"));
    QCOMPARE(form.tariffsInForce().games, QStringLiteral("0.75"));
    // Typing changes the tariffs in force but not the file, which keeps its bytes until
    // saveTariffs().
    QCOMPARE(readFile(drive.path() + kTariffTail), file);

    const IoResult r = form.saveTariffs();
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(readFile(drive.path() + kTariffTail), saved);
}

void TestTariffs::missingFileFailsAndChangesNothing()
{
    QTemporaryDir drive;
    // The folder exists and just the file is absent, so the later save has somewhere to create it.
    QVERIFY(QDir().mkpath(QFileInfo(drive.path() + kTariffTail).path()));
    TFormControl form{DrivePaths(drive.path())};
    // Edit3 is left at its initial 0.5, so the checks below cover both a typed value and an
    // untouched one.
    form.Edit2->setText(QStringLiteral("0.4"));

    const IoResult r = form.loadTariffs();
    QVERIFY(!r.ok());
    QVERIFY2(r.error.startsWith(QStringLiteral(
                 "Cannot open file \"C:\\Program Files\\Vorlandix\\QuendrixServer\\commandServer\\"
                 "costControl.inf\". ")),
             qPrintable(r.error));
    QCOMPARE(form.tariffsInForce().games, QStringLiteral("0.4"));
    QCOMPARE(form.tariffsInForce().internet, QStringLiteral("0.5"));
    // The text buffer too still holds what it started with.
    QCOMPARE(form.Memo1.bytes(), QByteArray("Memo1\r\n"));
    QVERIFY(!QFileInfo::exists(drive.path() + kTariffTail));

    // A save writes the file anew from the design text of the buffer.
    QVERIFY(form.saveTariffs().ok());
    // The buffer "Memo1\r\n" is one line with its break: 0.4 replaces that line and 0.5 is added
    // after it without a break.
    QCOMPARE(readFile(drive.path() + kTariffTail), QByteArray("0.4\r\n0.5"));
}

void TestTariffs::saveThatBreaksOffLeavesOldFile()
{
    QTemporaryDir drive;
    // 5 + 5 + 300 + 2 = 312 bytes, and the text to save is one byte longer, so it cannot fit under
    // the limit of 32 set below.
    const QByteArray old = "0.5\r\n0.5\r\n" + QByteArray(300, '#') + "\r\n";
    writeFile(drive.path() + kTariffTail, old);
    TFormControl form{DrivePaths(drive.path())};
    QVERIFY(form.loadTariffs().ok());
    form.Edit2->setText(QStringLiteral("0.75"));

    IoResult r;
    {
        // The limit covers the save alone: it ends with this block, before the checks. active()
        // makes the test fail at once where no limit could be set.
        const test::FileSizeLimit disk(32);
        QVERIFY(disk.active());
        r = form.saveTariffs();
    }
    QVERIFY(!r.ok());
    QVERIFY2(r.error.startsWith(QStringLiteral("Cannot create file \"C:\\Program Files\\")),
             qPrintable(r.error));
    QCOMPARE(readFile(drive.path() + kTariffTail), old);
    // The old file is the only one in the folder, so the broken-off save left no partial file
    // beside it.
    QCOMPARE(QDir(QFileInfo(drive.path() + kTariffTail).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("costControl.inf")});
}

// The form holds widgets, which need the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestTariffs)
#include "TestTariffs.moc"
