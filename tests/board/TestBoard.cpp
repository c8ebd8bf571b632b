/*
 * Drives the server through its windows against station folders on the local disk and checks what
 * the board shows. A test typically builds a BoardFixture, makes an app on it, picks a way of
 * working by clicking a button of form6, and waits with the QTRY macros because stations answer
 * later. The helpers read a slot's controls by object name into one short text, so a whole board
 * compares as a list of defaultSlotCount strings. Shares that record, refuse or block take the
 * place of the plain local one where a test has to see or steer the traffic.
 */
#include "BoardFixture.h"
#include "CardDesk.h"
#include "CardRedemption.h"
#include "CardRequest.h"
#include "CommandLine.h"
#include "LocalFiles.h"
#include "Paths.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "StationBoard.h"
#include "StationPool.h"
#include "TForm1.h"
#include "TForm6.h"
#include "TFormControl.h"
#include "TimeBlocks.h"
#include "UsageKind.h"
#include "support/Answered.h"
#include "support/BlockingShare.h"
#include "support/BoardLights.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace quendrix;
using test::BoardFixture;

namespace {
// Searches the whole subtree for a control of this type and object name. A missing one ends the
// run, so callers use the pointer without a check.
template <typename T> T* child(QWidget& parent, const QString& name)
{
    auto* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Joins a stem and a number, so n("LabelM", 3) is LabelM3. The registry rows use it for station
// names as well.
QString n(const char* stem, int i)
{
    return QLatin1String(stem) + QString::number(i);
}

// "hidden", or the name shown, the light and the command buttons of slot i,
// read from the controls by their names.
QString slotState(TForm1& board, int i)
{
    // isVisibleTo leaves out whether the board itself is on screen, so a slot reads the same while
    // the window is hidden.
    if (!child<QWidget>(board, n("PanelC", i))->isVisibleTo(&board))
        return QStringLiteral("hidden");
    // isHidden reads the light's own flag, not that of its parents. With both lights hidden the
    // slot reads "none", which is how it looks while its probe is still unanswered.
    const bool green = !child<QWidget>(board, n("ShapeGreen", i))->isHidden();
    const bool red = !child<QWidget>(board, n("ShapeRed", i))->isHidden();
    const QString light = green && red ? QStringLiteral("both")
                          : green      ? QStringLiteral("green")
                          : red        ? QStringLiteral("red")
                                       : QStringLiteral("none");
    // Five enabled buttons read as enabled and none as disabled; one to four read as mixed, so a
    // slot switched only halfway matches neither.
    int enabled = 0;
    for (const char* stem :
         {"BitBtnStop", "BitBtnExit", "BitBtnOpen", "BitBtnClose", "BitBtnTimeStop"})
        enabled += child<QPushButton>(board, n(stem, i))->isEnabled();
    const QString buttons = enabled == 5   ? QStringLiteral("enabled")
                            : enabled == 0 ? QStringLiteral("disabled")
                                           : QStringLiteral("mixed");
    // These are never disabled.
    const QString refresh = i == 0 ? QStringLiteral("BitBtn3") : n("BitBtn", i + 4);
    // The refresh buttons skip a number after slot 0: slot 0 has BitBtn3, slot 1 BitBtn5 and slot
    // 3 BitBtn7.
    const bool others = child<QWidget>(board, n("ComboBox", i))->isEnabled() &&
                        child<QWidget>(board, n("RadioButtonG", i))->isEnabled() &&
                        child<QWidget>(board, n("RadioButtonI", i))->isEnabled() &&
                        child<QWidget>(board, refresh)->isEnabled();
    // The mark "(!)" is in no expected text, so a slot with one of these controls disabled fails
    // whichever comparison it is in.
    return child<QLabel>(board, n("LabelName", i))->text() + QLatin1Char(' ') + light +
           QLatin1Char(' ') + buttons + (others ? QString() : QStringLiteral(" (!)"));
}

QStringList boardState(TForm1& board)
{
    QStringList out;
    for (int i = 0; i < defaultSlotCount; ++i)
        out << slotState(board, i);
    return out;
}

// A tree's shares, except that the stations named refuse the account in use.
class RefusingShare : public LocalShare {
public:
    RefusingShare(const QString& netRoot, QStringList refusing)
        : LocalShare(netRoot)
        , m_refusing(std::move(refusing))
    {
    }
    // Cuts the station out of a network path: for \\PC2\C\x, mid(2) drops the two leading
    // backslashes and the first section is PC2. Only reads are refused; the other operations
    // remain those of LocalShare.
    IoResult read(const QString& path) override
    {
        const QString station = path.mid(2).section(QLatin1Char('\\'), 0, 0);
        if (!m_refusing.contains(station))
            return LocalShare::read(path);
        IoResult refused =
            IoResult::failure(QStringLiteral("%1 refused the account \"counter\"").arg(station));
        // This flag, not the error text, is what sets a refusal apart from a station that is
        // absent; probeKeepsWhyAStationIsRed reads it back from the probed signal.
        refused.denied = true;
        return refused;
    }

private:
    QStringList m_refusing;
};

// Fills the list up with "hidden" to the number of slots, so states({}) is a board without
// stations. A list that is already full comes back unchanged.
QStringList states(std::initializer_list<QString> first)
{
    QStringList out(first);
    while (out.size() < defaultSlotCount)
        out << QStringLiteral("hidden");
    return out;
}

QString markerOf(const QString& name)
{
    return stationPath(name, win::markerFileTail);
}

// Presses BitBtn3 of the mode chooser as the operator would; chooseCard presses BitBtn5 there. The
// board has buttons of the same names that refresh slots 0 and 1, so the window handed to child
// decides which one is meant.
void chooseTimed(ServerApp& app)
{
    app.start();
    QTest::mouseClick(child<QPushButton>(app.form6(), QStringLiteral("BitBtn3")), Qt::LeftButton);
}

void chooseCard(ServerApp& app)
{
    app.start();
    QTest::mouseClick(child<QPushButton>(app.form6(), QStringLiteral("BitBtn5")), Qt::LeftButton);
}
} // namespace

// Qt Test runs the private slots in the order they are declared. One whose name ends in _data only
// fills the table for the test of the same stem, which then runs once for each row.
class TestBoard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registryToSlots_data();
    void registryToSlots();
    void probesOnRealFolders();
    void probeKeepsWhyAStationIsRed();
    void silentStationHoldsUpNoOther();
    void pathUnsafeNameIsNeverUsedInAPath();
    void cardWorkingHidesExactly121Controls();
    void cardBlockShowsItsTimeOnly();
    void staleCardMarkerClearedInTimedWorking_data();
    void staleCardMarkerClearedInTimedWorking();
    void escPressesTheFirstReachableTimeStop();
    void refreshAllStartsANewCopyAndEnds();
    void closingTheWindows();
    void showHandlerFailures_data();
    void showHandlerFailures();
};

