/*
 * Drives the picker window and the computer browser with simulated clicks and key presses, on a
 * network that is a tree of local folders. A scripted chooser answers the browse and its answer
 * lands in the window's label; the register button passes it to the registrar, which writes the
 * registry and choice files, and a recording launcher takes the program start. init() builds new
 * folders, registrar and window before each test. Answers must be put into the chooser before the
 * browse button is clicked.
 */
#include "ComputerBrowser.h"
#include "Messages.h"
#include "PickerFixture.h"
#include "ProgramLauncher.h"
#include "Share.h"
#include "StationRegistrar.h"
#include "TForm1.h"
#include "support/ManualClock.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quendrix;
using namespace quendrix::picker;
using quendrix::test::ManualClock;
using quendrix::test::PickerCafe;

namespace {
// Answers the browse with the next prepared choice ("" = cancelled).
class ScriptedChooser : public ComputerChooser {
public:
    QString choose(QWidget*) override
    {
        // Answers are used up from the front, so a test lists them in click order. A browse beyond
        // the end of the list counts as cancelled, because takeFirst() must not be called on an
        // empty list.
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }
    QStringList m_answers;
};

// Keeps the arguments of one start at the same index in three lists, so the list size is also the
// number of starts.
class RecordingLauncher : public ProgramLauncher {
public:
    bool start(const QString& program, const QStringList& args, const QString& dir) override
    {
        m_started << program;
        m_args << args;
        m_dirs << dir;
        return false; // as if nothing could be started: must not matter
    }
    QStringList m_started;
    QList<QStringList> m_args;
    QStringList m_dirs;
};
} // namespace

class TestPickerWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowAsDesigned();
    void cancelledBrowseKeepsTheEarlierChoice();
    void registerClosesAndStartsTheClient();
    void failedRegisterKeepsTheWindowOpen_data();
    void failedRegisterKeepsTheWindowOpen();
    void browserListsTheNetworksComputers();
    void browserRefusesNamesThatDoNotFit_data();
    void browserRefusesNamesThatDoNotFit();
    void browserGivesTheUncForm_data();
    void browserGivesTheUncForm();

private:
    bool clickRegister();

    // Declaration order matters: members are destroyed in reverse, so the form goes before the
    // launcher, messages, chooser and registrar it was built with, and the registrar before its
    // clock and share.
    std::unique_ptr<PickerCafe> m_cafe;
    std::unique_ptr<LocalShare> m_share;
    ManualClock m_clock;
    std::unique_ptr<StationRegistrar> m_registrar;
    ScriptedChooser m_chooser;
    RecordedMessages m_messages;
    RecordingLauncher m_launcher;
    std::unique_ptr<TForm1> m_form;
};

void TestPickerWindow::init()
{
    m_cafe = std::make_unique<PickerCafe>();
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), "PC1\r\nPC2\r\n"));
    QVERIFY(m_cafe->addStation(QStringLiteral("PC7")));
    m_share = std::make_unique<LocalShare>(m_cafe->netRoot());
    m_registrar = std::make_unique<StationRegistrar>(
        *m_share, DrivePaths(m_cafe->driveC(QStringLiteral("PC7"))),
        [] { return QStringLiteral("PC7"); }, m_clock);
    // The chooser, messages and launcher live as long as the test object, not one test, so what an
    // earlier test left in them is emptied before the new form sees them.
    m_chooser.m_answers.clear();
    m_messages.clear();
    m_launcher = RecordingLauncher();
    m_form = std::make_unique<TForm1>(*m_registrar, m_chooser, m_messages, m_launcher);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestPickerWindow::cleanup()
{
    // The form was built on the registrar, so it has to go first.
    m_form.reset();
    m_registrar.reset();
}

// Presses the register button and returns the outcome carried by registerFinished. False means a
// failed register or no signal within ten seconds, so a test that expects failure checks the
// message as well.
bool TestPickerWindow::clickRegister()
{
    QSignalSpy finished(m_form.get(), &TForm1::registerFinished);
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    // wait() counts signals that arrive while it runs the event loop. The signal therefore has to
    // come after the click has been handled; one emitted during the click itself would leave this
    // waiting until the time is up.
    if (!finished.wait(10000))
        return false;
    return finished.first().first().toBool();
}

