/*
 * Checks how settings are gathered from command-line options, environment variables and defaults,
 * in that order of precedence, and how bad input is reported. Most tests build a fresh
 * CommandLine, hand it arguments and an environment made up by the row, and compare the outcome
 * with either the settings or the error line. Two tests go a step further and feed the result into
 * a second parse, as a restarted program would do. The folder made at the start supplies real
 * credentials files, because a path without a file is refused.
 */
#include "CommandLine.h"
#include "HeadOfficeOptions.h"
#include "Version.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;
using Outcome = CommandLine::Outcome;

// Qt Test can hold a type in a data column only once it is known as a metatype, and the macro has
// to stand outside the namespace.
Q_DECLARE_METATYPE(quendrix::CommandLine::Outcome)
Q_DECLARE_METATYPE(quendrix::Settings)
Q_DECLARE_METATYPE(quendrix::HeadOfficeRole)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void stations_data();
    void stations();
    void restartReadsBackTheSameSettings_data();
    void restartReadsBackTheSameSettings();
    void programOwnOptionsAndArguments();
    void helpListsEveryOptionWithItsVariableAndDefault();
    void headOfficeOptionWinsOverItsVariable_data();
    void headOfficeOptionWinsOverItsVariable();

private:
    // "%tmp" in a table cell stands for the test's folder, "%cwd" for the working folder.
    QString expand(QString text) const
    {
        // The text is taken by value, so replacing in place leaves the row's own string as it was.
        return text.replace(QStringLiteral("%tmp"), m_dir.path())
            .replace(QStringLiteral("%cwd"), QDir::currentPath());
    }
    QStringList expand(const QStringList& list) const
    {
        QStringList out;
        for (const QString& s : list)
            out << expand(s);
        return out;
    }
    // Builds an environment from NAME=value pairs, starting with no variables, so what is set on
    // the machine running the test cannot change a row. Placeholders are expanded in the value
    // only.
    QProcessEnvironment environment(const QStringList& pairs) const
    {
        QProcessEnvironment env;
        // The name is the part before the first equals sign and the value is all that follows it,
        // so a value may contain further equals signs.
        for (const QString& pair : pairs)
            env.insert(pair.section(QLatin1Char('='), 0, 0),
                       expand(pair.section(QLatin1Char('='), 1)));
        return env;
    }

    QTemporaryDir m_dir;
};