void TestBoard::initTestCase()
{
    ServerApp::configureApplication(*qApp);
}

void TestBoard::registryToSlots_data()
{
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QStringList>("expected");
    const QString pc1 = QStringLiteral("PC1 green enabled");
    const QString pc2 = QStringLiteral("PC2 green enabled");
    const QString hidden = QStringLiteral("hidden");

    QTest::newRow("lines 0, 1 and 3 with line 2 empty")
        << QByteArray("PC1\r\nPC2\r\n\r\nPC4\r\n")
        << states({pc1, pc2, hidden, QStringLiteral("PC4 red disabled")});
    // Two names more than the board has slots: N3 to N14 go into the registry, but only N3 to N12
    // into the expectation. The last two lines must be dropped without an error.
    QByteArray fourteen("PC1\r\nPC2\r\n");
    QStringList firstTwelve{pc1, pc2};
    for (int i = 3; i <= 14; ++i) {
        fourteen += "N" + QByteArray::number(i) + "\r\n";
        if (i <= 12)
            firstTwelve << n("N", i) + QStringLiteral(" red disabled");
    }
    QTest::newRow("fourteen names") << fourteen << firstTwelve;
    QTest::newRow("empty file") << QByteArray() << states({});
    QTest::newRow("only line breaks") << QByteArray("\r\n\r\n\n\r") << states({});
    QTest::newRow("LF only") << QByteArray("PC1\nPC2\n") << states({pc1, pc2});
    QTest::newRow("lone CR, no final break")
        << QByteArray("\rPC2\rPC1") << states({hidden, pc2, pc1});
    const QByteArray longName(70000, 'A');
    QTest::newRow("very long line")
        << longName + "\r\nPC2"
        << states({QString::fromLatin1(longName) + QStringLiteral(" red disabled"), pc2});
    // The NUL is added by itself, since a QByteArray made from a literal stops at the first one.
    // The expected text is given its length for the same reason: 5 characters of name and 13 of "
    // red disabled" make 18.
    const QByteArray control = QByteArray("\x01PC") + '\0' + QByteArray("X");
    const QByteArray high("\x81\xfe\xff\xa0");
    // Windows-1256: 0x81 is Arabic peh, 0xFE the right-to-left mark, 0xFF
    // Arabic yeh barree, 0xA0 the no-break space.
    QTest::newRow("bytes that are not text")
        << control + "\r\n" + high + "\r\nPC2"
        << states({QString::fromUtf16(u"\u0001PC\u0000X red disabled", 18),
                   QStringLiteral("\u067e\u200f\u06d2\u00a0 red disabled"), pc2});
}

