// The Debian packages: made from this build by CPack, checked as dpkg sees
// them, unpacked with dpkg -x into a scratch root (no root rights and no
// package database needed, unlike dpkg --root, which also runs the
// maintainer scripts in a chroot), and their programs run from there with
// the defaults an installed program takes.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

// Builds the four packages once, then checks each one's file list and control fields and runs the
// installed programs from the tree. The set-up step fills the state the tests share: the version,
// the map from package to .deb file, and one root into which every package is unpacked, so that
// files of one package can be checked against those of another. Qt Test calls the slots in the
// order they are declared and feeds each from its _data slot where there is one. That order
// matters once: the server test uses the tree that the set-up tool test leaves in the root.
class TestPackage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before any other slot, and when it fails or skips, none of the tests run.
    // They can therefore rely on the members it fills.
    void initTestCase();
    void contents_data();
    void contents();
    void control_data();
    void control();
    void desktopEntries();
    void programsStart_data();
    void programsStart();
    // Must stay declared before serverStartsOnItsDataFolder, which skips itself when the tree made
    // here is not in the root.
    void setupMakesTrees();
    void serverStartsOnItsDataFolder();
    void stationStartsOnItsDataFolder();

private:
    struct Run {
        // Stays -1 when the program did not finish, and is set to -1 when it crashed, so a check
        // against 0 catches both.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // The default environment is built anew for each call that leaves env out. Only the packing
    // step passes another one.
    Run run(const QString& program, const QStringList& args,
            const QProcessEnvironment& env = installedEnvironment());
    static QProcessEnvironment installedEnvironment();
    // An unknown package gives an empty path, so this is useful only after initTestCase has filled
    // the map.
    QString deb(const QString& package) const { return m_debs.value(package); }
    // The path must be relative. QDir::filePath returns an absolute path unchanged, so "/usr/bin"
    // would name the computer's own folder and not the one in the scratch root.
    QString root(const QString& path = {}) const { return QDir(m_root).filePath(path); }

    // Holds the .deb files, the root, the sockets and the programs' working folder. QTemporaryDir
    // removes it all when the test object goes.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_version;
    QHash<QString, QString> m_debs; // package name -> .deb file
};

namespace {

// The data slots pick packages by index (0 server, 1 station, 2 common, 3 web), so a changed order
// here would pair the expected lists with the wrong package.
const QStringList packages{QStringLiteral("quendrix-server"), QStringLiteral("quendrix-station"),
                           QStringLiteral("quendrix-common"), QStringLiteral("quendrix-web")};

QStringList lines(const QString& text)
{
    // Skipping empty parts drops the empty piece after the final newline, which the loops over
    // lines would otherwise take for a line.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The processes whose parent is pid, by their program file.
QStringList childPrograms(qint64 pid)
{
    // Goes through all of /proc rather than only the numbered folders. Entries without a readable
    // stat file, and processes that ended since the listing, fail to open and are passed over.
    QStringList out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so count from the ')'.
        const QByteArray text = stat.readAll();
        // For "42 (a b) S 7 ..." the cut starts two characters after the last ')', past the space,
        // which leaves "S 7 ...": field 0 is the state and field 1 the parent, 7. Taking the last
        // ')' also copes with a name that holds one itself.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // The size check covers a stat that came back empty because the process ended meanwhile.
        // The exe link gives the full path of the program, so the same program from another folder
        // does not match.
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            out << QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
    }
    return out;
}

} // namespace

