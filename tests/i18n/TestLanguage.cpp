/*
 * Checks which language the programs pick and what changes when it is installed. The choosing
 * tests hand an environment built in memory to chooseLanguage or CommandLine::parse; one of them
 * also exports a choice to the real environment and puts LANGUAGE back afterwards. The remaining
 * tests call installLanguage on the single application object, so the installed language is state
 * shared by the whole run, and cleanup brings it back to Arabic between tests.
 */
#include "CommandLine.h"
#include "Language.h"
#include "ServerTexts.h"
#include "UsageKind.h"

#include <QLibraryInfo>
#include <QTest>

using namespace quendrix;
using namespace Qt::StringLiterals;

// Which language the windows speak, and what installing one changes.
class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void chosenFromOptionThenLocale_data();
    void chosenFromOptionThenLocale();
    void commandLineOptionAndChildren();
    void installTranslatesShownTextsBothWays();
    void pluralFormsInEveryLanguage_data();
    void pluralFormsInEveryLanguage();
    void qtOwnTextsFollow();
};

// QtTest runs this after each test function, and after each row of a data-driven one, even when a
// check failed. A test that stops halfway in English therefore does not affect the next.
void TestLanguage::cleanup()
{
    // The next test, like every other test, reads the programs' own language.
    installLanguage(*QCoreApplication::instance(), u"ar"_s);
}

void TestLanguage::chosenFromOptionThenLocale_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("language");

    QTest::newRow("nothing set") << QString() << QStringList{} << u"ar"_s;
    QTest::newRow("LANG English") << QString() << QStringList{u"LANG=en_US.UTF-8"_s} << u"en"_s;
    QTest::newRow("LANG Arabic") << QString() << QStringList{u"LANG=ar_SA.UTF-8"_s} << u"ar"_s;
    // C and POSIX name no language, with or without a codeset, so these rows expect the same
    // Arabic default as an empty environment.
    QTest::newRow("C") << QString() << QStringList{u"LANG=C"_s} << u"ar"_s;
    QTest::newRow("C.UTF-8") << QString() << QStringList{u"LANG=C.UTF-8"_s} << u"ar"_s;
    QTest::newRow("POSIX") << QString() << QStringList{u"LC_ALL=POSIX"_s} << u"ar"_s;
    QTest::newRow("no catalogue") << QString() << QStringList{u"LANG=fr_FR.UTF-8"_s} << u"ar"_s;
    // Only the language part counts: territory, codeset and modifier are dropped, so
    // en_GB.UTF-8@euro gives en.
    QTest::newRow("modifier") << QString() << QStringList{u"LANG=en_GB.UTF-8@euro"_s} << u"en"_s;
    QTest::newRow("LC_MESSAGES over LANG")
        << QString() << QStringList{u"LC_MESSAGES=en_GB"_s, u"LANG=ar_EG"_s} << u"en"_s;
    // LC_ALL is set, so LC_MESSAGES is not consulted: C yields the default ar although en_GB
    // stands beside it.
    QTest::newRow("LC_ALL over LC_MESSAGES")
        << QString() << QStringList{u"LC_ALL=C"_s, u"LC_MESSAGES=en_GB"_s} << u"ar"_s;
    QTest::newRow("LANGUAGE over LC_ALL")
        << QString() << QStringList{u"LANGUAGE=en"_s, u"LC_ALL=ar_SA.UTF-8"_s} << u"en"_s;
    // The list is tried in order: fr and de have no catalogue, en_GB matches en, and the ar after
    // it is not reached.
    QTest::newRow("LANGUAGE list: first we have")
        << QString() << QStringList{u"LANGUAGE=fr:de:en_GB:ar"_s} << u"en"_s;
    // The first variable set decides; it does not fall through to LANG.
    QTest::newRow("LANGUAGE with none we have")
        << QString() << QStringList{u"LANGUAGE=fr:de"_s, u"LANG=en_US"_s} << u"ar"_s;
    QTest::newRow("option over locale")
        << u"en"_s << QStringList{u"LANGUAGE=ar"_s, u"LANG=ar_SA"_s} << u"en"_s;
    QTest::newRow("option Arabic over English locale")
        << u"ar"_s << QStringList{u"LANG=en_US"_s} << u"ar"_s;
    QTest::newRow("option as a locale") << u"en_US.UTF-8"_s << QStringList{} << u"en"_s;
    // An option that is given also ends the search. xx leads to the default ar, not to the en of
    // LANG.
    QTest::newRow("option without catalogue") << u"xx"_s << QStringList{u"LANG=en_US"_s} << u"ar"_s;
}

void TestLanguage::chosenFromOptionThenLocale()
{
    QFETCH(QString, option);
    QFETCH(QStringList, environment);
    QFETCH(QString, language);
    QProcessEnvironment env;
    // Splits at the first equals sign only, so a value may hold further ones: LANG=en_US.UTF-8
    // becomes the key LANG with the value en_US.UTF-8.
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QCOMPARE(chooseLanguage(option, env), language);
}

