#include "PickerFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <memory>
#include <vector>

using quendrix::test::PickerCafe;

class TestConcurrentRegister : public QObject {
    Q_OBJECT
private slots:
    void twentyStationsAtOnceAllLand_data();
    void twentyStationsAtOnceAllLand();
};

void TestConcurrentRegister::twentyStationsAtOnceAllLand_data()
{
    // lock: what a station that stopped half-way left behind, if anything.
    QTest::addColumn<QByteArray>("lock");
    QTest::addRow("free registry") << QByteArray();
    // Every station sees it stand still and takes it for a dead one's at
    // about the same moment: of those takeovers exactly one may remove it.
    QTest::addRow("a dead holder's lock") << QByteArray("PC9 4242 dead\r\n");
}

void TestConcurrentRegister::twentyStationsAtOnceAllLand()
{
    QFETCH(QByteArray, lock);
    PickerCafe cafe;
    QVERIFY(cafe.addServer(QStringLiteral("PC0"), "PC1\r\nPC2\r\n"));
    if (!lock.isEmpty())
        QVERIFY(PickerCafe::writeFile(cafe.lockFile(), lock));
    QStringList stations;
    for (int i = 1; i <= 20; ++i)
        stations << QStringLiteral("ST%1").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString& s : stations)
        QVERIFY(cafe.addStation(s));

    std::vector<std::unique_ptr<QProcess>> procs;
    for (const QString& s : stations) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{cafe.netRoot(), QStringLiteral("\\\\PC0"), s};
        if (!lock.isEmpty())
            args << QStringLiteral("1000");
        p->start(QStringLiteral(PICKER_REGISTER_STATION), args);
        procs.push_back(std::move(p));
    }
    // Every process is up and waiting before any of them starts: then they
    // all go at once.
    for (auto& p : procs) {
        QVERIFY(p->waitForStarted(30000));
        while (!p->canReadLine())
            QVERIFY2(p->waitForReadyRead(30000), "a station never got ready");
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
    }
    // Written out to every process before waiting on any: QProcess would
    // otherwise hold the line back until its own wait, one after another.
    for (auto& p : procs) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten(30000));
    }
    for (std::size_t i = 0; i < procs.size(); ++i) {
        QVERIFY(procs[i]->waitForFinished(120000));
        QVERIFY2(procs[i]->exitCode() == 0, procs[i]->readAll().constData());
    }

    const QByteArray registry = PickerCafe::readFile(cafe.registryFile());
    QVERIFY(registry.endsWith("\r\n"));
    QStringList lines = QString::fromLatin1(registry).split(QStringLiteral("\r\n"));
    lines.removeLast();
    QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("PC1"), QStringLiteral("PC2")}));
    QStringList appended = lines.mid(2);
    appended.sort();
    QCOMPARE(appended, stations);
    // No lock is left, and nothing a takeover set aside either.
    const QFileInfo registryFile(cafe.registryFile());
    QCOMPARE(
        registryFile.dir().entryList({registryFile.fileName() + QStringLiteral(".*")}, QDir::Files),
        QStringList());
    for (const QString& s : stations)
        QCOMPARE(PickerCafe::readFile(cafe.choiceFile(s)), QByteArray("\\\\PC0\r\n"));
}

QTEST_GUILESS_MAIN(TestConcurrentRegister)
#include "TestConcurrentRegister.moc"
