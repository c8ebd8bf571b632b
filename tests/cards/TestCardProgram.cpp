// The Card program itself, on a display of its own: its close button ends it.
#include "CardTestSupport.h"
#include "Messages.h"
#include "TForm2.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
// Stops and waits for a process this test started.
void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(30000);
}

// Runs an X tool on the display and returns its output; empty on failure.
QByteArray xtool(const QString& display, const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed();
}
} // namespace

class TestCardProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closeButtonEndsTheProgram();
};

void TestCardProgram::initTestCase()
{
    for (const QString& tool : {u"Xvfb"_s, u"xdotool"_s})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                 qPrintable(tool + u" is needed: tools/install-deps.sh installs it"_s));
    // The Card program's font, which places its controls.
    QApplication::setFont(QFont(u"Noto Sans Arabic"_s, 9));
}

void TestCardProgram::closeButtonEndsTheProgram()
{
    CardTree tree;
    // Where the close button stands in the window: the same window, built here.
    QPoint button;
    {
        RecordedMessages messages;
        ManualClock clock;
        SystemRandom random;
        TForm2 form(tree.drive, messages, clock, random);
        form.show();
        auto* close = form.findChild<QPushButton*>(u"BitBtn4"_s);
        QVERIFY(close);
        button = close->mapTo(&form, close->rect().center());
    }

    QProcess xvfb;
    // -displayfd: the server picks a free display and writes its number when ready.
    xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s,
                           u"-nolisten"_s, u"tcp"_s});
    QVERIFY(xvfb.waitForStarted(30000));
    while (!xvfb.canReadLine())
        QVERIFY2(xvfb.waitForReadyRead(60000), "Xvfb never said its display");
    const QString display = u":"_s + QString::fromLatin1(xvfb.readLine().trimmed());

    QProcess card;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"QUENDRIX_DRIVE_C"_s, tree.dir.path());
    card.setProcessEnvironment(env);
    card.setProcessChannelMode(QProcess::ForwardedChannels);
    card.start(QStringLiteral(CARD_PROGRAM), {});
    QVERIFY(card.waitForStarted(30000));

    // --sync waits until the program's window is on the screen.
    const QByteArray window = xtool(display, u"xdotool"_s,
                                    {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s,
                                     QString::number(card.processId())})
                                  .split('\n')
                                  .value(0);
    QVERIFY2(!window.isEmpty(), "the Card window never showed");
    QCOMPARE(card.state(), QProcess::Running);
    const QByteArray clicked =
        xtool(display, u"xdotool"_s,
              {u"mousemove"_s, u"--sync"_s, u"--window"_s, QString::fromLatin1(window),
               QString::number(button.x()), QString::number(button.y()), u"click"_s, u"1"_s});
    Q_UNUSED(clicked);

    const bool ended = card.waitForFinished(30000);
    stop(card);
    stop(xvfb);
    QVERIFY2(ended, "the Card program was still running after its close button");
    QCOMPARE(card.exitStatus(), QProcess::NormalExit);
    QCOMPARE(card.exitCode(), 0);
}

QTEST_MAIN(TestCardProgram)
#include "TestCardProgram.moc"