QProcessEnvironment TestPackage::installedEnvironment()
{
    // As from the desktop menu: none of the programs' variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing variables inside the loop does not disturb the
    // iteration.
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("QUENDRIX_")))
            env.remove(name);
    // The offscreen platform lets the programs with windows start on a computer that has no
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Runs a program to its end and collects its output. Suited only to programs that end by
// themselves; the tests of the server and the station service use a QProcess of their own.
TestPackage::Run TestPackage::run(const QString& program, const QStringList& args,
                                  const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir.path());
    p.start(program, args);
    Run r;
    // Ten minutes, as the packing of all packages goes through here too. A program that could not
    // be started also takes this branch, because waitForFinished then returns false at once.
    if (!p.waitForFinished(600000)) {
        p.kill();
        // Waits for the killed process to be gone, since QProcess warns when it is destroyed with
        // its process still running.
        p.waitForFinished();
        r.err = QStringLiteral("did not finish: ") + program;
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into -1
    // here.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Reading only now cannot block the program on a full pipe: QProcess empties both channels
    // into its buffers while it waits.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

void TestPackage::initTestCase()
{
    // These variables are read from the test's own environment. The programs under test do not get
    // them, because installedEnvironment removes every name that starts with QUENDRIX_.
    const QString build = qEnvironmentVariable("QUENDRIX_TEST_BUILD_DIR");
    const QString cpack = qEnvironmentVariable("QUENDRIX_TEST_CPACK");
    m_version = qEnvironmentVariable("QUENDRIX_TEST_VERSION");
    if (build.isEmpty() || cpack.isEmpty())
        QSKIP("run through CTest, which names the build and cpack");
    // Only dpkg-deb is called directly from here. CPack's DEB generator needs the other two to
    // work out which libraries the programs depend on.
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is missing (tools/install-deps.sh installs it)")
                                 .arg(QLatin1String(tool))));
    }
    QVERIFY(m_dir.isValid());
    const QString out = m_dir.filePath(QStringLiteral("debs"));
    // cpack gets the full environment, not the stripped one, as it is a build tool and not one of
    // the installed programs. -B sets the folder the packages are written to.
    const Run packed =
        run(cpack,
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             build + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out},
            QProcessEnvironment::systemEnvironment());
    QVERIFY2(packed.exitCode == 0, qPrintable(packed.out + packed.err));
    m_root = m_dir.filePath(QStringLiteral("root"));
    for (const QString& package : packages) {
        // The * stands for the architecture: for version 1.0, quendrix-web_1.0_*.deb matches
        // quendrix-web_1.0_amd64.deb. Requiring exactly one match catches both a package that was
        // not made and one made twice.
        const QStringList found = QDir(out).entryList(
            {QStringLiteral("%1_%2_*.deb").arg(package, m_version)}, QDir::Files);
        QVERIFY2(found.size() == 1, qPrintable(package + QLatin1Char(' ') + packed.out));
        // Must come before the unpacking, which looks the file up again through deb().
        m_debs.insert(package, QDir(out).filePath(found.constFirst()));
        const Run unpacked =
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb(package), m_root});
        QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.err));
    }
}

// Each list must be in the order QString sorts in, because contents() sorts what it found and
// compares the lists element by element. Capitals come before small letters, so
// usr/bin/ServerPicker stands before usr/bin/quendrix-station.
void TestPackage::contents_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("files"); // every file, nothing more

    // Every package has these two files. They are joined in the middle of each list because
    // usr/share/doc sorts after usr/share/applications and before usr/share/icons and
    // usr/share/man.
    auto docs = [](const QString& package) {
        return QStringList{QStringLiteral("usr/share/doc/%1/changelog.gz").arg(package),
                           QStringLiteral("usr/share/doc/%1/copyright").arg(package)};
    };
    QTest::newRow("server")
        << packages[0]
        << QStringList{QStringLiteral("usr/bin/Card"), QStringLiteral("usr/bin/QuendrixServer"),
                       QStringLiteral("usr/lib/quendrix/quendrix-smb-worker"),
                       QStringLiteral("usr/share/applications/quendrix-card.desktop"),
                       QStringLiteral("usr/share/applications/quendrix-server.desktop")} +
               docs(packages[0]) +
               QStringList{QStringLiteral("usr/share/man/man1/Card.1.gz"),
                           QStringLiteral("usr/share/man/man1/QuendrixServer.1.gz")};
    // The architecture folder comes from a macro that must be a string literal, as QStringLiteral
    // requires. The PAM link is written "path -> target", the form contents() gives to links.
    QTest::newRow("station")
        << packages[1]
        << QStringList{QStringLiteral("lib/systemd/system/quendrix-station-failed.service"),
                       QStringLiteral("lib/systemd/system/quendrix-stationd.service"),
                       QStringLiteral("lib/") + QStringLiteral(QUENDRIX_LIBRARY_ARCH) +
                           QStringLiteral("/security/pam_qstation.so -> pam_quendrix.so"),
                       QStringLiteral("lib/") + QStringLiteral(QUENDRIX_LIBRARY_ARCH) +
                           QStringLiteral("/security/pam_quendrix.so"),
                       QStringLiteral("usr/bin/ServerPicker"),
                       QStringLiteral("usr/bin/quendrix-station"),
                       QStringLiteral("usr/lib/tmpfiles.d/quendrix-station.conf"),
                       QStringLiteral("usr/sbin/quendrix-stationd"),
                       QStringLiteral("usr/share/applications/quendrix-serverpicker.desktop"),
                       QStringLiteral("usr/share/applications/quendrix-station.desktop")} +
               docs(packages[1]) +
               QStringList{QStringLiteral("usr/share/man/man1/ServerPicker.1.gz"),
                           QStringLiteral("usr/share/man/man1/quendrix-station.1.gz"),
                           QStringLiteral("usr/share/man/man8/quendrix-stationd.8.gz"),
                           QStringLiteral("usr/share/pam-configs/quendrix"),
                           QStringLiteral("usr/share/polkit-1/rules.d/50-quendrix-station.rules")};
    QTest::newRow("common")
        << packages[2]
        << QStringList{QStringLiteral("usr/bin/quendrix-setup")} + docs(packages[2]) +
               QStringList{QStringLiteral("usr/share/icons/hicolor/scalable/apps/quendrix.svg"),
                           QStringLiteral("usr/share/man/man1/quendrix-setup.1.gz")};
    QTest::newRow("web") << packages[3]
                         << QStringList{QStringLiteral("lib/systemd/system/quendrix-web.service"),
                                        QStringLiteral("usr/bin/quendrix-web")} +
                                docs(packages[3]) +
                                QStringList{QStringLiteral("usr/share/man/man1/quendrix-web.1.gz")};
}

