#include "ComputerBrowser.h"
#include "Language.h"
#include "LockWindow.h"
#include "ReportsWindow.h"
#include "StationRegistrar.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm6.h"
#include "TFormControl.h"
#include "TimeWindow.h"
#include "board/BoardFixture.h"
#include "picker/TForm1.h" // beside the board's TForm1.h
#include "server/board/TForm1.h"
#include "support/ManualClock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <optional>

using namespace quendrix;
using namespace Qt::StringLiterals;

namespace {

bool hasArabic(const QString& text)
{
    static const QRegularExpression arabic(
        u"[\u0600-\u06FF\u0750-\u077F\uFB50-\uFDFF\uFE70-\uFEFF]"_s);
    return text.contains(arabic);
}

// Every text a visible widget of top shows: titles, labels, buttons, group
// boxes, tabs, combo box items, line and date boxes, the headers and cells of
// the grids. The windows are built over an empty café: their grids hold no
// data, so whatever they show comes from the programs.
QStringList shownTexts(const QWidget* top)
{
    QStringList texts{top->windowTitle()};
    QList<const QWidget*> widgets{top};
    for (const QWidget* w : top->findChildren<QWidget*>())
        if (w->isVisibleTo(top) && w->window() == top)
            widgets << w;
    for (const QWidget* w : widgets) {
        texts << w->toolTip();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            texts << button->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            texts << group->title();
        if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            texts << edit->text() << edit->placeholderText();
        if (const auto* date = qobject_cast<const QDateEdit*>(w))
            texts << date->text();
        if (const auto* tabs = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        if (const auto* combo = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* m = view->model();
            for (int c = 0; c < m->columnCount(); ++c)
                texts << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    texts << m->index(r, c).data().toString();
        }
    }
    texts.removeAll(QString());
    return texts;
}

class NoChoice : public picker::ComputerChooser {
public:
    QString choose(QWidget*) override { return {}; }
};

// Every window of the five programs, built in the language installed before.
struct Windows {
    test::BoardFixture board{{u"PC1"_s, u"PC2"_s}};
    std::unique_ptr<ServerApp> server = board.makeApp();
    LocalShare share{board.netRoot};
    test::ManualClock clock;
    picker::StationRegistrar registrar{share, DrivePaths(board.driveC), [] { return u"PC7"_s; },
                                       clock};
    NoChoice chooser;
    test::RecordingLauncher launcher;
    picker::TForm1 picker{registrar, chooser, board.messages, launcher};
    picker::ComputerBrowser browser{{u"PC1"_s, u"PC2"_s}};
    station::LockWindow lock{u"PC1"_s, true};
    station::TimeWindow time{clock};

    Windows()
    {
        server->formControl().ButtonReportsClick();
        time.serverWrote(90);
    }

    // Each window, and whether it reads in the language's direction (the
    // mode chooser and the picker's windows are left to right in every language).
    QList<std::pair<QWidget*, bool>> all() const
    {
        return {{&server->form6(), false},
                {&server->form1(), true},
                {&server->form2(), true},
                {&server->form3(), true},
                {&server->formControl(), true},
                {server->formControl().reportsWindow(), true},
                {const_cast<picker::TForm1*>(&picker), false},
                {const_cast<picker::ComputerBrowser*>(&browser), false},
                {const_cast<station::LockWindow*>(&lock), true},
                {const_cast<station::TimeWindow*>(&time), true}};
    }
};

} // namespace

// Each window of every program in each language: its direction, and no text
// left in another language.
class TestWindowLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void englishWindowsHaveNoArabic();
    void arabicWindowsAsToday_data();
    void arabicWindowsAsToday();
    void dateBoxesReadAsTheTablesDo_data();
    void dateBoxesReadAsTheTablesDo();
    void controlsMirrorUnderLeftToRight_data();
    void controlsMirrorUnderLeftToRight();
};

void TestWindowLanguage::cleanup()
{
    installLanguage(*qApp, u"ar"_s);
}

void TestWindowLanguage::englishWindowsHaveNoArabic()
{
    installLanguage(*qApp, u"en"_s);
    Windows windows;
    for (const auto& [window, followsLanguage] : windows.all()) {
        Q_UNUSED(followsLanguage);
        QVERIFY(window);
        QCOMPARE(window->layoutDirection(), Qt::LeftToRight);
        const QStringList texts = shownTexts(window);
        for (const QString& text : texts)
            QVERIFY2(!hasArabic(text), qPrintable(window->objectName() + u": "_s + text));
    }
    // A message box's sentence too.
    windows.server->formControl().Edit2->setText(u"-1"_s);
    windows.server->formControl().BitBtn2Click();
    QVERIFY(!windows.board.messages.said().isEmpty());
    for (const QString& text : windows.board.messages.said() + windows.board.messages.errors())
        QVERIFY2(!hasArabic(text), qPrintable(text));
}