void TestCommandLine::initTestCase()
{
    // A failure here stops the whole test class, as no row naming %tmp could mean anything without
    // the folder.
    QVERIFY(m_dir.isValid());
    // The parser checks that a credentials file exists, so both files have to be there before the
    // rows that name them are run.
    test::writeFile(m_dir.filePath(QStringLiteral("creds")), "username=a\npassword=b\n");
    test::writeFile(m_dir.filePath(QStringLiteral("other-creds")), "username=c\n");
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args"); // after the program name
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<Outcome>("outcome");
    // After Run: drive C, net root, credentials, time-out. After Error: the line.
    QTest::addColumn<QStringList>("expected");

    const QString none;
    // Unset texts stay null in the settings: the root folder that the help gives as the default
    // for drive C is not filled in by the parser.
    const QStringList defaults{none, none, none, QStringLiteral("2000")};
    const QStringList allEnv{QStringLiteral("QUENDRIX_DRIVE_C=/env/c"),
                             QStringLiteral("QUENDRIX_NET_ROOT=/env/net"),
                             QStringLiteral("QUENDRIX_SMB_CREDENTIALS=%tmp/creds"),
                             QStringLiteral("QUENDRIX_STATION_TIMEOUT_MS=900")};
    auto row = [](const char* name, QStringList args, QStringList env, Outcome outcome,
                  QStringList expected, bool windowed = false) {
        QTest::newRow(name) << args << env << windowed << outcome << expected;
    };
    // Wraps the one expected line in a list, so that error rows fit the same column as the four
    // settings of a successful run.
    auto error = [&](const char* name, QStringList args, QStringList env, const char* line) {
        row(name, args, env, Outcome::Error, {QString::fromUtf8(line)});
    };
    auto driveC = [&](const QString& dir) { return QStringList{dir, none, none, defaults[3]}; };

    row("defaults", {}, {}, Outcome::Run, defaults);
    row("environment", {}, allEnv, Outcome::Run,
        {QStringLiteral("/env/c"), QStringLiteral("/env/net"), QStringLiteral("%tmp/creds"),
         QStringLiteral("900")});
    // Precedence is settled for each setting by itself: drive C and the time-out come from the
    // options, while the net root and the credentials still come from the variables.
    row("option over environment",
        {QStringLiteral("--drive-c"), QStringLiteral("/opt/c"),
         QStringLiteral("--station-timeout-ms=500")},
        allEnv, Outcome::Run,
        {QStringLiteral("/opt/c"), QStringLiteral("/env/net"), QStringLiteral("%tmp/creds"),
         QStringLiteral("500")});
    row("--drive-c=DIR", {QStringLiteral("--drive-c=/srv/cafe")}, {}, Outcome::Run,
        driveC(QStringLiteral("/srv/cafe")));
    row("--drive-c DIR", {QStringLiteral("--drive-c"), QStringLiteral("/srv/cafe")}, {},
        Outcome::Run, driveC(QStringLiteral("/srv/cafe")));
    // Both spellings of the option count as the same one, so /b, given last, replaces /a.
    row("last of a repeated option",
        {QStringLiteral("--drive-c=/a"), QStringLiteral("--drive-c"), QStringLiteral("/b")}, {},
        Outcome::Run, driveC(QStringLiteral("/b")));
    // A relative folder is resolved against the working folder while parsing, so the stored
    // setting no longer depends on it.
    row("relative folder made absolute", {QStringLiteral("--drive-c=cafe/c")}, {}, Outcome::Run,
        driveC(QStringLiteral("%cwd/cafe/c")));
    // An option given without text still counts as given, so it hides /env/net and the credentials
    // variable. Drive C and the time-out of 900 are not named and keep their variables.
    row("empty option clears its variable",
        {QStringLiteral("--net-root="), QStringLiteral("--smb-credentials=")}, allEnv, Outcome::Run,
        {QStringLiteral("/env/c"), none, none, QStringLiteral("900")});
    // A variable is not even checked when its option is given: 500 is used and the word soon
    // raises no error.
    row("good option over a bad variable", {QStringLiteral("--station-timeout-ms=500")},
        {QStringLiteral("QUENDRIX_STATION_TIMEOUT_MS=soon")}, Outcome::Run,
        {none, none, none, QStringLiteral("500")});
    // A windowed program has to let through the options that Qt itself takes, both with a value in
    // the next argument and without one. If -platform were accepted but its value were not,
    // offscreen would be reported as a stray argument.
    row("Qt's own options in a windowed program",
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"),
         QStringLiteral("--style=Fusion"), QStringLiteral("-qwindowtitle"), QStringLiteral("T"),
         QStringLiteral("--drive-c=/x")},
        {}, Outcome::Run, driveC(QStringLiteral("/x")), true);

    // Option names are case-sensitive. The message gives the name without its dashes.
    error("unknown option", {QStringLiteral("--drive-C"), QStringLiteral("/srv/cafe")}, {},
          "Unknown option 'drive-C'.");
    // The same arguments that a windowed program lets through are an error here, since a console
    // program has no use for them.
    error("Qt's own option in a console program",
          {QStringLiteral("-platform"), QStringLiteral("offscreen")}, {},
          "Unknown option 'platform'.");
    error("missing value", {QStringLiteral("--drive-c")}, {}, "Missing value after '--drive-c'.");
    error("value after a flag", {QStringLiteral("--version=2")}, {},
          "Unexpected value after '--version'.");
    error("stray argument", {QStringLiteral("PC1")}, {}, "Unexpected argument 'PC1'.");
    const char* notPositive = "not a positive whole number.";
    // Zero and negatives are refused along with units and other text. The last value is beyond the
    // 2147483647 that a 32-bit int can hold, and has to be refused rather than wrapped round.
    for (const char* timeout : {"0", "-5", "2s", "", "99999999999"})
        error(qPrintable(QStringLiteral("time-out '%1'").arg(QLatin1String(timeout))),
              {QStringLiteral("--station-timeout-ms=") + QLatin1String(timeout)}, {},
              qPrintable(QStringLiteral("Bad value '%1' for --station-timeout-ms: %2")
                             .arg(QLatin1String(timeout), QLatin1String(notPositive))));
    error("bad time-out variable", {}, {QStringLiteral("QUENDRIX_STATION_TIMEOUT_MS=soon")},
          "Bad value 'soon' for QUENDRIX_STATION_TIMEOUT_MS: not a positive whole number.");
    error("missing credentials file",
          {QStringLiteral("--smb-credentials"), QStringLiteral("%tmp/x")}, {},
          "Bad value '%tmp/x' for --smb-credentials: no such file.");
    // The path exists, but a folder does not pass for a file and gets the same message as a
    // missing one.
    error("credentials a folder", {QStringLiteral("--smb-credentials=%tmp")}, {},
          "Bad value '%tmp' for --smb-credentials: no such file.");
    // The message names the variable instead of the option, so the user learns where the bad value
    // came from.
    error("missing credentials file in the variable", {},
          {QStringLiteral("QUENDRIX_SMB_CREDENTIALS=%tmp/x")},
          "Bad value '%tmp/x' for QUENDRIX_SMB_CREDENTIALS: no such file.");

    row("--help", {QStringLiteral("--help")}, {}, Outcome::Help, {});
    // Help is answered before the variables are judged, so a broken environment cannot keep the
    // user from reading it.
    row("-h despite a bad variable", {QStringLiteral("-h")},
        {QStringLiteral("QUENDRIX_STATION_TIMEOUT_MS=soon")}, Outcome::Help, {});
    row("--version", {QStringLiteral("--version")}, {}, Outcome::Version, {});
    row("-v", {QStringLiteral("-v")}, {}, Outcome::Version, {});
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(bool, windowed);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, expected);

    CommandLine cli(QStringLiteral("prog"), QStringLiteral("A program."),
                    windowed ? CommandLine::Kind::Windowed : CommandLine::Kind::Console);
    // The fetched list named environment hides the method of that name, hence the explicit this.
    QCOMPARE(cli.parse(QStringList{QStringLiteral("prog")} + expand(args),
                       this->environment(environment)),
             outcome);
    // The expected line is expanded too, because the message quotes the path after %tmp was
    // replaced. Only error rows may reach constFirst, as the help and version rows have no
    // expected entries.
    if (outcome == Outcome::Error)
        QCOMPARE(cli.errorText(), expand(expected.constFirst()));
    if (outcome != Outcome::Run)
        return;
    const Settings& s = cli.settings();
    // Comparing the four settings as one list of texts lets a single column serve all rows. A null
    // text equals an empty one here.
    QCOMPARE(
        (QStringList{s.driveC, s.netRoot, s.smbCredentials, QString::number(s.stationTimeoutMs)}),
        expand(expected));
}