// Exactly the files listed (a link with its target), owned by root and
// writable by no one else.
void TestPackage::contents()
{
    QFETCH(QString, package);
    QFETCH(QStringList, files);
    const Run listed = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb(package)});
    QCOMPARE(listed.exitCode, 0);
    QStringList regular;
    for (const QString& line : lines(listed.out)) {
        // "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/Card"
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // The six fields are mode, owner, size, date, time and path. simplified() first shrinks
        // the padding before the size to one space, which would otherwise give empty fields and
        // shift the path.
        QVERIFY2(f.size() >= 6, qPrintable(line));
        const QString mode = f.at(0);
        QVERIFY2(f.at(1) == QLatin1String("root/root"), qPrintable(line));
        // Drops the leading "./", so "./usr/bin/Card" becomes "usr/bin/Card" as in the expected
        // lists.
        const QString path = f.at(5).mid(2);
        // A link's own mode is never used: listed with its target instead.
        if (mode.startsWith(QLatin1Char('l'))) {
            // A link's line has two more fields than a file's, the arrow and the target: 6 + 2 =
            // 8.
            QVERIFY2(f.size() == 8 && f.at(6) == QLatin1String("->"), qPrintable(line));
            regular << path + QStringLiteral(" -> ") + f.at(7);
            continue;
        }
        // In "-rwxr-xr-x" character 0 is the type, 1 to 3 are the owner's rights, 4 to 6 the
        // group's and 7 to 9 everyone else's, so 5 and 8 are the write rights of group and others.
        QVERIFY2(mode.at(5) != QLatin1Char('w') && mode.at(8) != QLatin1Char('w'),
                 qPrintable(line));
        if (mode.startsWith(QLatin1Char('-'))) {
            regular << path;
            // Only files in these folders are expected to be executable. The PAM module under lib/
            // is loaded rather than run, and must have the plain -rw-r--r-- mode.
            const bool program = path.startsWith(QLatin1String("usr/bin/")) ||
                                 path.startsWith(QLatin1String("usr/sbin/")) ||
                                 path.startsWith(QLatin1String("usr/lib/quendrix/"));
            QCOMPARE(mode, program ? QStringLiteral("-rwxr-xr-x") : QStringLiteral("-rw-r--r--"));
        } else {
            // Whatever is neither a link nor a regular file has to be a folder with the usual
            // mode, so a device or a pipe in a package fails here.
            QVERIFY2(mode == QLatin1String("drwxr-xr-x"), qPrintable(line));
        }
    }
    regular.sort();
    QCOMPARE(regular, files);
}