void TestBoard::registryToSlots()
{
    QFETCH(QByteArray, registry);
    QFETCH(QStringList, expected);
    BoardFixture f;
    f.makeStation(QStringLiteral("PC1"));
    f.makeStation(QStringLiteral("PC2"));
    f.writeRegistry(registry);
    // Wraps the local folders so that the paths asked for can be listed afterwards, while the
    // answers stay those of the real files.
    auto share = std::make_shared<test::RecordingShare>(std::make_shared<LocalShare>(f.netRoot));
    auto app = f.makeApp(share);
    chooseTimed(*app);

    QVERIFY(app->form1().isVisible());
    // Probes answer after the board is shown. Comparing before no slot is unlit could catch one
    // that still reads "none".
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    QCOMPARE(boardState(app->form1()), expected);
    QCOMPARE(f.messages.errors(), QStringList());
    QCOMPARE(f.messages.said(), QStringList());
    // Only the markers of listed, path-safe names were asked for, once each,
    // and their card-working markers (none here: nothing to clear).
    QTRY_VERIFY(test::answered(app->pool(), app->form1()));
    // Two paths are expected for each shown slot whose name is path-safe, and none for the rest.
    // Both lists are sorted because the order in which stations are asked is not part of the
    // check; a path asked twice would still show as an extra entry.
    QStringList allowed;
    for (int i = 0; i < defaultSlotCount; ++i) {
        const QString name = app->form1().stationName(i);
        if (expected.at(i) != QStringLiteral("hidden") && isPathSafeName(name))
            allowed << markerOf(name) << stationPath(name, win::cardWorkingTail);
    }
    QStringList asked = share->paths();
    asked.sort();
    allowed.sort();
    QCOMPARE(asked, allowed);
}

void TestBoard::probesOnRealFolders()
{
    BoardFixture f({QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3"),
                    QStringLiteral("PC4")});
    f.makeStation(QStringLiteral("PC1"));
    f.makeStation(QStringLiteral("PC2"), std::nullopt); // client folder but no marker
    // An empty marker is a file all the same: PC3 is expected green, so its presence counts and
    // not its content.
    f.makeStation(QStringLiteral("PC3"), QByteArray(""));
    // PC4: no client folder at all.
    auto app = f.makeApp();
    chooseTimed(*app);
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    QCOMPARE(boardState(app->form1()),
             states({QStringLiteral("PC1 green enabled"), QStringLiteral("PC2 red disabled"),
                     QStringLiteral("PC3 green enabled"), QStringLiteral("PC4 red disabled")}));

    // PC2 and PC4 come back, PC1 goes away; the registry changes too, which
    // only a restart would show.
    f.makeStation(QStringLiteral("PC2"));
    f.makeStation(QStringLiteral("PC4"));
    f.removeMarker(QStringLiteral("PC1"));
    f.writeRegistry("X1\r\nX2\r\nX3\r\nX4\r\n");
    // These refresh slots 0, 1 and 3, the ones whose folders changed. Slot 2 is left alone and
    // must keep its green light.
    for (const char* refresh : {"BitBtn3", "BitBtn5", "BitBtn7"})
        QTest::mouseClick(child<QPushButton>(app->form1(), QLatin1String(refresh)), Qt::LeftButton);
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    QCOMPARE(boardState(app->form1()),
             states({QStringLiteral("PC1 red disabled"), QStringLiteral("PC2 green enabled"),
                     QStringLiteral("PC3 green enabled"), QStringLiteral("PC4 green enabled")}));
    QCOMPARE(f.messages.errors(), QStringList());
}

