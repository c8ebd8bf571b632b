#include "PickerFixture.h"

#include <QProcess>
#include <QTest>
#include <memory>
#include <vector>

using quendrix::test::PickerCafe;

class TestConcurrentRegister : public QObject {
    Q_OBJECT
private slots:
    void twentyStationsAtOnceAllLand();
};

void TestConcurrentRegister::twentyStationsAtOnceAllLand()
{
    PickerCafe cafe;
    QVERIFY(cafe.addServer(QStringLiteral("PC0"), "PC1\r\nPC2\r\n"));
    QStringList stations;
    for (int i = 1; i <= 20; ++i)
        stations << QStringLiteral("ST%1").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString& s : stations)
        QVERIFY(cafe.addStation(s));

    std::vector<std::unique_ptr<QProcess>> procs;
    for (const QString& s : stations) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(PICKER_REGISTER_STATION),
                 {cafe.netRoot(), QStringLiteral("\\\\PC0"), s});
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
    QVERIFY(!QFile::exists(cafe.lockFile()));
    for (const QString& s : stations)
        QCOMPARE(PickerCafe::readFile(cafe.choiceFile(s)), QByteArray("\\\\PC0\r\n"));
}

QTEST_GUILESS_MAIN(TestConcurrentRegister)
#include "TestConcurrentRegister.moc"
