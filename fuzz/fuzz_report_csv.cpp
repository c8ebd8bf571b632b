// The owner's reports as CSV, and the numbers of the report grid. Any table of
// texts, numbers, dates and times the reports may hold: its CSV is UTF-8 with
// a byte order mark and CR LF records, and a strict RFC 4180 reader gets back
// every cell, each text in front of a formula sign behind an apostrophe, each
// number within its fifteen written digits. A number of amount size shown in
// the grid reads back in the same regional settings.

#include "FuzzSupport.h"
#include "RegionalSettings.h"
#include "ReportCsv.h"
#include "ReportTable.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace quendrix;

namespace {

// What a spreadsheet does with the file: fields split at commas, records
// ended by CR LF, quoted fields with doubled quotes. Anything else (a bare
// quote, a lone CR or LF outside quotes, no CR LF at the end) is refused.
std::optional<QList<QStringList>> readCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) == u'"') {
            for (++i;; ++i) {
                if (i >= n)
                    return std::nullopt;
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i);
            }
        } else {
            for (; i < n && text.at(i) != u',' && text.at(i) != u'\r'; ++i) {
                if (text.at(i) == u'"' || text.at(i) == u'\n')
                    return std::nullopt;
                field += text.at(i);
            }
        }
        if (i >= n)
            return std::nullopt;
        record << field;
        field.clear();
        if (text.at(i) == u',') {
            ++i;
            if (i >= n)
                return std::nullopt;
        } else if (i + 1 < n && text.at(i) == u'\r' && text.at(i + 1) == u'\n') {
            records << record;
            record.clear();
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return records;
}

bool startsLikeFormula(const QString& text)
{
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

// Equal within the fifteen significant digits a number is written with.
bool nearlyEqual(long double back, double value)
{
    if (back == value)
        return true;
    return std::fabs(back - value) <= std::fabs(value) * 1e-14L;
}

void checkNumberField(const QString& field, double value)
{
    if (std::isnan(value)) {
        FUZZ_CHECK(field == QStringLiteral("nan"));
        return;
    }
    const QByteArray ascii = field.toLatin1();
    char* end = nullptr;
    // In extended precision: the largest doubles round up beyond the double range.
    const long double back = std::strtold(ascii.constData(), &end);
    FUZZ_CHECK(!ascii.isEmpty() && end == ascii.constData() + ascii.size());
    FUZZ_CHECK(nearlyEqual(back, value));
}

void checkField(const QString& field, const QVariant& cell)
{
    if (cell.isNull()) {
        FUZZ_CHECK(field.isEmpty());
        return;
    }
    switch (cell.typeId()) {
    case QMetaType::Double:
        checkNumberField(field, cell.toDouble());
        return;
    case QMetaType::LongLong:
    case QMetaType::Int: {
        bool ok = false;
        FUZZ_CHECK(field.toLongLong(&ok) == cell.toLongLong() && ok);
        return;
    }
    case QMetaType::QDate:
        FUZZ_CHECK(QDate::fromString(field, Qt::ISODate) == cell.toDate());
        return;
    case QMetaType::QDateTime: {
        // The time of the counter's zone, without the zone: compared as such.
        const QDateTime local = cell.toDateTime().toLocalTime();
        FUZZ_CHECK(field.size() == 23 && field.at(10) == u' ');
        FUZZ_CHECK(QDate::fromString(field.left(10), Qt::ISODate) == local.date());
        FUZZ_CHECK(QTime::fromString(field.mid(11), QStringLiteral("HH:mm:ss.zzz")) ==
                   local.time());
        return;
    }
    default: {
        const QString text = cell.toString();
        FUZZ_CHECK(field == (startsLikeFormula(text) ? QLatin1Char('\'') + text : text));
        FUZZ_CHECK(!startsLikeFormula(field));
        return;
    }
    }
}

// The grid's numbers read back in the regional settings they are shown in,
// for the sizes written without an exponent (every amount and tariff).
void checkShownNumber(double value, const RegionalSettings& regional)
{
    const QString shown = displayText(value, regional);
    FUZZ_CHECK(!shown.isEmpty());
    const double size = std::fabs(value);
    if (!(value == 0 || (size >= 1e-4 && size < 1e15)))
        return;
    const std::optional<long double> back = regional.toNumber(shown);
    FUZZ_CHECK(back && nearlyEqual(*back, value));
}

const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);

QVariant cell(fuzz::Input& in)
{
    const std::uint8_t kind = in.byte() % 10;
    switch (kind) {
    case 0:
        return QVariant();
    case 1: { // any bits
        const std::uint64_t bits = in.number(8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case 2: // an amount in cents, either sign
        return double(std::int32_t(in.number(4))) / 100.0;
    case 3:
        return qint64(in.number(8));
    case 4:
        return int(std::int32_t(in.number(4)));
    case 5: // a day of the years 1 to 9999
        return QDate(1, 1, 1).addDays(qint64(in.number(3) % 3652059));
    case 6: { // a moment of the years 1 to 9998, to the millisecond
        const qint64 ms = qint64(in.number(6) % 315537897600000ull);
        return QDateTime(QDate(1, 1, 2), QTime(0, 0), Qt::UTC).addMSecs(ms);
    }
    default:
        return QString::fromUtf8(in.part());
    }
}

RegionalSettings regional(std::uint8_t pick)
{
    static const QList<QLocale> locales{QLocale::c(), QLocale(QLocale::French, QLocale::France),
                                        QLocale(QLocale::Arabic, QLocale::Egypt),
                                        QLocale(QLocale::Arabic, QLocale::Algeria),
                                        QLocale(QLocale::German, QLocale::Germany)};
    return RegionalSettings(locales.at(pick % locales.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const int columns = 1 + in.byte() % 6;
    const RegionalSettings shownIn = regional(in.byte());
    ReportTable table;
    for (int c = 0; c < columns; ++c)
        table.headers << QString::fromUtf8(in.part());
    while (!in.atEnd()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << cell(in);
        table.rows << row;
    }

    const QByteArray bytes = toCsv(table);
    FUZZ_CHECK(bytes.startsWith("\xEF\xBB\xBF"));
    const QByteArray body = bytes.mid(3);
    const QString text = QString::fromUtf8(body);
    FUZZ_CHECK(text.toUtf8() == body); // well-formed UTF-8 throughout
    const std::optional<QList<QStringList>> records = readCsv(text);
    FUZZ_CHECK(records);
    FUZZ_CHECK(records->size() == 1 + table.rows.size());
    for (qsizetype r = 0; r < records->size(); ++r) {
        const QStringList& fields = records->at(r);
        FUZZ_CHECK(fields.size() == columns);
        for (int c = 0; c < columns; ++c) {
            const QVariant original =
                r == 0 ? QVariant(table.headers.at(c)) : table.rows.at(r - 1).at(c);
            checkField(fields.at(c), original);
            if (original.typeId() == QMetaType::Double)
                checkShownNumber(original.toDouble(), shownIn);
        }
    }
    return 0;
}