// Both show red; what the probe answers (and the log) tells a station that
// refused the account from one that is not there.
void TestBoard::probeKeepsWhyAStationIsRed()
{
    BoardFixture f({QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")});
    f.makeStation(QStringLiteral("PC1"));
    f.makeStation(QStringLiteral("PC2"));
    // PC3: no client folder at all.
    auto app =
        f.makeApp(std::make_shared<RefusingShare>(f.netRoot, QStringList{QStringLiteral("PC2")}));
    // An expected message has to be announced before it is logged, hence before the app runs. Qt
    // Test also fails the test when an announced message never comes, so both log lines are
    // checked here.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^QuendrixServer: station PC2 refused the account: "
                                           "PC2 refused the account \"counter\"$")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^QuendrixServer: station PC3 unreachable: .+")));
    // Connected before the mode is chosen, as a spy misses signals sent before it exists.
    QSignalSpy probed(&app->board(), &StationBoard::probed);
    chooseTimed(*app);
    QTRY_COMPARE(probed.size(), 3);

    // The three answers may come in any order, so they are keyed by the slot number each signal
    // carries as its first argument.
    QMap<int, IoResult> outcome;
    for (const QList<QVariant>& args : probed)
        outcome.insert(args.at(0).toInt(), args.at(1).value<IoResult>());
    QVERIFY(outcome.value(0).ok());
    QVERIFY(!outcome.value(1).ok());
    QVERIFY(outcome.value(1).denied);
    QCOMPARE(outcome.value(1).error, QStringLiteral("PC2 refused the account \"counter\""));
    QVERIFY(!outcome.value(2).ok());
    QVERIFY(!outcome.value(2).denied);
    QVERIFY(!outcome.value(2).error.isEmpty());
    QCOMPARE(boardState(app->form1()),
             states({QStringLiteral("PC1 green enabled"), QStringLiteral("PC2 red disabled"),
                     QStringLiteral("PC3 red disabled")}));
}

void TestBoard::silentStationHoldsUpNoOther()
{
    BoardFixture f({QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")});
    for (const char* pc : {"PC1", "PC2", "PC3"})
        f.makeStation(QLatin1String(pc));
    auto blocking = std::make_shared<test::BlockingShare>(std::make_shared<LocalShare>(f.netRoot));
    blocking->block(QStringLiteral("PC2"));
    {
        // The 60 seconds are far longer than the 5 that QTRY_COMPARE waits by default, so PC2 is
        // seen unanswered and cannot turn red by time-out during this part. The inner scope
        // destroys this app before the second one is built on the same share.
        auto app = f.makeApp(blocking, 60000);
        chooseTimed(*app);
        // The board is up at once and the others answer while PC2 says nothing.
        QVERIFY(app->form1().isVisible());
        QTRY_COMPARE(boardState(app->form1()), states({QStringLiteral("PC1 green enabled"),
                                                       QStringLiteral("PC2 none enabled"),
                                                       QStringLiteral("PC3 green enabled")}));
        // One held call and no more: the probes of PC1 and PC3 have gone through, and nothing else
        // has been sent to PC2 behind the one that hangs.
        QCOMPARE(blocking->callsWaiting(), 1);
        // The operator can still refresh another slot meanwhile.
        f.removeMarker(QStringLiteral("PC3"));
        app->form1().slot(2).refresh->click();
        QTRY_COMPARE(slotState(app->form1(), 2), QStringLiteral("PC3 red disabled"));
        blocking->release();
        QTRY_COMPARE(slotState(app->form1(), 1), QStringLiteral("PC2 green enabled"));
    }
    // With a short time-out the silent station turns red.
    blocking->block(QStringLiteral("PC2"));
    // At 200 ms the time-out falls well within the default wait of QTRY_COMPARE, so the red light
    // comes from the time-out while the call is still held.
    auto app = f.makeApp(blocking, 200);
    chooseTimed(*app);
    QTRY_COMPARE(slotState(app->form1(), 1), QStringLiteral("PC2 red disabled"));
    QCOMPARE(slotState(app->form1(), 0), QStringLiteral("PC1 green enabled"));
    // Lets the held call go while the app still exists, so none is left blocked when the app is
    // destroyed at the end of the test.
    blocking->release();
}

void TestBoard::pathUnsafeNameIsNeverUsedInAPath()
{
    // Names that climb out of a folder, lead to another station, name a drive or hold a wildcard
    // or a separator. Only the last can be used in a path; the others must still appear on the
    // board under their own text, in red.
    const QStringList names{QStringLiteral(".."),         QStringLiteral("..\\PC1"),
                            QStringLiteral("PC1/../PC2"), QStringLiteral("C:"),
                            QStringLiteral("PC*"),        QStringLiteral("PC1\\C\\x"),
                            QStringLiteral("PC1")};
    BoardFixture f(names);
    f.makeStation(QStringLiteral("PC1"));
    auto share = std::make_shared<test::RecordingShare>(std::make_shared<LocalShare>(f.netRoot));
    auto app = f.makeApp(share);
    chooseTimed(*app);
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    QStringList expected;
    for (const QString& name : names)
        expected << name + (name == QStringLiteral("PC1") ? QStringLiteral(" green enabled")
                                                          : QStringLiteral(" red disabled"));
    // mid(7) of the twelve hidden entries leaves the five slots after the seven names.
    QCOMPARE(boardState(app->form1()), expected + states({}).mid(names.size()));
    // A slot refresh keeps it so.
    app->form1().slot(0).refresh->click();
    // Slot 6 is PC1, so this refresh does reach the share, while the one of slot 0 must not. That
    // is why the list below holds PC1's marker twice but its card-working marker once.
    app->form1().slot(6).refresh->click();
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    QCOMPARE(slotState(app->form1(), 0), QStringLiteral(".. red disabled"));
    QTRY_VERIFY(test::answered(app->pool(), app->form1()));
    // Only PC1's files: its marker (probe and refresh) and its card-working marker.
    QStringList asked = share->paths();
    asked.sort();
    QStringList allowed = QStringList(2, markerOf(QStringLiteral("PC1")))
                          << stationPath(QStringLiteral("PC1"), win::cardWorkingTail);
    allowed.sort();
    QCOMPARE(asked, allowed);
}

void TestBoard::cardWorkingHidesExactly121Controls()
{
    // The same tree in both ways of working; the controls hidden in card
    // working and not in timed working are exactly the time-block controls.
    BoardFixture f({QStringLiteral("PC1"), QStringLiteral("PC2")});
    f.makeStation(QStringLiteral("PC1"));
    auto timed = f.makeApp();
    auto card = f.makeApp();
    chooseTimed(*timed);
    chooseCard(*card);
    QTRY_COMPARE(test::unlitSlots(timed->form1()), 0);
    QTRY_COMPARE(test::unlitSlots(card->form1()), 0);
    // The lists pair up by index only because both boards create their controls in the same order.
    // The size and name comparisons guard that, so a mismatch fails there instead of comparing
    // unrelated controls.
    const QList<QWidget*> a = timed->form1().findChildren<QWidget*>();
    const QList<QWidget*> b = card->form1().findChildren<QWidget*>();
    QCOMPARE(a.size(), b.size());
    QStringList hiddenOnlyInCard;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i]->objectName(), b[i]->objectName());
        // Card working may hide more than timed working but never show more: a control hidden in
        // timed working must be hidden here too.
        QVERIFY2(!a[i]->isHidden() || b[i]->isHidden(), qPrintable(a[i]->objectName()));
        if (!a[i]->isHidden() && b[i]->isHidden())
            hiddenOnlyInCard << b[i]->objectName();
    }
    QStringList expected{QStringLiteral("Label8")};
    // The label numbers follow no formula, so they are listed by slot: slot 0 has Label2, Label4
    // and Label3. A label renumbered on the form has to be changed here as well.
    const int fixedLabels[defaultSlotCount][3] = {
        {2, 4, 3},    {9, 12, 14},  {15, 17, 19}, {7, 13, 18},  {21, 23, 25}, {27, 29, 31},
        {33, 35, 37}, {39, 41, 43}, {45, 47, 49}, {51, 53, 55}, {57, 59, 61}, {63, 65, 67}};
    // Each slot adds ten controls, so twelve slots and Label8 make 12 * 10 + 1 = 121.
    for (int i = 0; i < defaultSlotCount; ++i) {
        expected << n("BitBtnOpen", i) << n("BitBtnTimeStop", i) << n("RadioButtonG", i)
                 << n("RadioButtonI", i) << n("ComboBox", i) << n("Label", fixedLabels[i][0])
                 << n("LabelS", i) << n("Label", fixedLabels[i][1]) << n("LabelM", i)
                 << n("Label", fixedLabels[i][2]);
    }
    QCOMPARE(hiddenOnlyInCard.size(), 121);
    hiddenOnlyInCard.sort();
    expected.sort();
    QCOMPARE(hiddenOnlyInCard, expected);
    // The lights and the station commands stay.
    QCOMPARE(slotState(card->form1(), 0), QStringLiteral("PC1 green enabled"));
    QCOMPARE(slotState(card->form1(), 1), QStringLiteral("PC2 red disabled"));
    QVERIFY(child<QWidget>(card->form1(), QStringLiteral("BitBtnStop0"))->isVisible());

    // The card program button works in both ways of working and reports nothing.
    for (ServerApp* app : {timed.get(), card.get()})
        QTest::mouseClick(child<QPushButton>(app->form1(), QStringLiteral("BitBtn1")),
                          Qt::LeftButton);
    QCOMPARE(f.launcher.calls.size(), size_t(2));
    for (const auto& call : f.launcher.calls) {
        QCOMPARE(call.program, QStringLiteral("Card.exe"));
        QCOMPARE(call.args, QStringList());
        QCOMPARE(call.workingDir, QString());
    }
    // RecordingLauncher answers false to every start, so the silence checked here holds for a
    // program that did not start.
    QCOMPARE(f.messages.errors(), QStringList());
    QCOMPARE(f.messages.said(), QStringList());
}