void TestPickerWindow::windowAsDesigned()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("اختيار المخدم"));
    QCOMPARE(m_form->size(), QSize(288, 229));
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QCOMPARE(m_form->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->text(),
             QStringLiteral("اختيار المخدم"));
    QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("Button1"))->text(),
             QStringLiteral("موافق"));
    auto* close = m_form->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    QCOMPARE(close->text(), QStringLiteral("إغلاق"));
    QVERIFY(!close->icon().isNull());
    // At the bottom right.
    QVERIFY(close->geometry().right() > m_form->width() * 2 / 3);
    // In whole numbers 229 * 2 / 3 is 152 and 288 * 2 / 3 is 192, so the button's lower right
    // corner has to lie beyond (192, 152) and still inside the window.
    QVERIFY(close->geometry().bottom() > m_form->height() * 2 / 3);
    QVERIFY(close->geometry().right() < m_form->width());
    QVERIFY(close->geometry().bottom() < m_form->height());
    QVERIFY(m_form->findChild<QLabel*>(QStringLiteral("Label2"))->text().isEmpty());

    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), QByteArray("PC1\r\nPC2\r\n"));
    QVERIFY(m_launcher.m_started.isEmpty());
}

// Plays a choice, a cancel and another choice on one window. The cancel has to give a message and
// leave the label alone. PC3 was not added to this network and is still shown, so a browse does
// not depend on the computer being there.
void TestPickerWindow::cancelledBrowseKeepsTheEarlierChoice()
{
    m_chooser.m_answers = {QStringLiteral("\\\\PC0"), QString(), QStringLiteral("\\\\PC3")};
    QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_form->Label2->text(), QStringLiteral("\\\\PC0"));
    QVERIFY(m_messages.said().isEmpty());

    QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_messages.said(), QStringList{QStringLiteral("no computer selected")});
    QCOMPARE(m_form->Label2->text(), QStringLiteral("\\\\PC0"));

    QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_form->Label2->text(), QStringLiteral("\\\\PC3"));
}

// The launcher returns false for the start it records, yet the register counts as done, the window
// closes and no message appears. The files show the work: PC7 behind the two earlier names, and
// the chosen server in the station's choice file.
void TestPickerWindow::registerClosesAndStartsTheClient()
{
    m_chooser.m_answers = {QStringLiteral("\\\\PC0")};
    QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
    QVERIFY(clickRegister());

    QVERIFY(!m_form->isVisible());
    QVERIFY(m_messages.said().isEmpty());
    QCOMPARE(m_launcher.m_started, QStringList{QStringLiteral("SVCHOST.EXE")});
    QCOMPARE(m_launcher.m_args, QList<QStringList>{QStringList()});
    QCOMPARE(m_launcher.m_dirs, QStringList{QString()});
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), QByteArray("PC1\r\nPC2\r\nPC7\r\n"));
    QCOMPARE(PickerCafe::readFile(m_cafe->choiceFile(QStringLiteral("PC7"))),
             QByteArray("\\\\PC0\r\n"));
}

void TestPickerWindow::failedRegisterKeepsTheWindowOpen_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("why"); // said under the usual sentence
    QTest::newRow("no server chosen") << QString() << "No server chosen";
    // Not a refusal: the share does not answer at all. Its reason is shown
    // as a refusal's is.
    QTest::newRow("a server that is not there") << "\\\\PC9"
                                                << "PC9";
}

void TestPickerWindow::failedRegisterKeepsTheWindowOpen()
{
    QFETCH(QString, server);
    QFETCH(QString, why);
    // For the row without a server the browse is not clicked at all, so the window registers in
    // the state it was opened in.
    if (!server.isEmpty()) {
        m_chooser.m_answers = {server};
        QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
    }
    QVERIFY(!clickRegister());
    QCOMPARE(m_messages.said().size(), 1);
    // The message is the usual sentence, a line break and the reason, so a reason that held a line
    // break itself would fail the count.
    const QStringList lines = m_messages.said().first().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(),
             QStringLiteral("الرجاء التأكد من اختيار المخدم وتنصيب البرنامج الخاص بالمخدم"));
    QVERIFY2(lines.last().contains(why), qPrintable(lines.last()));
    QVERIFY(m_form->isVisible());
    // A button left disabled would ignore the click of the second attempt below.
    QVERIFY(m_form->Button1->isEnabled());
    QVERIFY(m_launcher.m_started.isEmpty());
    QCOMPARE(PickerCafe::readFile(m_cafe->registryFile()), QByteArray("PC1\r\nPC2\r\n"));
    QVERIFY(!QFileInfo::exists(m_cafe->choiceFile(QStringLiteral("PC7"))));

    // The window is left for another attempt, which can succeed.
    m_chooser.m_answers = {QStringLiteral("\\\\PC0")};
    QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
    QVERIFY(clickRegister());
    QCOMPARE(m_launcher.m_started.size(), 1);
}