void TestCommandLine::stations_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment");
    // Zero can stand for refusal because it lies outside the accepted range of 1 to 256.
    QTest::addColumn<int>("expected"); // 0: refused with error
    QTest::addColumn<QString>("error");

    const QString range = QStringLiteral("not a whole number from 1 to 256.");
    auto option = [](const char* n) {
        return QStringList{QStringLiteral("--stations=") + QLatin1String(n)};
    };
    auto variable = [](const char* n) {
        return QStringList{QStringLiteral("QUENDRIX_STATIONS=") + QLatin1String(n)};
    };
    QTest::newRow("default") << QStringList() << QStringList() << 12 << QString();
    QTest::newRow("one") << option("1") << QStringList() << 1 << QString();
    QTest::newRow("most") << option("256") << QStringList() << 256 << QString();
    QTest::newRow("variable") << QStringList() << variable("100") << 100 << QString();
    QTest::newRow("option over variable") << option("40") << variable("100") << 40 << QString();
    // These take in the nearest values outside the range, 0 and 257, as well as a fraction, a word
    // and a number too large for a 32-bit int.
    for (const char* bad : {"0", "257", "-3", "twelve", "12.5", "99999999999", ""})
        QTest::addRow("option '%s'", bad)
            << option(bad) << QStringList() << 0
            << QStringLiteral("Bad value '%1' for --stations: %2").arg(QLatin1String(bad), range);
    QTest::newRow("bad variable")
        << QStringList() << variable("1000") << 0
        << QStringLiteral("Bad value '1000' for QUENDRIX_STATIONS: %1").arg(range);
}