void TestBoard::escPressesTheFirstReachableTimeStop()
{
    // The empty first name leaves slot 0 without a station. PC1 gets no folder and turns red, so
    // its time stop is disabled and slot 2 is the first that can be pressed.
    BoardFixture f(
        {QString(), QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")});
    f.makeStation(QStringLiteral("PC2"));
    f.makeStation(QStringLiteral("PC3"));
    auto timed = f.makeApp();
    auto card = f.makeApp();
    chooseTimed(*timed);
    chooseCard(*card);
    QTRY_COMPARE(test::unlitSlots(timed->form1()), 0);
    QTRY_COMPARE(test::unlitSlots(card->form1()), 0);

    // Slot 0 empty, slot 1 unreachable: slot 2 it is, also from inside a minutes box.
    QSignalSpy pressed(&timed->form1(), &TForm1::timeStopClicked);
    QTest::keyClick(&timed->form1(), Qt::Key_Escape);
    // The key goes to the editor of slot 3, yet slot 2 is expected: the first reachable station
    // counts, not the slot being typed in.
    QTest::keyClick(child<QComboBox>(timed->form1(), QStringLiteral("ComboBox3"))->lineEdit(),
                    Qt::Key_Escape);
    QCOMPARE(pressed.size(), 2);
    QCOMPARE(pressed.at(0).at(0).toInt(), 2);
    QCOMPARE(pressed.at(1).at(0).toInt(), 2);

    // In card working the buttons are hidden and Esc does nothing.
    QSignalSpy cardPressed(&card->form1(), &TForm1::timeStopClicked);
    QTest::keyClick(&card->form1(), Qt::Key_Escape);
    QCOMPARE(cardPressed.size(), 0);
}

void TestBoard::refreshAllStartsANewCopyAndEnds()
{
    BoardFixture f({QStringLiteral("PC1")});
    // A time-out other than the default of 10000, so the comparison at the end notices if the new
    // copy's arguments leave it out.
    auto app = f.makeApp(nullptr, 1234);
    QSignalSpy quit(app.get(), &ServerApp::quitRequested);
    chooseTimed(*app);
    QTest::mouseClick(child<QPushButton>(app->form1(), QStringLiteral("BitBtn2")), Qt::LeftButton);

    QCOMPARE(quit.size(), 1);
    QVERIFY(!app->form6().isVisible());
    // The launcher recorded the start but answered false, and the request to quit came once all
    // the same.
    QCOMPARE(f.launcher.calls.size(), size_t(1));
    const auto& call = f.launcher.calls.front();
    QCOMPARE(call.program, QCoreApplication::applicationFilePath());
    QCOMPARE(call.workingDir, f.serverFolder);
    // The new copy reads back the same settings.
    CommandLine again(QStringLiteral("QuendrixServer"), QString());
    // parse gets the program path first, as a real argument list has it, and an empty environment,
    // so the settings can come from the arguments alone.
    QCOMPARE(again.parse(QStringList{call.program} + call.args, QProcessEnvironment()),
             CommandLine::Outcome::Run);
    QVERIFY(again.settings() == f.settings(1234));
}

void TestBoard::closingTheWindows()
{
    BoardFixture f;
    // Before a choice the mode chooser's close box ends the program, board unseen.
    auto first = f.makeApp();
    QSignalSpy quitFirst(first.get(), &ServerApp::quitRequested);
    // Only start is called, with no mode button pressed, because chooseTimed would already bring
    // up the board.
    first->start();
    first->form6().close();
    QCOMPARE(quitFirst.size(), 1);
    QVERIFY(!first->form1().isVisible());

    // After a choice, closing the board only hides it.
    auto second = f.makeApp();
    QSignalSpy quitSecond(second.get(), &ServerApp::quitRequested);
    chooseTimed(*second);
    QVERIFY(second->form1().isVisible());
    second->form1().close();
    QVERIFY(!second->form1().isVisible());
    QCOMPARE(quitSecond.size(), 0);
}

void TestBoard::showHandlerFailures_data()
{
    // breakIt names what the test body takes away or moves; the other two columns are what must be
    // seen then. The errors give paths on drive C, although the files are in the temporary folder.
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<QString>("expectedError");
    // Empty: the tariffs were not loaded.
    QTest::addColumn<QString>("gamesTariff");
    const QString noFile = QStringLiteral("The system cannot find the file specified");
    QTest::newRow("tariff file missing")
        << QStringLiteral("tariff")
        << fileOpenError(
               QStringLiteral(
                   "C:\\Program Files\\Vorlandix\\QuendrixServer\\commandServer\\costControl.inf"),
               noFile)
        << QString();
    QTest::newRow("registry file missing")
        << QStringLiteral("registry")
        << fileOpenError(
               QStringLiteral(
                   "C:\\Program "
                   "Files\\Vorlandix\\QuendrixServer\\commandServer\\ComputersConect.inf"),
               noFile)
        << QStringLiteral("0.7");
    // The expected error stays empty in this row because it names a temporary folder; the test
    // body fills it in once that folder is known.
    QTest::newRow("working folder elsewhere")
        << QStringLiteral("elsewhere") << QString() << QStringLiteral("0.7");
}

void TestBoard::showHandlerFailures()
{
    QFETCH(QString, breakIt);
    QFETCH(QString, expectedError);
    QFETCH(QString, gamesTariff);
    BoardFixture f({QStringLiteral("PC1"), QStringLiteral("PC2")});
    f.makeStation(QStringLiteral("PC1"));
    const QString tariffs = f.serverFolder + QStringLiteral("/commandServer/costControl.inf");
    // The first line is the games tariff, so 0.7 must be in force wherever this file could be
    // read. That includes the row with the working folder elsewhere: the new folder holds no
    // tariffs, and only the registry is looked for there.
    QVERIFY(saveLocalFile(tariffs, tariffs, "0.7\r\n0.9\r\n").ok());
    QString workingFolder;
    if (breakIt == QStringLiteral("tariff"))
        QVERIFY(QFile::remove(tariffs));
    if (breakIt == QStringLiteral("registry"))
        QVERIFY(
            QFile::remove(f.serverFolder + QStringLiteral("/commandServer/ComputersConect.inf")));
    if (breakIt == QStringLiteral("elsewhere")) {
        workingFolder = f.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(workingFolder));
        expectedError =
            fileOpenError(workingFolder + QStringLiteral("/commandServer/ComputersConect.inf"),
                          QStringLiteral("The system cannot find the file specified"));
    }
    auto share = std::make_shared<test::RecordingShare>(std::make_shared<LocalShare>(f.netRoot));
    auto app = f.makeApp(share, 10000, workingFolder);
    chooseTimed(*app);

    // The platform's error text, the board shown all the same, and no station.
    QVERIFY(app->form1().isVisible());
    // Exactly one error, so in the row without tariffs the registry adds none of its own. The
    // board stays empty there even though the registry lists two stations.
    QTRY_COMPARE(f.messages.errors(), QStringList{expectedError});
    QCOMPARE(boardState(app->form1()), states({}));
    if (!gamesTariff.isEmpty())
        QCOMPARE(app->formControl().tariffsInForce().games, gamesTariff);
    QCOMPARE(share->paths(), QStringList());
}

void TestBoard::cardBlockShowsItsTimeOnly()
{
    BoardFixture f({QStringLiteral("PC1"), QStringLiteral("PC2")});
    f.makeStation(QStringLiteral("PC1"));
    {
        // The scope destroys the query and then the database object before the app is made and
        // works with the cards itself.
        CardDatabase db;
        QCOMPARE(db.open(DrivePaths(f.driveC), CardDatabase::Which::Cards,
                         CardDatabase::Mode::ReadWrite, 0),
                 QString());
        QSqlQuery q(db.db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Card (Num, Time1, Used, ReminTime, Cost, Kind) "
                                      "VALUES ('1AB123C2G', 30, '%1', 30, 15, '%2')")
                           .arg(unusedCardText, usageKindText(UsageKind::Games))));
    }
    auto app = f.makeApp();
    chooseCard(*app);
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    // Unlike slotState this uses isVisible, which is true only while the board itself is on screen
    // too.
    const auto shown = [&](const char* name, int slot) {
        return child<QWidget>(app->form1(), n(name, slot))->isVisible();
    };
    const QList<const char*> labels{"LabelM", "LabelS"};
    const QList<const char*> controls{"BitBtnOpen", "BitBtnTimeStop", "ComboBox", "RadioButtonG",
                                      "RadioButtonI"};
    QVERIFY(!shown("LabelM", 0));

    // Pending means the card is not settled yet. The block is looked at only after the pool has
    // answered, since the countdown need not be running before that.
    QCOMPARE(app->cardDesk().redeem(QStringLiteral("PC1"), QStringLiteral("1AB123C2G")).kind,
             CardDesk::Answer::Kind::Pending);
    QTRY_VERIFY(test::answered(app->pool(), app->form1()));
    SlotControl& handlers = app->timeBlocks().handlers();
    QVERIFY(handlers.countdown(0).running());
    // Ticks are called by hand instead of waiting for them: the card's 30 minutes less 5 seconds
    // leave 29:55, hence 29 in LabelM and 55 in LabelS.
    for (int k = 0; k < 5; ++k)
        handlers.TimerTimer(0);
    // The time left as in timed working, and nothing to change it with.
    for (const char* name : labels)
        QVERIFY2(shown(name, 0), name);
    QCOMPARE(child<QLabel>(app->form1(), n("LabelM", 0))->text(), QStringLiteral("29"));
    QCOMPARE(child<QLabel>(app->form1(), n("LabelS", 0))->text(), QStringLiteral("55"));
    for (const char* name : controls)
        QVERIFY2(!shown(name, 0), name);
    QVERIFY(!app->form1().Label8->isVisible());
    // The other slot, with no block, stays as card working shows it.
    QVERIFY(!shown("LabelM", 1));

    // The block ends: the labels go with it.
    handlers.BitBtnTimeStopClick(0);
    QTRY_VERIFY(test::answered(app->pool(), app->form1()));
    for (const char* name : labels)
        QVERIFY2(!shown(name, 0), name);
}

