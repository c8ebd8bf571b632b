#include "DayKeyDates.h"

#include "RegionalSettings.h"

#include <QStringList>

namespace quendrix {

namespace {
// The numeric short date formats a café's computer is likely to have had.
const char* const kCommonFormats[] = {
    "dd/MM/yyyy", "d/M/yyyy",   "yyyy-MM-dd", "yyyy/MM/dd", "dd.MM.yyyy", "d.M.yyyy", "dd-MM-yyyy",
    "d-M-yyyy",   "MM/dd/yyyy", "M/d/yyyy",   "yyyy.MM.dd", "dd/MM/yy",   "d/M/yy",   "dd.MM.yy",
    "dd-MM-yy",   "MM/dd/yy",   "M/d/yy",     "yy/MM/dd",   "yy-MM-dd",
};

// Arabic-Indic and Eastern Arabic-Indic digits become ASCII ones; direction
// marks and isolates, which some locales put into their dates, go.
QString plainDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            out += QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            out += QChar(u'0' + (u - 0x06F0));
        else if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
                 (u >= 0x2066 && u <= 0x2069))
            continue;
        else
            out += c;
    }
    return out.trimmed();
}

bool hasShortYearOnly(const QString& format)
{
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

QDate withCentury(QDate date, const QString& format)
{
    // Qt reads "yy" as 19yy; the ledger's days are this century's.
    if (date.isValid() && hasShortYearOnly(format) && date.year() < 2000)
        date = date.addYears(100);
    return date;
}
} // namespace

std::optional<QDate> dateOfDayKey(const QString& key, const RegionalSettings& regional)
{
    const QString plain = plainDigits(key);
    if (plain.isEmpty())
        return std::nullopt;
    const QLocale locale = regional.locale();
    QStringList formats{regional.shortDateFormat(), locale.dateFormat(QLocale::ShortFormat),
                        locale.dateFormat(QLocale::LongFormat)};
    for (const char* format : kCommonFormats)
        formats << QString::fromLatin1(format);
    formats.removeDuplicates();
    for (const QString& format : std::as_const(formats)) {
        // The locale reads its own month names; plain digits read in any locale.
        QDate date = withCentury(locale.toDate(key.trimmed(), format), format);
        if (!date.isValid())
            date = withCentury(QDate::fromString(plain, format), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

} // namespace quendrix
