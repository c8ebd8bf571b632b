#include "BoardFixture.h"
#include "HeadOfficeTarget.h"
#include "Ledger.h"
#include "ReportsWindow.h"
#include "TForm1.h"
#include "TForm6.h"
#include "TFormControl.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace quendrix;

namespace {
template <typename T> T* child(QWidget& parent, const char* name)
{
    auto* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

int rows(const QTableView* grid)
{
    return grid->model()->rowCount();
}
} // namespace

// The central control button of the board and the window in the whole
// program: the booking of an opened block reaches the open window.
class TestControlFromBoard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ServerApp::configureApplication(*qApp); }
    void boardButtonShowsTheWindowAndABlockRefreshesIt();
    void reportsReadHeadOfficeWithTheirOwnAddress();
};

void TestControlFromBoard::boardButtonShowsTheWindowAndABlockRefreshesIt()
{
    test::BoardFixture f({QStringLiteral("PC1")});
    f.makeStation(QStringLiteral("PC1"));
    auto app = f.makeApp();
    app->start();
    QTest::mouseClick(child<QPushButton>(app->form6(), "BitBtn3"), Qt::LeftButton);
    QVERIFY(app->form1().isVisible());

    TFormControl& control = app->formControl();
    QPushButton* centralControl = child<QPushButton>(app->form1(), "BitBtn4");
    QTest::mouseClick(centralControl, Qt::LeftButton);
    QVERIFY(control.isVisible());
    QCOMPARE(rows(control.DBGrid1), 0);

    // A block of 15 games minutes on PC1 while the window is open.
    child<QComboBox>(app->form1(), "ComboBox0")->setCurrentText(QStringLiteral("15"));
    child<QRadioButton>(app->form1(), "RadioButtonG0")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(app->form1(), "BitBtnOpen0"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rows(control.DBGrid2), 1, 10000);
    QCOMPARE(rows(control.DBGrid1), 1);
    QCOMPARE(control.DBGrid2->model()->index(0, 5).data().toString(), QStringLiteral("7.5"));
    QCOMPARE(control.DBGrid2->model()->index(0, 6).data().toString(), QStringLiteral("PC1"));

    // Compute still works, and the button again only brings the window forward.
    QTest::mouseClick(control.BitBtn12, Qt::LeftButton);
    QCOMPARE(control.DBGrid1->model()->index(0, 1).data().toString(), QStringLiteral("7.5"));
    QTest::mouseClick(centralControl, Qt::LeftButton);
    QVERIFY(control.isVisible());
    QCOMPARE(rows(control.DBGrid2), 1);
    QCOMPARE(f.messages.errors(), QStringList());

    QTest::mouseClick(control.BitBtn14, Qt::LeftButton);
    QVERIFY(!control.isVisible());
    // Closed with its tables: compute is refused.
    control.BitBtn12Click();
    QCOMPARE(f.messages.errors(),
             QStringList{QStringLiteral("Cannot perform this operation on a closed dataset")});
}

namespace {
HeadOfficeTarget unreachable(const QString& socketFolder)
{
    return HeadOfficeTarget::parse(QStringLiteral("postgresql://someone@/chain?host=") +
                                   socketFolder)
        .value();
}
} // namespace

// The counter sends with a role that may only insert; the reports window
// offers the cafés only when it has an address of its own, and reads there.
void TestControlFromBoard::reportsReadHeadOfficeWithTheirOwnAddress()
{
    for (const bool reportsAddress : {false, true}) {
        test::BoardFixture f({QStringLiteral("PC1")});
        auto app = f.makeApp();
        const QString sending = f.dir.filePath(QStringLiteral("no-sending-server"));
        const QString reading = f.dir.filePath(QStringLiteral("no-reports-server"));
        app->setHeadOffice(unreachable(sending));
        if (reportsAddress)
            app->setHeadOfficeReports(unreachable(reading));
        app->start();
        TFormControl& control = app->formControl();
        control.show();
        control.ButtonReportsClick();
        ReportsWindow* reports = control.reportsWindow();
        QVERIFY(reports);
        QCOMPARE(reports->ComboCafes->isVisible(), reportsAddress);
        if (!reportsAddress)
            continue;
        QSignalSpy shown(reports, &ReportsWindow::headOfficeShown);
        reports->ComboCafes->setCurrentIndex(1);
        QVERIFY(shown.wait(20000));
        const QString summary = reports->LabelSummary->text();
        QVERIFY2(summary.contains(reading) && !summary.contains(sending), qPrintable(summary));
        reports->close();
        control.close();
    }
}

QTEST_MAIN(TestControlFromBoard)
#include "TestControlFromBoard.moc"
