#pragma once

// A PDF's text as a reader sees it, to check what the printed pages say.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace quendrix::test {

// What a test of printed pages lacks on this computer to read them back,
// empty when nothing: its initTestCase checks it once, so a missing reader
// fails there with the fix instead of as a PDF with no text in every case.
inline QString pdfReaderMissing()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return {};
    return QStringLiteral("pdftotext (poppler-utils) is needed: tools/install-deps.sh installs it");
}

// The whole text (pages split by form feeds), with Arabic presentation forms
// turned back into plain letters and pdftotext's direction marks taken out;
// empty when pdftotext cannot read the file.
inline QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text;
}

// The same, one string per page.
inline QStringList pdfPages(const QString& file)
{
    QStringList pages = pdfText(file).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace quendrix::test
