// Where an installed program finds its worker and data, and the defaults its
// command line takes from there.
#include "CommandLine.h"
#include "InstallLayout.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;

// QTest::addColumn and QFETCH look a column's type up in Qt's meta-type system, so the nested enum
// is declared here, at global scope and ahead of its first use as a column.
Q_DECLARE_METATYPE(quendrix::CommandLine::Side)

class TestInstallLayout : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void installedDefaults_data();
    void installedDefaults();
    void credentialsOnlyWhenThere();
};

// Each row pairs a program path with five paths, in the order layout() asks for them: prefix,
// worker, counter's drive, station's drive, credentials. An empty list means that of() must return
// nothing.
void TestInstallLayout::layout_data()
{
    QTest::addColumn<QString>("program");
    // prefix, worker, counter's drive C, station's drive C, credentials; none: not installed
    QTest::addColumn<QStringList>("expected");

    // With a prefix of /usr the worker stays below it, but var and etc are taken from the folder
    // above, so /usr gives /var/lib/quendrix/C and not /usr/var/lib/quendrix/C.
    QTest::newRow("package in /usr")
        << QStringLiteral("/usr/bin/QuendrixServer")
        << QStringList{
               QStringLiteral("/usr"), QStringLiteral("/usr/lib/quendrix/quendrix-smb-worker"),
               QStringLiteral("/var/lib/quendrix/C"), QStringLiteral("/var/lib/quendrix-station/C"),
               QStringLiteral("/etc/quendrix/smb-credentials")};
    // The split depends on the prefix ending in a folder named usr, not on it being exactly /usr:
    // /tmp/root/usr keeps lib, while var and etc land in /tmp/root.
    QTest::newRow("package unpacked under a scratch root")
        << QStringLiteral("/tmp/root/usr/bin/Card")
        << QStringList{QStringLiteral("/tmp/root/usr"),
                       QStringLiteral("/tmp/root/usr/lib/quendrix/quendrix-smb-worker"),
                       QStringLiteral("/tmp/root/var/lib/quendrix/C"),
                       QStringLiteral("/tmp/root/var/lib/quendrix-station/C"),
                       QStringLiteral("/tmp/root/etc/quendrix/smb-credentials")};
    QTest::newRow("other prefix keeps var and etc inside")
        << QStringLiteral("/opt/q/bin/ServerPicker")
        << QStringList{QStringLiteral("/opt/q"),
                       QStringLiteral("/opt/q/lib/quendrix/quendrix-smb-worker"),
                       QStringLiteral("/opt/q/var/lib/quendrix/C"),
                       QStringLiteral("/opt/q/var/lib/quendrix-station/C"),
                       QStringLiteral("/opt/q/etc/quendrix/smb-credentials")};
    // This prefix has usr in it but does not end in it, so it counts as any other prefix and keeps
    // var and etc inside, as /opt/q does.
    QTest::newRow("/usr/local")
        << QStringLiteral("/usr/local/bin/quendrix-station")
        << QStringList{QStringLiteral("/usr/local"),
                       QStringLiteral("/usr/local/lib/quendrix/quendrix-smb-worker"),
                       QStringLiteral("/usr/local/var/lib/quendrix/C"),
                       QStringLiteral("/usr/local/var/lib/quendrix-station/C"),
                       QStringLiteral("/usr/local/etc/quendrix/smb-credentials")};
    // Here the prefix is the root itself, and joining must not double the slash: the worker is
    // /lib/..., not //lib/....
    QTest::newRow("root bin") << QStringLiteral("/bin/quendrix-setup")
                              << QStringList{QStringLiteral("/"),
                                             QStringLiteral("/lib/quendrix/quendrix-smb-worker"),
                                             QStringLiteral("/var/lib/quendrix/C"),
                                             QStringLiteral("/var/lib/quendrix-station/C"),
                                             QStringLiteral("/etc/quendrix/smb-credentials")};
    // The program sits in a folder named server, not bin, so it does not count as installed.
    QTest::newRow("build tree") << QStringLiteral("/work/q/build/server/QuendrixServer")
                                << QStringList{};
    // The whole folder name has to be bin; a test on the last letters alone would take cabin for
    // an install with the prefix /home/ana/ca.
    QTest::newRow("a folder that only ends in bin")
        << QStringLiteral("/home/ana/cabin/QuendrixServer") << QStringList{};
    // Only the folder that directly holds the program counts. A bin two levels higher gives no
    // prefix.
    QTest::newRow("bin further up")
        << QStringLiteral("/opt/bin/build/server/QuendrixServer") << QStringList{};
}

void TestInstallLayout::layout()
{
    QFETCH(QString, program);
    QFETCH(QStringList, expected);
    const auto layout = InstallLayout::of(program);
    // Presence is compared first, so a row that disagrees stops here and the accessors below are
    // reached only with a layout in hand.
    QCOMPARE(layout.has_value(), !expected.isEmpty());
    if (!layout)
        return;
    // The extra parentheses keep the commas of the braced list from being read as macro arguments.
    QCOMPARE((QStringList{layout->prefix(), layout->smbWorker(), layout->counterDriveC(),
                          layout->stationDriveC(), layout->smbCredentials()}),
             expected);
}