void TestCommandLine::stations()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(int, expected);
    QFETCH(QString, error);

    CommandLine cli(QStringLiteral("prog"), QStringLiteral("A program."));
    const Outcome outcome =
        cli.parse(QStringList{QStringLiteral("prog")} + args, this->environment(environment));
    // After a refusal the settings are not looked at; only the message is compared.
    if (expected == 0) {
        QCOMPARE(outcome, Outcome::Error);
        QCOMPARE(cli.errorText(), error);
        return;
    }
    QCOMPARE(outcome, Outcome::Run);
    QCOMPARE(cli.settings().stations, expected);
}

void TestCommandLine::restartReadsBackTheSameSettings_data()
{
    QTest::addColumn<Settings>("settings");
    // Only the number of stations differs from the defaults, so the other settings have to be
    // carried as unset against an environment that sets them.
    Settings hall;
    hall.stations = 100;
    QTest::newRow("a hall of a hundred") << hall;
    // The space and the folder name beginning with a dash would come apart if the arguments were
    // joined or split as text. The credentials file is a real one, since the second parse checks
    // it again.
    QTest::newRow("every setting")
        << Settings{QStringLiteral("/srv/cafe c"), QStringLiteral("/srv/-net"),
                    m_dir.filePath(QStringLiteral("creds")), 1234};
    // The hardest case for the round trip: the arguments have to override all five variables
    // although nothing was set. If toArguments left out the defaults, the restarted copy would
    // take 7 stations and the other folders.
    QTest::newRow("none set") << Settings{};
}

// The restarted copy inherits an environment that may say otherwise.
void TestCommandLine::restartReadsBackTheSameSettings()
{
    QFETCH(Settings, settings);
    // Each value is valid by itself, so one that slips through gives wrong settings in the last
    // comparison and not an early parse error.
    const QProcessEnvironment other =
        environment({QStringLiteral("QUENDRIX_DRIVE_C=/elsewhere"),
                     QStringLiteral("QUENDRIX_NET_ROOT=/elsewhere/net"),
                     QStringLiteral("QUENDRIX_SMB_CREDENTIALS=%tmp/other-creds"),
                     QStringLiteral("QUENDRIX_STATION_TIMEOUT_MS=9999"),
                     QStringLiteral("QUENDRIX_STATIONS=7")});
    CommandLine again(QStringLiteral("QuendrixServer"), QString(), CommandLine::Kind::Windowed);
    QCOMPARE(
        again.parse(QStringList{QStringLiteral("QuendrixServer")} + settings.toArguments(), other),
        Outcome::Run);
    // Compares the settings as a whole and prints the arguments on failure, which shows the one
    // that was lost or misread.
    QVERIFY2(again.settings() == settings, qPrintable(settings.toArguments().join(u' ')));
}

