// Links another account plants where the set-up makes a missing file or
// folder as root: the station user owns the station's client and command
// folders, and the stations' account makes files in the counter's
// commandServer. Whatever a link points to, the set-up makes nothing there,
// names the link and leaves it as it is.
#include "Paths.h"
#include "ServerShare.h"
#include "StationShare.h"
#include "support/ShareSetupFixture.h"
#include "support/TestFiles.h"

#include <QtTest>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendrix;

class TestPlantedLinks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void nothingMadeThroughALink_data();
    void nothingMadeThroughALink();
    void driveCItselfALink_data();
    void driveCItselfALink();

private:
    QString apply(const QString& which) const
    {
        const QString drive = m_tree.drive();
        if (which == QLatin1String("station"))
            return setup::StationShare{
                drive, QStringLiteral("nobody"), QStringLiteral("daemon"), {}}
                .apply();
        return setup::ServerShare{drive, QStringLiteral("nobody"), QStringLiteral("daemon"), {}}
            .apply();
    }
    test::ShareSetupFixture m_tree;
};

namespace {
QByteArray linkTarget(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}
} // namespace

void TestPlantedLinks::init()
{
    m_tree.make();
}

void TestPlantedLinks::nothingMadeThroughALink_data()
{
    // planted: a path of drive C, made a link to pointsTo (in the test's
    // folder, which exists); made: what root would make through it.
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("pointsTo");
    QTest::addColumn<QString>("made");
    const QString station = win::commandFile;
    const QString server = win::tariffFile;
    QTest::newRow("station: dangling link for the command file")
        << "station" << station << "elsewhere/made-by-root"
        << "elsewhere/made-by-root";
    QTest::newRow("station: link for the command folder")
        << "station" << win::commandFolder << "elsewhere"
        << "elsewhere/command.inf";
    QTest::newRow("server: dangling link for the tariff file")
        << "server" << server << "elsewhere/made-by-root"
        << "elsewhere/made-by-root";
    QTest::newRow("server: dangling link for the station registry")
        << "server" << win::serverFolder + QStringLiteral("\\") + win::registryRelative
        << "elsewhere/made-by-root"
        << "elsewhere/made-by-root";
}

void TestPlantedLinks::nothingMadeThroughALink()
{
    if (::geteuid() != 0)
        QSKIP("gives files to other users: needs root (as CI runs)");
    QFETCH(QString, share);
    QFETCH(QString, planted);
    QFETCH(QString, pointsTo);
    QFETCH(QString, made);
    QCOMPARE(apply(share), QString());
    QVERIFY(QDir().mkpath(m_tree.filePath(QStringLiteral("elsewhere"))));
    // Taken away and put back as a link, as the account that may write there could.
    const QString link = DrivePaths(m_tree.drive()).toLocal(planted);
    QVERIFY(QFileInfo(link).isDir() ? QDir(link).removeRecursively() : QFile::remove(link));
    const QByteArray target = QFile::encodeName(m_tree.filePath(pointsTo));
    QCOMPARE(::symlink(target.constData(), QFile::encodeName(link).constData()), 0);

    const QString got = apply(share);
    QVERIFY2(!QFileInfo::exists(m_tree.filePath(made)), qPrintable(made));
    QVERIFY2(got.contains(QStringLiteral("\"%1\" is a symbolic link").arg(link)), qPrintable(got));
    QCOMPARE(linkTarget(link), target);
    QVERIFY(QDir(m_tree.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

void TestPlantedLinks::driveCItselfALink_data()
{
    QTest::addColumn<QString>("share");
    QTest::addColumn<uint>("aboveOwner");
    QTest::addColumn<bool>("followed");
    // The station's drive C lives in the service account's own folder, which
    // that account may write: it could swap C for a link to /tmp or /root.
    QTest::newRow("station: in a folder another account owns") << "station" << 65534u << false;
    QTest::newRow("server: in a folder another account owns") << "server" << 65534u << false;
    // A link the administrator made, in a folder only root writes: followed.
    QTest::newRow("station: in root's own folder") << "station" << 0u << true;
}

void TestPlantedLinks::driveCItselfALink()
{
    if (::geteuid() != 0)
        QSKIP("gives folders to other users: needs root (as CI runs)");
    QFETCH(QString, share);
    QFETCH(uint, aboveOwner);
    QFETCH(bool, followed);
    // A folder of the system's, as open as /tmp.
    const QString system = m_tree.filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(system));
    QVERIFY(::chmod(QFile::encodeName(system).constData(), 01777) == 0);
    QCOMPARE(::symlink(QFile::encodeName(system).constData(),
                       QFile::encodeName(m_tree.drive()).constData()),
             0);
    const QByteArray above = QFile::encodeName(m_tree.path());
    QVERIFY(::chown(above.constData(), aboveOwner, aboveOwner) == 0);
    QVERIFY(::chmod(above.constData(), 0755) == 0);

    const QString got = apply(share);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(system).constData(), &st) == 0);
    if (followed) {
        QCOMPARE(got, QString());
        QVERIFY(!QDir(system).isEmpty());
    } else {
        QVERIFY2(got.contains(QStringLiteral("\"%1\" is a symbolic link").arg(m_tree.drive())),
                 qPrintable(got));
        QCOMPARE(st.st_mode & 07777, mode_t(01777));
        QVERIFY(QDir(system).isEmpty());
    }
    QVERIFY(::chown(above.constData(), 0, 0) == 0);
}

QTEST_GUILESS_MAIN(TestPlantedLinks)
#include "TestPlantedLinks.moc"
