#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// lupdate over the programs' sources, as a translator would run it: every
// shown text has a finished translation in every catalogue (quendrix_en.ts:
// every plural form), and no catalogue keeps texts the sources dropped.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void everyShownTextTranslated_data();
    void everyShownTextTranslated();
};

namespace {
// The messages of a .ts file that are not done: unfinished or empty, or
// left over from sources that no longer hold them.
QStringList notDone(const QString& tsPath)
{
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {u"cannot read "_s + tsPath};
    QStringList found;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == u"name"_s) {
            context = xml.readElementText();
        } else if (name == u"source"_s) {
            source = xml.readElementText();
        } else if (name == u"translation"_s) {
            const QString what = context + u": "_s + source;
            const QString type = xml.attributes().value(u"type"_s).toString();
            // Its text, or one text per plural form.
            QStringList texts{QString()};
            while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::EndElement &&
                                     xml.name() == u"translation"_s)) {
                if (xml.isStartElement() && xml.name() == u"numerusform"_s)
                    texts.append(xml.readElementText());
                else if (xml.isCharacters())
                    texts.first() += xml.text();
            }
            if (texts.size() > 1)
                texts.removeFirst();
            if (!type.isEmpty())
                found << what + u" ("_s + type + u")"_s;
            else if (texts.contains(QString()))
                found << what + u" (empty)"_s;
        }
    }
    if (xml.hasError())
        found << tsPath + u": "_s + xml.errorString();
    return found;
}
} // namespace

void TestTranslations::everyShownTextTranslated_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<bool>("pluralOnly");
    const QStringList files = QDir(QStringLiteral(QUENDRIX_TS_DIR))
                                  .entryList({u"quendrix_*.ts"_s}, QDir::Files, QDir::Name);
    QVERIFY(files.contains(u"quendrix_ar.ts"_s));
    QVERIFY(files.contains(u"quendrix_en.ts"_s));
    // The English catalogue holds only the plural forms of the English sources.
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << file << (file == u"quendrix_en.ts"_s);
}

void TestTranslations::everyShownTextTranslated()
{
    QFETCH(QString, catalogue);
    QFETCH(bool, pluralOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(catalogue);
    QVERIFY(QFile::copy(QStringLiteral(QUENDRIX_TS_DIR) + u'/' + catalogue, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QStringList args{u"-locations"_s, u"none"_s, u"@"_s + QStringLiteral(QUENDRIX_SHOWN_SOURCES),
                     u"-ts"_s, copy};
    if (pluralOnly)
        args.prepend(u"-pluralonly"_s);
    QProcess lupdate;
    lupdate.start(QStringLiteral(QUENDRIX_LUPDATE), args);
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAllStandardError().constData());
    // lupdate found the sources: a list it could not read would leave nothing to check.
    QVERIFY2(lupdate.readAllStandardOutput().contains("already existing"),
             "lupdate read no source text");
    const QStringList missing = notDone(copy);
    QVERIFY2(missing.isEmpty(),
             qPrintable(u"Not translated in "_s + catalogue + u" (Qt Linguist, then rebuild):\n"_s +
                        missing.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "TestTranslations.moc"