void TestCommandLine::programOwnOptionsAndArguments()
{
    CommandLine cli(QStringLiteral("prog"), QStringLiteral("A program."));
    const QCommandLineOption interval(QStringLiteral("interval-ms"),
                                      QStringLiteral("How often to look"), QStringLiteral("N"),
                                      QStringLiteral("250"));
    const QCommandLineOption windowed(QStringLiteral("windowed"), QStringLiteral("In a window."));
    // Options have to be added before parsing, because a name not yet known is refused as an
    // unknown option.
    cli.addOption(interval);
    cli.addOption(windowed);
    cli.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("A station."),
                              QStringLiteral("NAME..."));

    // The flag stands between the two names and takes no value, so PC2 stays a positional argument
    // and the order of the names is kept.
    QCOMPARE(cli.parse({QStringLiteral("prog"), QStringLiteral("PC1"), QStringLiteral("--windowed"),
                        QStringLiteral("PC2")},
                       {}),
             Outcome::Run);
    // The option was not given, so its value is the default it was declared with.
    QCOMPARE(cli.value(interval), QStringLiteral("250"));
    QVERIFY(cli.isSet(windowed));
    QCOMPARE(cli.positionalArguments(),
             (QStringList{QStringLiteral("PC1"), QStringLiteral("PC2")}));

    // The same object is parsed a second time, and nothing may remain from the first: the flag set
    // before has to read as not set.
    QCOMPARE(cli.parse({QStringLiteral("prog"), QStringLiteral("--interval-ms"),
                        QStringLiteral("40"), QStringLiteral("--drive-c=/c")},
                       {}),
             Outcome::Run);
    QCOMPARE(cli.value(interval), QStringLiteral("40"));
    QVERIFY(!cli.isSet(windowed));
    QCOMPARE(cli.settings().driveC, QStringLiteral("/c"));

    // The default in brackets and the full stop are added by the help text; the description passed
    // in has neither.
    QVERIFY(cli.helpText().contains(QStringLiteral("How often to look [default: 250].")));
    QVERIFY(cli.usageText().startsWith(QStringLiteral("Usage: prog [options] NAME...\n")));
}

void TestCommandLine::helpListsEveryOptionWithItsVariableAndDefault()
{
    CommandLine cli(QStringLiteral("prog"), QStringLiteral("A program whose description is long "
                                                           "enough to need more than one line "
                                                           "on a terminal of eighty columns."));
    const QString help = cli.helpText();
    // Joined again, as Qt breaks long descriptions into lines.
    const QString flat = help.simplified();
    for (const char* expected :
         {"-h, --help", "-v, --version", "--drive-c <DIR>", "[QUENDRIX_DRIVE_C; default: /]",
          "--net-root <DIR>", "[QUENDRIX_NET_ROOT; default: none, over SMB]",
          "--smb-credentials <FILE>", "[QUENDRIX_SMB_CREDENTIALS; default: none, guest]",
          "--station-timeout-ms <N>", "[QUENDRIX_STATION_TIMEOUT_MS; default: 2000]",
          "--stations <N>", "[QUENDRIX_STATIONS; default: 12]"})
        QVERIFY2(flat.contains(QLatin1String(expected)), expected);
    QVERIFY(help.startsWith(QStringLiteral("Usage: prog [options]\n")));
    // Checked on the unjoined help, since the long description above has to be broken to stay
    // below 80 characters a line.
    for (const QString& line : help.split(u'\n'))
        QVERIFY2(line.size() < 80, qPrintable(line));
    // The version macro is a string literal, which the compiler joins to the one before it.
    QCOMPARE(cli.versionText(), QStringLiteral("prog " QUENDRIX_VERSION));
}

