// The real board, shown with stations reached over SMB (run through harness.sh).
#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Settings.h"
#include "Share.h"
#include "SmbStations.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TForm6.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

using namespace quendrix;
using quendrix::test::SmbStations;

namespace {
constexpr int timeoutMs = 2000;

class NoLauncher : public ProgramLauncher {
public:
    bool start(const QString&, const QStringList&, const QString&) override { return false; }
};
} // namespace

class TestSmbBoard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lightsOfRealStations();

private:
    SmbStations m_st;
};

void TestSmbBoard::initTestCase() {
    if (!m_st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
}

void TestSmbBoard::lightsOfRealStations() {
    // Slot order: reachable, missing marker, refused, never answers, reachable,
    // a name that resolves nowhere, reachable with an empty marker.
    const QStringList names{QStringLiteral("PC1"), QStringLiteral("PC2"), m_st.refused.first(),
                            m_st.dead.first(),     QStringLiteral("PC3"), QStringLiteral("NOWHERE"),
                            QStringLiteral("PC4")};
    QVERIFY(m_st.writeLocal(m_st.local(m_st.server, win::serverRegistryTail),
                            names.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"));
    QVERIFY(QFile::remove(m_st.markerLocal(QStringLiteral("PC2"))));
    QVERIFY(m_st.writeLocal(m_st.markerLocal(QStringLiteral("PC4")), ""));

    Settings settings;
    settings.driveC = m_st.root + u'/' + m_st.server + QStringLiteral("/C");
    settings.stationTimeoutMs = timeoutMs;
    RecordedMessages messages;
    NoLauncher launcher;
    ServerApp app(settings, makeShare(settings), messages, launcher,
                  DrivePaths(settings.driveC).toLocal(win::serverFolder));
    QList<int> order;
    connect(&app.board(), &StationBoard::probed, this, [&](int slot, bool) { order << slot; });
    app.start();
    QElapsedTimer shown;
    shown.start();
    app.form6().findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();

    TForm1& board = app.form1();
    QVERIFY(board.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(app.board().probesPending(), 0, 3 * timeoutMs);
    const QList<Light> expected{Light::Green, Light::Red, Light::Red,  Light::Red,
                                Light::Green, Light::Red, Light::Green};
    QStringList seen, wanted;
    for (int i = 0; i < names.size(); ++i) {
        auto state = [&](Light l, bool enabled) {
            return QStringLiteral("%1 %2 %3")
                .arg(names.at(i),
                     l == Light::Green ? QStringLiteral("green")
                     : l == Light::Red ? QStringLiteral("red")
                                       : QStringLiteral("none"),
                     enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        };
        seen << state(board.light(i), board.slot(i).open->isEnabled()) + u' ' +
                    board.stationName(i);
        wanted << state(expected.at(i), expected.at(i) == Light::Green) + u' ' + names.at(i);
    }
    QCOMPARE(seen, wanted);
    // The silent station answered last: everything else was shown first.
    QCOMPARE(order.size(), names.size());
    QCOMPARE(order.last(), 3);
    QCOMPARE(messages.errors(), QStringList());

    // PC2's marker comes back, PC1's goes: each slot refresh shows it.
    QVERIFY(m_st.writeLocal(m_st.markerLocal(QStringLiteral("PC2")), "1\r\n"));
    QVERIFY(QFile::remove(m_st.markerLocal(QStringLiteral("PC1"))));
    board.slot(0).refresh->click();
    board.slot(1).refresh->click();
    QTRY_COMPARE(app.board().probesPending(), 0);
    QCOMPARE(board.light(0), Light::Red);
    QCOMPARE(board.light(1), Light::Green);
    QVERIFY(board.slot(1).open->isEnabled());
    QVERIFY(!board.slot(0).open->isEnabled());
    QVERIFY(m_st.writeLocal(m_st.markerLocal(QStringLiteral("PC1")), ""));
}

QTEST_MAIN(TestSmbBoard)
#include "TestSmbBoard.moc"