// The rows fix the order of precedence for drive C: a non-empty option, then the variable, then
// the installed default of the program's side. An option given empty goes straight to the default,
// past the variable.
void TestInstallLayout::installedDefaults_data()
{
    QTest::addColumn<CommandLine::Side>("side");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("environment"); // QUENDRIX_DRIVE_C
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("driveC"); // "%root": the install's root
    QTest::addColumn<QString>("shown");  // the default --help names

    using Side = CommandLine::Side;
    // Serves both as no variable set and as no drive C expected.
    const QString none;
    const QString counter = QStringLiteral("%root/var/lib/quendrix/C");
    const QString station = QStringLiteral("%root/var/lib/quendrix-station/C");
    // What the help names when no installed default applies. The setting itself stays empty in
    // those rows, so the two are checked apart.
    const QString root = QStringLiteral("/");
    QTest::newRow("counter") << Side::Counter << true << none << QStringList{} << counter
                             << counter;
    QTest::newRow("station") << Side::Station << true << none << QStringList{} << station
                             << station;
    // A layout alone gives no default; the program must also be the counter's or the station's.
    QTest::newRow("no side") << Side::None << true << none << QStringList{} << none << root;
    QTest::newRow("not installed")
        << Side::Counter << false << none << QStringList{} << none << root;
    // The help goes on naming the installed default, not the value in force: driveC is /srv/c
    // while shown is still the counter's folder.
    QTest::newRow("variable over the default")
        << Side::Counter << true << QStringLiteral("/srv/c") << QStringList{}
        << QStringLiteral("/srv/c") << counter;
    QTest::newRow("option over the default")
        << Side::Station << true << QStringLiteral("/srv/c")
        << QStringList{QStringLiteral("--drive-c=/opt/c")} << QStringLiteral("/opt/c") << station;
    // The variable is set to /srv/c here to prove that the empty option skips it and does not
    // merely count as absent.
    QTest::newRow("empty option: the default")
        << Side::Counter << true << QStringLiteral("/srv/c")
        << QStringList{QStringLiteral("--drive-c=")} << counter << counter;
}

void TestInstallLayout::installedDefaults()
{
    QFETCH(CommandLine::Side, side);
    QFETCH(bool, installed);
    QFETCH(QString, environment);
    QFETCH(QStringList, args);
    QFETCH(QString, driveC);
    QFETCH(QString, shown);

    const QString root = QStringLiteral("/tmp/scratch");
    // The test creates nothing below this root, so of() has to work from the path's text. The
    // usr/bin ending makes var a direct child of /tmp/scratch, which is what %root stands for in
    // the rows.
    const auto layout = installed ? InstallLayout::of(root + QStringLiteral("/usr/bin/prog"))
                                  : std::optional<InstallLayout>();
    CommandLine cli(QStringLiteral("prog"), QStringLiteral("A program."),
                    CommandLine::Kind::Console, side, layout);
    // Starts empty and is handed to parse(), so a QUENDRIX_DRIVE_C set on the machine that runs
    // the test does not decide the result.
    QProcessEnvironment env;
    if (!environment.isEmpty())
        env.insert(QStringLiteral("QUENDRIX_DRIVE_C"), environment);
    QCOMPARE(cli.parse(QStringList{QStringLiteral("prog")} + args, env), CommandLine::Outcome::Run);
    driveC.replace(QStringLiteral("%root"), root);
    QCOMPARE(cli.settings().driveC, driveC);
    shown.replace(QStringLiteral("%root"), root);
    // Folds line breaks and runs of blanks into single blanks, so the phrase is found wherever the
    // help text happens to wrap.
    const QString help = cli.helpText().simplified();
    QVERIFY2(help.contains(QStringLiteral("[QUENDRIX_DRIVE_C; default: %1].").arg(shown)),
             qPrintable(help));
}

// The counter's installed credentials file is taken when it is there; without
// it the counter goes on as a guest instead of refusing to start.
void TestInstallLayout::credentialsOnlyWhenThere()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const auto layout = InstallLayout::of(root.filePath(QStringLiteral("usr/bin/QuendrixServer")));
    // The layout is dereferenced from here on, so the test must stop if there is none.
    QVERIFY(layout);
    // Builds a new CommandLine for each call, so each parse meets the credentials file as it is at
    // that moment, while the layout stays the same.
    const auto parsed = [&](CommandLine::Side side) {
        CommandLine cli(QStringLiteral("QuendrixServer"), QString(), CommandLine::Kind::Windowed,
                        side, layout);
        cli.parse({QStringLiteral("QuendrixServer")}, {});
        return cli.settings().smbCredentials;
    };
    QCOMPARE(parsed(CommandLine::Side::Counter), QString());
    // The program lies in usr/bin of the scratch root, so this is etc/quendrix/smb-credentials
    // directly below that root.
    test::writeFile(layout->smbCredentials(), "username=quendrix-server\npassword=x\n");
    QCOMPARE(parsed(CommandLine::Side::Counter), layout->smbCredentials());
    // The file is there by now, yet a station does not take it: the default belongs to the
    // counter's side.
    QCOMPARE(parsed(CommandLine::Side::Station), QString());

    // An empty option means the installed file here too, as an empty --drive-c means the installed
    // folder. It does not switch the credentials off.
    CommandLine cli(QStringLiteral("QuendrixServer"), QString(), CommandLine::Kind::Windowed,
                    CommandLine::Side::Counter, layout);
    QCOMPARE(
        cli.parse({QStringLiteral("QuendrixServer"), QStringLiteral("--smb-credentials=")}, {}),
        CommandLine::Outcome::Run);
    QCOMPARE(cli.settings().smbCredentials, layout->smbCredentials());
}

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "TestInstallLayout.moc"