void TestCommandLine::headOfficeOptionWinsOverItsVariable_data()
{
    QTest::addColumn<HeadOfficeRole>("role");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("passwordFile");
    const QString a = QStringLiteral("postgresql://a@ho/chain");
    const QString b = QStringLiteral("postgresql://b@ho/chain");
    QTest::newRow("counter: options")
        << HeadOfficeRole::Shipping
        << QStringList{QStringLiteral("--head-office=") + a,
                       QStringLiteral("--head-office-password-file=/pw")}
        << QStringList{} << a << QStringLiteral("/pw");
    QTest::newRow("counter: variables")
        << HeadOfficeRole::Shipping << QStringList{}
        << QStringList{QStringLiteral("QUENDRIX_HEAD_OFFICE=") + a,
                       QStringLiteral("QUENDRIX_HEAD_OFFICE_PASSWORD_FILE=/pw")}
        << a << QStringLiteral("/pw");
    // The other role's password variable is set on purpose: the counter has to ignore it and end
    // up with no password file.
    QTest::newRow("counter: the option wins, the reports' variable is not its own")
        << HeadOfficeRole::Shipping << QStringList{QStringLiteral("--head-office=") + b}
        << QStringList{QStringLiteral("QUENDRIX_HEAD_OFFICE=") + a,
                       QStringLiteral("QUENDRIX_HEAD_OFFICE_REPORTS_PASSWORD_FILE=/pw")}
        << b << QString();
    QTest::newRow("reports: the option wins")
        << HeadOfficeRole::Reports
        << QStringList{QStringLiteral("--head-office-reports=") + b,
                       QStringLiteral("--head-office-reports-password-file=/mine")}
        << QStringList{QStringLiteral("QUENDRIX_HEAD_OFFICE_REPORTS=") + a,
                       QStringLiteral("QUENDRIX_HEAD_OFFICE_REPORTS_PASSWORD_FILE=/pw"),
                       QStringLiteral("QUENDRIX_HEAD_OFFICE=") + a}
        << b << QStringLiteral("/mine");
    // The reports do not fall back on the counter's address, so one variable for the other role
    // leaves both results null.
    QTest::newRow("reports: none")
        << HeadOfficeRole::Reports << QStringList{}
        << QStringList{QStringLiteral("QUENDRIX_HEAD_OFFICE=") + a} << QString() << QString();
}

// What a program is given, and what a restart of it (which inherits the
// environment it exported) reads back.
void TestCommandLine::headOfficeOptionWinsOverItsVariable()
{
    QFETCH(HeadOfficeRole, role);
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(QString, uri);
    QFETCH(QString, passwordFile);
    CommandLine cli(QStringLiteral("prog"), QString());
    // Built before parsing because it adds its options to cli; without that, --head-office would
    // be refused as unknown.
    const HeadOfficeOptions options(cli, role, QStringLiteral("Head office"), QString(),
                                    QStringLiteral("Its password"), QStringLiteral("~/.pgpass"));
    QCOMPARE(cli.parse(QStringList{QStringLiteral("prog")} + args, this->environment(environment)),
             Outcome::Run);
    const HeadOfficeAddress given = options.value(cli, this->environment(environment));
    QCOMPARE(given.uri, uri);
    QCOMPARE(given.passwordFile, passwordFile);

    // This changes the environment of the test process itself, which lasts into the next rows. A
    // later row without a password file, such as the third after the second, passes only if
    // exporting an unset value also hides the earlier one.
    options.exportToEnvironment(given);
    CommandLine restarted(QStringLiteral("prog"), QString());
    const HeadOfficeOptions again(restarted, role, QStringLiteral("Head office"), QString(),
                                  QStringLiteral("Its password"), QString());
    // The restarted program gets no arguments at all, so what it reads next can only come from the
    // exported variables.
    QCOMPARE(restarted.parse({QStringLiteral("prog")}), Outcome::Run);
    const HeadOfficeAddress read = again.value(restarted);
    QCOMPARE(read.uri, uri);
    QCOMPARE(read.passwordFile, passwordFile);
    // Checks both forms of the bracket: with a default when a text for it was passed, and with the
    // variable's name alone when it was not.
    QVERIFY(cli.helpText().simplified().contains(
        role == HeadOfficeRole::Shipping
            ? QStringLiteral(
                  "Its password [QUENDRIX_HEAD_OFFICE_PASSWORD_FILE; default: ~/.pgpass]")
            : QStringLiteral("Head office [QUENDRIX_HEAD_OFFICE_REPORTS]")));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