void TestWindowLanguage::arabicWindowsAsToday_data()
{
    QTest::addColumn<QString>("window"); // its object name
    QTest::addColumn<QString>("shows");  // one of its texts of today
    QTest::newRow("mode chooser") << u"Form6"_s << u"إختر نظام العمل ؟"_s;
    QTest::newRow("board") << u"Form1"_s << u"اسم الجهاز"_s;
    QTest::newRow("card generator") << u"Form2"_s << u"منشئ البطاقات"_s;
    QTest::newRow("central control") << u"FormControl"_s << u"التحكم المركزي"_s;
    QTest::newRow("reports") << u"FormReports"_s << u"التقارير"_s;
    QTest::newRow("picker") << u"Form1"_s << u"اختيار المخدم"_s;
    QTest::newRow("lock") << u"LockWindow"_s << u"هذا الجهاز مقفل"_s;
    QTest::newRow("time") << u"TimeWindow"_s << u"الوقت المتبقي"_s;
}

void TestWindowLanguage::arabicWindowsAsToday()
{
    QFETCH(QString, window);
    QFETCH(QString, shows);
    installLanguage(*qApp, u"ar"_s);
    Windows windows;
    bool found = false;
    for (const auto& [w, followsLanguage] : windows.all()) {
        if (w->objectName() != window)
            continue;
        const QStringList texts = shownTexts(w);
        if (!texts.contains(shows))
            continue;
        found = true;
        QCOMPARE(w->layoutDirection(), followsLanguage ? Qt::RightToLeft : Qt::LeftToRight);
    }
    QVERIFY2(found, qPrintable(window + u" does not show "_s + shows));
}

void TestWindowLanguage::dateBoxesReadAsTheTablesDo_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown"); // 17 December 2026
    // The regional short date in both languages, as the day keys, the tables
    // and the chart write it (the tests' regional settings: the C locale).
    QTest::newRow("en") << u"en"_s << u"17 Dec 2026"_s;
    QTest::newRow("ar") << u"ar"_s << u"17 Dec 2026"_s;
}

void TestWindowLanguage::dateBoxesReadAsTheTablesDo()
{
    QFETCH(QString, language);
    QFETCH(QString, shown);
    installLanguage(*qApp, language);
    Windows windows;
    ReportsWindow* reports = windows.server->formControl().reportsWindow();
    reports->setRange(QDate(2026, 12, 17), QDate(2026, 12, 17));
    for (const char* name : {"DateEditFrom", "DateEditTo"}) {
        const auto* box = reports->findChild<QDateEdit*>(QLatin1String(name));
        QVERIFY(box);
        QCOMPARE(box->text(), shown);
        QCOMPARE(box->date(), QDate(2026, 12, 17));
    }
}

void TestWindowLanguage::controlsMirrorUnderLeftToRight_data()
{
    QTest::addColumn<QString>("window");         // its object name
    QTest::addColumn<QString>("control");        // a control of it, by name
    QTest::addColumn<bool>("rightHalfInArabic"); // where it stands today
    // Controls at fixed places.
    QTest::newRow("board, card program") << u"Form1"_s << u"BitBtn1"_s << true;
    QTest::newRow("board, station name") << u"Form1"_s << u"Label5"_s << true;
    QTest::newRow("control, tariff box") << u"FormControl"_s << u"GroupBox1"_s << true;
    QTest::newRow("control, close") << u"FormControl"_s << u"BitBtn14"_s << false;
    QTest::newRow("control, reports") << u"FormControl"_s << u"ButtonReports"_s << false;
    // Controls a layout places, inside a fixed panel or the whole window.
    QTest::newRow("control, recount") << u"FormControl"_s << u"BitBtn12"_s << true;
    QTest::newRow("cards, count") << u"Form2"_s << u"Edit1"_s << true;
    QTest::newRow("cards, create") << u"Form2"_s << u"BitBtn1"_s << true;
    QTest::newRow("cards, close") << u"Form2"_s << u"BitBtn4"_s << false;
}

namespace {
// Whether the centre of control stands in the right half of its window, as
// shown in language (the window is shown so that its layouts place it).
std::optional<bool> inRightHalf(const QString& language, const QString& window,
                                const QString& control)
{
    installLanguage(*qApp, language);
    Windows windows;
    for (const auto& [w, followsLanguage] : windows.all()) {
        if (!followsLanguage || w->objectName() != window)
            continue;
        const auto* c = w->findChild<QWidget*>(control);
        if (!c)
            continue;
        w->show();
        const int centre = c->mapTo(w, c->rect().center()).x();
        w->hide();
        return 2 * centre > w->width();
    }
    return std::nullopt;
}
} // namespace

void TestWindowLanguage::controlsMirrorUnderLeftToRight()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, rightHalfInArabic);
    const std::optional<bool> arabic = inRightHalf(u"ar"_s, window, control);
    QVERIFY2(arabic, qPrintable(window + u" has no "_s + control));
    QCOMPARE(*arabic, rightHalfInArabic);
    const std::optional<bool> english = inRightHalf(u"en"_s, window, control);
    QVERIFY(english);
    QCOMPARE(*english, !rightHalfInArabic);
}

QTEST_MAIN(TestWindowLanguage)
#include "TestWindowLanguage.moc"