void TestPickerWindow::browserListsTheNetworksComputers()
{
    // This folder name has 17 characters, more than the 15 the browser accepts, so it must be
    // missing from the list, while PC0 and PC7 from init() appear.
    QVERIFY(QDir().mkpath(m_cafe->netRoot() + QStringLiteral("/LONGERTHANFIFTEEN")));
    ComputerBrowser browser(m_share->listComputers());
    QStringList listed;
    for (int i = 0; i < browser.ComputerList->count(); ++i)
        listed << browser.ComputerList->item(i)->text();
    QCOMPARE(listed, (QStringList{QStringLiteral("PC0"), QStringLiteral("PC7")}));

    browser.show();
    // Rows count from zero, so row 1 is PC7. The list shows the bare name and OK has to give it
    // back with the two leading backslashes.
    browser.ComputerList->setCurrentRow(1);
    QTest::mouseClick(browser.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(browser.result(), int(QDialog::Accepted));
    QCOMPARE(browser.chosenName(), QStringLiteral("\\\\PC7"));
}

// Sixteen characters is one over the limit; fifteen pass in browserGivesTheUncForm_data(). Most
// other rows hold characters or dots that would change the meaning of a path built from the name.
void TestPickerWindow::browserRefusesNamesThatDoNotFit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addRow("sixteen characters") << QStringLiteral("ABCDEFGHIJKLMNOP");
    QTest::addRow("nothing") << QString();
    QTest::addRow("share path") << QStringLiteral("PC0\\C");
    QTest::addRow("climbing") << QStringLiteral("..");
    QTest::addRow("drive") << QStringLiteral("C:");
    QTest::addRow("slash") << QStringLiteral("PC0/x");
    QTest::addRow("wildcard") << QStringLiteral("PC*");
}

void TestPickerWindow::browserRefusesNamesThatDoNotFit()
{
    QFETCH(QString, typed);
    ComputerBrowser browser({});
    browser.show();
    QTest::keyClicks(browser.ComputerName, typed);
    QTest::mouseClick(browser.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // A refused OK leaves the dialog open with an explanation and no chosen name, so the user can
    // correct the text.
    QVERIFY(browser.isVisible());
    QVERIFY(browser.result() != QDialog::Accepted);
    QVERIFY(browser.chosenName().isEmpty());
    QVERIFY(!browser.Refusal->text().isEmpty());

    // Cancel gives nothing.
    QTest::mouseClick(browser.Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(browser.result(), int(QDialog::Rejected));
    QVERIFY(browser.chosenName().isEmpty());
}

// Blanks at both ends are dropped, the two backslashes are added unless they were typed already,
// and the case stays as typed: " pc0 " gives \\pc0, not \\PC0.
void TestPickerWindow::browserGivesTheUncForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addRow("plain") << QStringLiteral("PC0") << QStringLiteral("\\\\PC0");
    QTest::addRow("fifteen characters")
        << QStringLiteral("ABCDEFGHIJKLMNO") << QStringLiteral("\\\\ABCDEFGHIJKLMNO");
    QTest::addRow("typed in UNC form") << QStringLiteral("\\\\PC0") << QStringLiteral("\\\\PC0");
    QTest::addRow("blanks around") << QStringLiteral(" pc0 ") << QStringLiteral("\\\\pc0");
}

void TestPickerWindow::browserGivesTheUncForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    ComputerBrowser browser({});
    browser.show();
    QTest::keyClicks(browser.ComputerName, typed);
    QTest::mouseClick(browser.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(browser.result(), int(QDialog::Accepted));
    QCOMPARE(browser.chosenName(), chosen);
}

QTEST_MAIN(TestPickerWindow)
#include "TestPickerWindow.moc"
