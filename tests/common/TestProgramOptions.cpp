// The real programs, run as a user would run them from a terminal, with no
// display: a program that tried to open a window would fail to start Qt.
#include "Version.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The rows give a command line and what must come of it: exit code, start of each output stream,
// and files made. run() starts the real program in an empty folder with a cleaned environment and
// compares all of these.
class TestProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
};

namespace {

// CTest names the built programs, colon separated.
QStringList programPaths()
{
    // When the variable is not set, the list is empty: the rows made for each program are missing,
    // and run() skips the fixed ones.
    return qEnvironmentVariable("QUENDRIX_TEST_PROGRAMS").split(u':', Qt::SkipEmptyParts);
}

// Finds a program by its file name. An empty result means it was not named for this run, which
// leads to a skip and not to a failure.
QString programPath(const QString& name)
{
    for (const QString& path : programPaths())
        if (QFileInfo(path).fileName() == name)
            return path;
    return {};
}

// Lists everything below dir, hidden entries and folders included, as paths relative to it. The
// cut takes one character more than dir for the slash, so dir must not end in one: /tmp/t and
// /tmp/t/c/x give c/x.
QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(dir.size() + 1);
    return out;
}

} // namespace

void TestProgramOptions::run_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args"); // "%tmp" is the working folder of the run
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // what stdout starts with
    QTest::addColumn<QString>("err");  // what stderr starts with
    QTest::addColumn<QString>("made"); // a file the run makes; none: the folder stays empty

    // The programs share these three rows, so one added to the CTest list is covered without a
    // change here.
    for (const QString& path : programPaths()) {
        const QString program = QFileInfo(path).fileName();
        const QByteArray name = program.toUtf8();
        QTest::addRow("%s --help", name.constData())
            << program << QStringList{QStringLiteral("--help")} << 0
            << QStringLiteral("Usage: %1 [options]").arg(program) << QString() << QString();
        // The version is a string literal that the compiler joins to its neighbours. The newline
        // matters because only the start of stdout is compared: without it, a longer version would
        // pass too.
        QTest::addRow("%s --version", name.constData())
            << program << QStringList{QStringLiteral("--version")} << 0
            << QStringLiteral("%1 " QUENDRIX_VERSION "\n").arg(program) << QString() << QString();
        // Option names depend on case: --drive-C is not --drive-c. The usage text follows the
        // error.
        QTest::addRow("%s typo", name.constData())
            << program << QStringList{QStringLiteral("--drive-C"), QStringLiteral("%tmp")} << 2
            << QString()
            << QStringLiteral("%1: Unknown option 'drive-C'.\nUsage: %1 [options]").arg(program)
            << QString();
    }
    const QString server = QStringLiteral("QuendrixServer");
    const QString setup = QStringLiteral("quendrix-setup");
    // The value must be refused before a window system is needed, since run() leaves the program
    // without a display.
    QTest::newRow("server: bad time-out before the display")
        << server << QStringList{QStringLiteral("--station-timeout-ms=0")} << 2 << QString()
        << QStringLiteral("QuendrixServer: Bad value '0' for --station-timeout-ms") << QString();
    // The folder for the tree comes before the mistake on the command line. As the row names no
    // made file, run() also checks that c was not created before the error was found.
    QTest::newRow("setup: typo after the tree's folder")
        << setup
        << QStringList{QStringLiteral("server"), QStringLiteral("--drive-c=%tmp/c"),
                       QStringLiteral("PC1"), QStringLiteral("--station")}
        << 2 << QString() << QStringLiteral("quendrix-setup: Unknown option 'station'.")
        << QString();
    // Nothing makes a file called none. The message repeats the path, so run() replaces %tmp in
    // the expected text as well.
    QTest::newRow("setup: missing credentials file")
        << setup
        << QStringList{QStringLiteral("server"), QStringLiteral("--drive-c=%tmp/c"),
                       QStringLiteral("--smb-credentials=%tmp/none")}
        << 2 << QString() << QStringLiteral("quendrix-setup: Bad value '%tmp/none'") << QString();
    // 'station' with NAMEs makes client folders; without, it sets this station up.
    QTest::newRow("setup: client folders take no set-up option")
        << setup
        << QStringList{QStringLiteral("station"), QStringLiteral("--net-root=%tmp/n"),
                       QStringLiteral("--kiosk-user=kiosk"), QStringLiteral("PC1")}
        << 2 << QString()
        << QStringLiteral("quendrix-setup: --kiosk-user sets this station up and takes no NAME")
        << QString();
    // Two of the three options are given; the password file is the one left out.
    QTest::newRow("setup: a station's set-up needs its three options")
        << setup
        << QStringList{QStringLiteral("station"), QStringLiteral("--kiosk-user=kiosk"),
                       QStringLiteral("--server=COUNTER")}
        << 2 << QString()
        << QStringLiteral("quendrix-setup: 'station' needs --server NAME, --kiosk-user NAME and "
                          "--smb-password-file FILE")
        << QString();
    QTest::newRow("setup: a set-up option is for the station modes only")
        << setup << QStringList{QStringLiteral("server-share"), QStringLiteral("--server=COUNTER")}
        << 2 << QString() << QStringLiteral("quendrix-setup: --server is for 'station' only.")
        << QString();
    // The option and its value are separate arguments here, unlike the --drive-c= form above.
    // Success must also be silent on stderr.
    QTest::newRow("setup: server tree with its stations")
        << setup
        << QStringList{QStringLiteral("server"), QStringLiteral("--drive-c"),
                       QStringLiteral("%tmp/c"), QStringLiteral("PC1"), QStringLiteral("PC2")}
        << 0 << QString() << QString()
        << QStringLiteral("c/Program Files/Vorlandix/QuendrixServer/commandServer/"
                          "ComputersConect.inf");
}

void TestProgramOptions::run()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, made);

    const QString path = programPath(program);
    if (path.isEmpty())
        QSKIP("run through CTest, which names the programs");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QFETCH made a local copy, so replacing in place leaves the row's data alone.
    for (QString& arg : args)
        arg.replace(QStringLiteral("%tmp"), dir.path());
    err.replace(QStringLiteral("%tmp"), dir.path());

    // Starts from the real environment, so what the programs need to load is kept, then drops the
    // program's own variables, which could change the defaults a row relies on. keys() returns a
    // separate list, so removing inside the loop is fine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("QUENDRIX_")))
            env.remove(name);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    // A relative path written by the program also ends up in the folder that is searched
    // afterwards.
    p.setWorkingDirectory(dir.path());
    p.start(path, args);
    // False as well when the program could not be started, or has not ended within Qt's default
    // wait of 30 seconds.
    QVERIFY2(p.waitForFinished(), qPrintable(path));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());

    // Comes before the exit code, which means something only after a normal exit.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(stdErr));
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    // An empty expectation is strict for stderr: nothing may be written. For stdout above it
    // matches any text, since every string starts with the empty one.
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    if (made.isEmpty())
        QCOMPARE(filesUnder(dir.path()), QStringList());
    else
        QVERIFY2(QFileInfo::exists(dir.filePath(made)),
                 qPrintable(filesUnder(dir.path()).join(u'\n')));
}

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "TestProgramOptions.moc"