void TestPackage::control_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("depends"); // each a dependency's name, a prefix of it
    QTest::addColumn<bool>("postinst");

    // Pinned to the exact version, so that the server, station and web packages can only be
    // installed beside the common package of the same build.
    const QString common =
        QStringLiteral("quendrix-common (= %1)").arg(qEnvironmentVariable("QUENDRIX_TEST_VERSION"));
    // libqt6 and libc come from shlibdeps; the rest is loaded at run time.
    QTest::newRow("server") << packages[0]
                            << QStringList{common,
                                           QStringLiteral("qt6-qpa-plugins"),
                                           QStringLiteral("fonts-noto-core"),
                                           QStringLiteral("libqt6sql6-sqlite"),
                                           QStringLiteral("libqt6sql6-psql"),
                                           QStringLiteral("adduser"),
                                           QStringLiteral("libqt6widgets6"),
                                           QStringLiteral("libsmbclient"),
                                           QStringLiteral("libc6")}
                            << true;
    QTest::newRow("station") << packages[1]
                             << QStringList{common,
                                            QStringLiteral("qt6-qpa-plugins"),
                                            QStringLiteral("fonts-noto-core"),
                                            QStringLiteral("libqt6widgets6"),
                                            QStringLiteral("libqt6dbus6"),
                                            QStringLiteral("adduser"),
                                            QStringLiteral("systemd"),
                                            QStringLiteral("polkitd"),
                                            QStringLiteral("libpam-runtime"),
                                            QStringLiteral("samba"),
                                            QStringLiteral("lightdm"),
                                            QStringLiteral("passwd"),
                                            QStringLiteral("libpam0g"),
                                            QStringLiteral("libsystemd0"),
                                            QStringLiteral("libc6")}
                             << true;
    // The only package expected to have no postinst script; control() checks for its absence just
    // as it checks for its presence in the others.
    QTest::newRow("common") << packages[2]
                            << QStringList{QStringLiteral("libqt6sql6-sqlite"),
                                           QStringLiteral("libqt6sql6-psql"),
                                           QStringLiteral("libqt6sql6"),
                                           QStringLiteral("libsodium23"), QStringLiteral("libc6")}
                            << false;
    QTest::newRow("web") << packages[3]
                         << QStringList{common,
                                        QStringLiteral("libqt6sql6-psql"),
                                        QStringLiteral("adduser"),
                                        QStringLiteral("systemd"),
                                        QStringLiteral("libqt6httpserver6"),
                                        QStringLiteral("libsodium23"),
                                        QStringLiteral("libc6")}
                         << true;
}

void TestPackage::control()
{
    QFETCH(QString, package);
    QFETCH(QStringList, depends);
    QFETCH(bool, postinst);
    const Run fields = run(QStringLiteral("dpkg-deb"),
                           {QStringLiteral("-f"), deb(package), QStringLiteral("Package"),
                            QStringLiteral("Version"), QStringLiteral("Section"),
                            QStringLiteral("Depends"), QStringLiteral("Description")});
    QCOMPARE(fields.exitCode, 0);
    QHash<QString, QString> field;
    // Lines that start with a space continue the field above, as the long description does, and
    // are left out. The rest is cut at the first ": " only, so a value may itself hold a colon and
    // a space.
    for (const QString& line : lines(fields.out))
        if (!line.startsWith(QLatin1Char(' ')))
            field.insert(line.section(QStringLiteral(": "), 0, 0),
                         line.section(QStringLiteral(": "), 1));
    QCOMPARE(field.value(QStringLiteral("Package")), package);
    QCOMPARE(field.value(QStringLiteral("Version")), m_version);
    QCOMPARE(field.value(QStringLiteral("Section")), QStringLiteral("misc"));
    QVERIFY(!field.value(QStringLiteral("Description")).isEmpty());
    QStringList names;
    for (const QString& d : field.value(QStringLiteral("Depends")).split(QStringLiteral(", ")))
        names << d.trimmed();
    // Checks only that each wanted name is there; further dependencies do not fail the test.
    for (const QString& wanted : depends) {
        // A wanted name must be followed by nothing, a space, '-' or '('. So "libc6" accepts
        // "libc6 (>= 2.34)" but not "libc60", and the pinned "quendrix-common (= 1.0)" matches as
        // a whole.
        const bool there = std::any_of(names.cbegin(), names.cend(), [&](const QString& n) {
            return n == wanted || n.startsWith(wanted + QLatin1Char(' ')) ||
                   n.startsWith(wanted + QLatin1Char('-')) ||
                   n.startsWith(wanted + QLatin1Char('('));
        });
        QVERIFY2(there, qPrintable(wanted + QStringLiteral(" not in ") + names.join(u',')));
    }
    // -I also lists the control files in the package, among them the maintainer scripts, without
    // unpacking or running them.
    const Run info = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), deb(package)});
    QCOMPARE(info.out.contains(QRegularExpression(QStringLiteral("\\bpostinst\\b"))), postinst);
}