void TestBoard::staleCardMarkerClearedInTimedWorking_data()
{
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QByteArray>("before"); // PC1's card-working marker; null: none
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("left on by a crash in card working")
        << true << QByteArray("1\r\n") << QByteArray("0\r\n");
    QTest::newRow("off already") << true << QByteArray("0\r\n") << QByteArray("0\r\n");
    // The counter never makes a file on a station.
    QTest::newRow("no marker") << true << QByteArray() << QByteArray();
    QTest::newRow("card working keeps it on")
        << false << QByteArray("1\r\n") << QByteArray("1\r\n");
}

void TestBoard::staleCardMarkerClearedInTimedWorking()
{
    QFETCH(bool, timed);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    BoardFixture f({QStringLiteral("PC1")});
    f.makeStation(QStringLiteral("PC1"));
    const QString marker =
        setup::stationLocalPath(f.netRoot, QStringLiteral("PC1"), win::cardWorkingFile);
    // A null array means no file at all, which an empty one would not, so the test has to ask
    // isNull and not isEmpty.
    if (!before.isNull())
        QVERIFY(saveLocalFile(marker, marker, before).ok());
    auto app = f.makeApp();
    if (timed)
        chooseTimed(*app);
    else
        chooseCard(*app);
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    // The lights tell only that the probes have answered. Clearing the marker is a request of its
    // own, so the file is read once the pool has nothing left to answer.
    QTRY_VERIFY(test::answered(app->pool(), app->form1()));
    QFile file(marker);
    // For the row without a marker this checks that none was created; the content is compared only
    // where a file is expected.
    QCOMPARE(file.exists(), !after.isNull());
    if (!after.isNull()) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
    }
}

// Supplies a main that creates the QApplication the windows need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBoard)
#include "TestBoard.moc"
