/*
 * Writes a ReportTable as CSV, from single cell to saved file. saveCsv takes the bytes from toCsv,
 * which passes the headers and then each row through csvField, so headers get the same apostrophe
 * and quotes as cells. The table's title is not written.
 */
#include "ReportCsv.h"

#include "LocalFiles.h"
#include "ReportTable.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace quendrix {

namespace {
bool startsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Only the first character counts. The text -5 becomes '-5, while a numeric cell of -5 has
    // already left csvField as a plain number.
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

QString quoted(const QString& text)
{
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                             text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needsQuotes)
        return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}
} // namespace

QString csvField(const QVariant& cell)
{
    // A null cell still takes its place between the commas, so later cells stay under their
    // headers.
    if (cell.isNull())
        return {};
    switch (cell.typeId()) {
    case QMetaType::Double:
        // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
        return QLocale::c().toString(cell.toDouble(), 'g', 15);
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(cell.toLongLong());
    case QMetaType::QDate:
        return cell.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return cell.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default:
        break;
    }
    // The apostrophe goes in before the quoting, so it lands inside the quotes: =1,2 becomes
    // "'=1,2".
    QString text = cell.toString();
    if (startsLikeFormula(text))
        text.prepend(QLatin1Char('\''));
    return quoted(text);
}

QByteArray toCsv(const ReportTable& table)
{
    QString text;
    const auto record = [&text](const QVariantList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += csvField(cells[i]);
        }
        text += QLatin1String("\r\n");
    };
    QVariantList headers;
    for (const QString& h : table.headers)
        headers << h;
    record(headers);
    for (const QVariantList& row : table.rows)
        record(row);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString saveCsv(const ReportTable& table, const QString& localPath, const QString& shownPath)
{
    const IoResult saved = saveLocalFile(localPath, shownPath, toCsv(table));
    return saved.ok() ? QString() : saved.error;
}

} // namespace quendrix