void TestPackage::desktopEntries()
{
    const QString validate =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // Skips this test alone; unlike the tools initTestCase looks for, the validator is needed
    // nowhere else.
    if (validate.isEmpty())
        QSKIP("desktop-file-validate is missing (tools/install-deps.sh installs it)");
    const QDir applications(root(QStringLiteral("usr/share/applications")));
    const QStringList entries = applications.entryList({QStringLiteral("*.desktop")});
    // Two entries come from the server package and two from the station package, all in the one
    // shared root.
    QCOMPARE(entries.size(), 4);
    for (const QString& entry : entries) {
        const QString path = applications.filePath(entry);
        const Run checked = run(validate, {path});
        // Anything on standard output fails the entry too, so a mere warning with exit code 0 is
        // not let through.
        QVERIFY2(checked.exitCode == 0 && checked.out.isEmpty(), qPrintable(entry + checked.out));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList keys = lines(QString::fromUtf8(file.readAll()));
        // Returns the text after "key=" on the first line that has it, or an empty string. The '='
        // is part of the match, so "Name" does not pick up "Name[ar]=".
        auto value = [&](const QString& key) {
            for (const QString& line : keys)
                if (line.startsWith(key + QLatin1Char('=')))
                    return line.mid(key.size() + 1);
            return QString();
        };
        QVERIFY2(!value(QStringLiteral("Name")).isEmpty(), qPrintable(entry));
        // A missing Arabic name fails here as well, as an empty string is not right-to-left.
        QVERIFY2(value(QStringLiteral("Name[ar]")).isRightToLeft(), qPrintable(entry));
        // The program and the icon it names are installed.
        QVERIFY2(QFileInfo(root(QStringLiteral("usr/bin/") + value(QStringLiteral("Exec"))))
                     .isExecutable(),
                 qPrintable(entry));
        // The icon is given by name, without folder or extension. Its file comes from the common
        // package, so this holds only because all packages share one root.
        QVERIFY2(
            QFileInfo::exists(root(QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg")
                                       .arg(value(QStringLiteral("Icon"))))),
            qPrintable(entry));
    }
}

void TestPackage::programsStart_data()
{
    QTest::addColumn<QString>("program");
    // An empty value means the program has no data folder of its own as default, and
    // programsStart() then expects "/".
    QTest::addColumn<QString>("driveC"); // the default --help names, under the scratch root

    const QString counter = QStringLiteral("var/lib/quendrix/C");
    const QString station = QStringLiteral("var/lib/quendrix-station/C");
    QTest::newRow("QuendrixServer") << QStringLiteral("QuendrixServer") << counter;
    QTest::newRow("Card") << QStringLiteral("Card") << counter;
    QTest::newRow("ServerPicker") << QStringLiteral("ServerPicker") << station;
    QTest::newRow("quendrix-station") << QStringLiteral("quendrix-station") << station;
    QTest::newRow("quendrix-setup") << QStringLiteral("quendrix-setup") << QString();
    QTest::newRow("quendrix-web") << QStringLiteral("quendrix-web") << QString();
}

