// How the bare Windows names the programs start are found here.
#include "ProgramLauncher.h"
#include "support/TestFiles.h"

#include <QtTest>

using namespace quendrix;

class TestProgramLauncher : public QObject {
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
};

void TestProgramLauncher::resolve_data()
{
    // Programs present beside the caller and on the PATH; "" = nowhere.
    QTest::addColumn<QString>("beside");
    QTest::addColumn<QString>("onPath");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    // The program is in both folders, and the one beside the caller wins.
    QTest::newRow("the card program beside") << "Card"
                                             << "Card"
                                             << "Card.exe"
                                             << "beside/Card";
    QTest::newRow("the card program on the PATH") << ""
                                                  << "Card"
                                                  << "Card.exe"
                                                  << "path/Card";
    QTest::newRow("the client program beside") << "quendrix-station"
                                               << "quendrix-station"
                                               << "SVCHOST.EXE"
                                               << "beside/quendrix-station";
    QTest::newRow("the client program on the PATH") << ""
                                                    << "quendrix-station"
                                                    << "SVCHOST.EXE"
                                                    << "path/quendrix-station";
    // Windows names do not depend on case, so the lower-case spelling must lead to the same
    // program.
    QTest::newRow("the client program, in any case") << "quendrix-station"
                                                     << ""
                                                     << "svchost.exe"
                                                     << "beside/quendrix-station";
    // Files of that very name lie in both folders, yet nothing is found: the name is translated
    // first and not searched for as it stands.
    QTest::newRow("never a program of that Windows name") << "SVCHOST"
                                                          << "SVCHOST.EXE"
                                                          << "SVCHOST.EXE"
                                                          << "";
    QTest::newRow("missing everywhere") << ""
                                        << ""
                                        << "SVCHOST.EXE"
                                        << "";
}

void TestProgramLauncher::resolve()
{
    QFETCH(QString, beside);
    QFETCH(QString, onPath);
    QFETCH(QString, name);
    QFETCH(QString, found);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString besideDir = dir.filePath(QStringLiteral("beside"));
    const QString pathDir = dir.filePath(QStringLiteral("path"));
    QVERIFY(QDir().mkpath(besideDir) && QDir().mkpath(pathDir));
    // The first pair spells out its type, from which the compiler takes the type of the second
    // one's braces.
    for (const auto& [folder, program] : {std::pair{besideDir, beside}, {pathDir, onPath}}) {
        if (program.isEmpty())
            continue;
        const QString file = folder + u'/' + program;
        test::writeFile(file, "#!/bin/sh\n");
        // The owner's execute bit makes the file count as a program. It is not started here, so
        // its one line of content is enough.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ExeOwner));
    }
    // PATH belongs to the whole process. It is put back before the comparison, because a failing
    // QCOMPARE leaves the function at once and would hand the scratch PATH on to the next row.
    const QByteArray savedPath = qgetenv("PATH");
    // Replaces the PATH instead of adding to it, so programs installed on the machine cannot be
    // found by chance.
    qputenv("PATH", pathDir.toLocal8Bit());
    const QString resolved = resolveProgram(name, besideDir);
    qputenv("PATH", savedPath);
    QCOMPARE(resolved, found.isEmpty() ? QString() : dir.filePath(found));
}

// Runs without an application object, which is why the caller's folder is passed to
// resolveProgram() as an argument.
QTEST_APPLESS_MAIN(TestProgramLauncher)
#include "TestProgramLauncher.moc"