void TestLanguage::commandLineOptionAndChildren()
{
    QProcessEnvironment english;
    english.insert(u"LANG"_s, u"en_US.UTF-8"_s);
    CommandLine cli(u"QuendrixServer"_s, u"The counter."_s);
    QCOMPARE(cli.parse({u"QuendrixServer"_s}, english), CommandLine::Outcome::Run);
    QCOMPARE(cli.settings().language, u"en"_s);
    QCOMPARE(cli.parse({u"QuendrixServer"_s, u"--language"_s, u"ar"_s}, english),
             CommandLine::Outcome::Run);
    QCOMPARE(cli.settings().language, u"ar"_s);
    // An empty value leaves the choice to the locale, as for every other option.
    QCOMPARE(cli.parse({u"QuendrixServer"_s, u"--language="_s}, english),
             CommandLine::Outcome::Run);
    // The same object has just parsed ar, so this also requires that an earlier parse leaves no
    // language behind.
    QCOMPARE(cli.settings().language, u"en"_s);
    QVERIFY(cli.helpText().contains(u"--language <CODE>"_s));

    // A restart, and the card program the server starts, speak the same.
    Settings chosen;
    chosen.language = u"en"_s;
    QVERIFY(chosen.toArguments().contains(u"--language=en"_s));
    const QByteArray saved = qgetenv("LANGUAGE");
    chosen.exportToEnvironment();
    // The result is kept and compared only after LANGUAGE is restored, because a failing QCOMPARE
    // returns at once and would skip the restore.
    const QString inherited = chooseLanguage({}, QProcessEnvironment::systemEnvironment());
    qputenv("LANGUAGE", saved);
    QCOMPARE(inherited, u"en"_s);
}

void TestLanguage::installTranslatesShownTextsBothWays()
{
    QCoreApplication& app = *QCoreApplication::instance();
    QVERIFY(availableLanguages().contains(u"ar"_s));
    QVERIFY(availableLanguages().contains(u"en"_s));
    const QString& failure = connectionFailureText; // a reference, as every window holds it
    // The reference was bound before this call, so the comparisons below pass only if the string
    // object itself gets the new text.
    QVERIFY(installLanguage(app, u"en"_s));
    QCOMPARE(uiLocale().language(), QLocale::English);
    QCOMPARE(failure, u"There is no connection with the requested station at the moment"_s);
    QCOMPARE(timedWorkingText, u"Central control"_s);
    QVERIFY(installLanguage(app, u"ar"_s));
    QCOMPARE(uiLocale().language(), QLocale::Arabic);
    QCOMPARE(failure, u"الإتصال غير قائم حاليا مع الجهاز المطلوب"_s);
    // One English source, two Arabic spellings, told apart by their disambiguation.
    QCOMPARE(centralControlText, u"التحكم المركزي"_s);
    // The leading space is part of the expected text; it is all that differs from
    // centralControlText.
    QCOMPARE(timedWorkingText, u" التحكم المركزي"_s);
    QCOMPARE(uiLocale().textDirection(), Qt::RightToLeft);
    // What is stored stays the same bytes whatever the language.
    QVERIFY(installLanguage(app, u"en"_s));
    // English is installed here, yet usageKindText must still give the Arabic word, while
    // gamesText, which is for display, follows the language.
    QCOMPARE(usageKindText(UsageKind::Games), u"ألعاب"_s);
    QCOMPARE(usageKindText(UsageKind::Internet), u"أنترنيت"_s);
    QCOMPARE(gamesText, u"Games"_s);
    // A language without a catalogue reads the English sources.
    QVERIFY(!installLanguage(app, u"xx"_s));
    QCOMPARE(failure, u"There is no connection with the requested station at the moment"_s);
}

void TestLanguage::pluralFormsInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en one") << u"en"_s << 1
                            << u"Showing only the first 1 event; choose a shorter range"_s;
    QTest::newRow("en many") << u"en"_s << 500
                             << u"Showing only the first 500 events; choose a shorter range"_s;
    // Arabic keeps today's one form for every count.
    QTest::newRow("ar one") << u"ar"_s << 1 << u"عرض أول 1 حدث فقط، اختر فترة أقصر"_s;
    QTest::newRow("ar few") << u"ar"_s << 3 << u"عرض أول 3 حدث فقط، اختر فترة أقصر"_s;
    QTest::newRow("ar many") << u"ar"_s << 500 << u"عرض أول 500 حدث فقط، اختر فترة أقصر"_s;
}

void TestLanguage::pluralFormsInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, count);
    QFETCH(QString, shown);
    // English needs a catalogue too: its source texts alone cannot turn "1 event" into "500
    // events".
    QVERIFY(installLanguage(*QCoreApplication::instance(), language));
    QCOMPARE(eventsCutText(count), shown);
}

void TestLanguage::qtOwnTextsFollow()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without Qt's own Arabic catalogue "Cancel" would stay English and the check below would fail
    // without naming the cause, so the test stops here with the missing file.
    if (!QFile::exists(folder + u"/qtbase_ar.qm"_s))
        QFAIL(qPrintable(u"No qtbase_ar.qm in "_s + folder + u": install qt6-translations-l10n"_s));
    QCoreApplication& app = *QCoreApplication::instance();
    installLanguage(app, u"ar"_s);
    // This context belongs to Qt, not to the programs. The result is only required to differ from
    // the English, so the test does not depend on Qt's Arabic wording.
    const QString arabicCancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    QVERIFY2(arabicCancel != u"Cancel"_s, qPrintable(arabicCancel));
    // Qt asks the newest translator first and falls back to older ones, so an Arabic translator
    // left installed would still answer for "Cancel".
    installLanguage(app, u"en"_s);
    // The Arabic one is gone, not merely shadowed.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
}

// Creates a QCoreApplication, which the tests reach through instance(); no display is needed.
QTEST_GUILESS_MAIN(TestLanguage)
#include "TestLanguage.moc"
