#include "EventLog.h"
#include "EventNotes.h"
#include "Language.h"
#include "LedgerGridModel.h"
#include "Messages.h"
#include "ReportTable.h"
#include "ReportsWindow.h"
#include "UsageKind.h"
#include "ledger/LedgerFixture.h"
#include "support/Must.h"

#include <QSqlRecord>
#include <QTest>

using namespace quendrix;
using namespace Qt::StringLiterals;

namespace {

// Every row of every table of the ledger file, as text.
QStringList ledgerRows(const QString& path)
{
    QStringList rows;
    const QString name = u"ledger-rows"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (!db.open())
            return {db.lastError().text()};
        QSqlQuery tables(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s,
                         db);
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            QSqlQuery q(u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(table), db);
            while (q.next()) {
                QStringList cells{table};
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                rows << cells.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The same counter's day in the windows' language: two bookings, and the
// events whose notes name kinds and times.
struct CounterDay : test::LedgerFixture {
    explicit CounterDay(const QString& language)
    {
        installLanguage(*QCoreApplication::instance(), language);
        EventLog log{ledger, clock, regional, 60000};
        QVERIFY(booking.book(u"PC1"_s, u"30"_s, UsageKind::Games, u"0.5"_s, clock.now()).ok());
        QVERIFY(booking.book(u"PC2"_s, u"60"_s, UsageKind::Internet, u"0.25"_s, clock.now()).ok());
        LedgerEvent tariffs = log.stamped(EventKind::TariffChanged);
        tariffs.text = tariffChangeNote(u"0.5"_s, u"0.25"_s, u"0.75"_s, u"0.5"_s);
        log.record(tariffs);
        LedgerEvent stop = log.stamped(EventKind::Stopped);
        stop.text = timeLeftNote(754);
        log.record(stop);
        LedgerEvent late = log.stamped(EventKind::LateResolved);
        late.text = lateResolvedNote(true);
        log.record(late);
        log.record(cardBatchEvent(log, 10, 60, usageKindText(UsageKind::Games), u"0.5"_s));
        QCOMPARE(log.flush(), QString());
    }

    // The takings per kind as the reports window shows them, in the
    // language installed now.
    QList<QVariantList> kindsShown()
    {
        RecordedMessages messages;
        ReportsWindow window(ledger, messages, regional, clock);
        window.setRange(clock.now().date(), clock.now().date());
        window.showRange();
        return window.table(ReportsWindow::KindsTab).rows;
    }
};

} // namespace

// What the ledger stores is the same bytes whatever the language of the
// windows that wrote it; only what is shown is translated.
class TestStoredWords : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { installLanguage(*QCoreApplication::instance(), u"ar"_s); }
    void ledgerWrittenInEnglishReadsAsInArabic();
};

void TestStoredWords::ledgerWrittenInEnglishReadsAsInArabic()
{
    CounterDay english(u"en"_s);
    CounterDay arabic(u"ar"_s);
    const QStringList written = ledgerRows(english.path);
    QCOMPARE(written, ledgerRows(arabic.path));
    // The kinds and notes are there, in the ledger's own words.
    QVERIFY2(written.join(u'\n').contains(u"ألعاب"_s), qPrintable(written.join(u'\n')));
    QVERIFY(written.join(u'\n').contains(u"أنترنيت"_s));
    QVERIFY(written.join(u'\n').contains(u"المتبقي 12:34"_s));

    // Read under the Arabic windows, the English day is the Arabic one.
    installLanguage(*QCoreApplication::instance(), u"ar"_s);
    const QList<QVariantList> kinds = english.kindsShown();
    QCOMPARE(kinds.value(0).value(0).toString(), u"ألعاب"_s);
    QCOMPARE(kinds.value(1).value(0).toString(), u"أنترنيت"_s);
    QCOMPARE(kinds, arabic.kindsShown());

    // Read under the English windows, the same stored words are English ones:
    // the reports' kinds and the central control window's Kind column.
    installLanguage(*QCoreApplication::instance(), u"en"_s);
    const QList<QVariantList> inEnglish = arabic.kindsShown();
    QCOMPARE(inEnglish.value(0).value(0).toString(), u"Games"_s);
    QCOMPARE(inEnglish.value(1).value(0).toString(), u"Internet"_s);
    LedgerGridModel details(LedgerGridModel::detailColumns(), arabic.regional);
    details.setDetails(
        test::must(arabic.ledger.details(arabic.regional.shortDate(arabic.clock.now().date()))));
    int kindColumn = -1;
    for (int c = 0; c < LedgerGridModel::detailColumns().size(); ++c) {
        if (LedgerGridModel::detailColumns()[c].field == u"KandOperation"_s)
            kindColumn = c;
    }
    QCOMPARE(details.rowCount(), 2);
    QStringList shownKinds;
    for (int r = 0; r < details.rowCount(); ++r)
        shownKinds << details.data(details.index(r, kindColumn)).toString();
    shownKinds.sort();
    QCOMPARE(shownKinds, (QStringList{u"Games"_s, u"Internet"_s}));
}

QTEST_MAIN(TestStoredWords)
#include "TestStoredWords.moc"