void TestPackage::programsStart()
{
    QFETCH(QString, program);
    QFETCH(QString, driveC);
    const QString path = root(QStringLiteral("usr/bin/") + program);
    const Run version = run(path, {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // The whole output is compared, so any extra line, such as a warning printed to standard
    // output, fails the test.
    QCOMPARE(version.out, QStringLiteral("%1 %2\n").arg(program, m_version));
    const Run help = run(path, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // The expected default lies under the scratch root, so a program that named a fixed /var/lib
    // path would fail: the default has to follow the place of the install.
    const QString shown = driveC.isEmpty() ? QStringLiteral("/") : root(driveC);
    // Qt breaks a long path across lines of the help.
    const auto joined = [](QString text) {
        return text.remove(QRegularExpression(QStringLiteral("\\s")));
    };
    // The closing "]." is part of the text looked for. Without it, an expected default of "/"
    // would match any absolute path.
    QVERIFY2(joined(help.out).contains(
                 joined(QStringLiteral("[QUENDRIX_DRIVE_C; default: %1].").arg(shown))),
             qPrintable(help.out));
}

// The installed set-up tool makes a tree where it is told, and by default
// in the counter's data folder of its install.
void TestPackage::setupMakesTrees()
{
    const QString setup = root(QStringLiteral("usr/bin/quendrix-setup"));
    const QString registry =
        QStringLiteral("Program Files/Vorlandix/QuendrixServer/commandServer/ComputersConect.inf");
    // Not created beforehand, so the tool has to make this folder itself.
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    const Run told = run(setup, {QStringLiteral("server"), QStringLiteral("--drive-c"), elsewhere,
                                 QStringLiteral("PC1"), QStringLiteral("PC2")});
    QVERIFY2(told.exitCode == 0, qPrintable(told.err));
    QFile file(QDir(elsewhere).filePath(registry));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The registry holds one computer per line in the order given, each line ended by CR LF, the
    // last one included.
    QCOMPARE(file.readAll(), QByteArray("PC1\r\nPC2\r\n"));

    // No --drive-c, and no variable to name a folder either, so the tool has to use its default.
    // The tree it makes stays in the root for serverStartsOnItsDataFolder.
    const Run byDefault = run(setup, {QStringLiteral("server"), QStringLiteral("PC1")});
    QVERIFY2(byDefault.exitCode == 0, qPrintable(byDefault.err));
    QVERIFY(QFileInfo::exists(root(QStringLiteral("var/lib/quendrix/C/") + registry)));
    QVERIFY(QFileInfo::exists(root(QStringLiteral(
        "var/lib/quendrix/C/Program Files/Vorlandix/QuendrixServer/Data/Control/Ledger.db"))));
}

// Started as from the menu, in no particular folder, the installed server
// finds its tree in its data folder (no first-start question, which would
// hold it before anything else) and starts its SMB workers from its install.
void TestPackage::serverStartsOnItsDataFolder()
{
    // Happens when this test is run by itself, or when setupMakesTrees failed before making the
    // tree.
    if (!QFileInfo::exists(root(QStringLiteral("var/lib/quendrix/C/Program Files"))))
        QSKIP("needs the tree setupMakesTrees makes");
    QProcess server;
    server.setProcessEnvironment(installedEnvironment());
    server.setWorkingDirectory(m_dir.path());
    server.start(root(QStringLiteral("usr/bin/QuendrixServer")), {});
    QVERIFY(server.waitForStarted());
    const QString worker = root(QStringLiteral("usr/lib/quendrix/quendrix-smb-worker"));
    // Looks again and again for up to a minute, as the worker appears some time after the server
    // has started. The full path is compared, so a worker from any other install does not count.
    QTRY_VERIFY2_WITH_TIMEOUT(childPrograms(server.processId()).contains(worker),
                              server.readAllStandardError().constData(), 60000);
    // A worker that was seen once is not enough: the server must not have ended in the meantime.
    QCOMPARE(server.state(), QProcess::Running);
    // Stops the server at once without asking, so nothing about an orderly end is tested here.
    server.kill();
    QVERIFY(server.waitForFinished());
}

// The installed station service keeps its connection marker in the station's
// data folder (as its unit names it), and removes it when told to end.
void TestPackage::stationStartsOnItsDataFolder()
{
    // The station's folder is made by hand here, so this test does not depend on setupMakesTrees.
    const QString command = root(
        QStringLiteral("var/lib/quendrix-station/C/Program Files/Vorlandix/QuendrixNet/command"));
    QVERIFY(QDir().mkpath(command));
    QFile file(command + QStringLiteral("/command.inf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Eight lines of "0", 24 bytes in all. The file is closed before the service starts, so that
    // the bytes are on disk and not still in QFile's buffer.
    file.write(QByteArray("0\r\n").repeated(8));
    file.close();
    QProcessEnvironment env = installedEnvironment();
    // Its orders must not reach this computer's logind.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    QProcess station;
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(m_dir.path());
    // Both sockets are placed in the temporary folder, so the test neither needs rights to a
    // system folder nor meets a service already running on this computer.
    station.start(root(QStringLiteral("usr/sbin/quendrix-stationd")),
                  {QStringLiteral("--drive-c"), root(QStringLiteral("var/lib/quendrix-station/C")),
                   QStringLiteral("--kiosk-user"), QStringLiteral("root"),
                   QStringLiteral("--socket"), m_dir.filePath(QStringLiteral("session.sock")),
                   QStringLiteral("--login-socket"), m_dir.filePath(QStringLiteral("login.sock"))});
    QVERIFY(station.waitForStarted());
    const QString marker = command + QStringLiteral("/conect.inf");
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(marker), station.readAllStandardError().constData(),
                              60000);
    // Sends SIGTERM, which the service has to handle: it must exit with 0 and take its marker
    // away. kill() would give it no chance to do either.
    station.terminate();
    QVERIFY(station.waitForFinished());
    QCOMPARE(station.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(marker));
}

// The test itself needs no window system; only the programs it starts use the offscreen platform.
QTEST_GUILESS_MAIN(TestPackage)
#include "TestPackage.moc"
