#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace quendrix {

// Dates, times and decimal numbers as the regional settings give them at the
// moment of the call. By default it follows the system; tests fix a locale
// and change the formats as an operator would.
class RegionalSettings {
public:
    RegionalSettings() = default;
    explicit RegionalSettings(QLocale locale);

    void setShortDateFormat(const QString& format) { m_shortDate = format; }
    void setLongTimeFormat(const QString& format) { m_longTime = format; }

    QLocale locale() const;
    QString shortDateFormat() const;
    // The locale's long time format without a time zone: the time of day only.
    QString longTimeFormat() const;

    QString shortDate(const QDate& date) const;
    QString longTime(const QTime& time) const;

    // A chart's labels: the short date without its year, or without its
    // day, so they read as the day keys, the tables and the date boxes do.
    QString dayAndMonth(const QDate& date) const;
    QString monthAndYear(const QDate& date) const;

    // A decimal text with the regional decimal separator (no thousands
    // separators), read in extended precision; empty for anything that is not
    // a finite number, the empty text included.
    std::optional<long double> toNumber(const QString& text) const;
    // A number in its shortest general form (at most fifteen significant
    // digits, no grouping) with the regional decimal separator: 7.5, 15, 0.1.
    QString numberText(double value) const;

private:
    std::optional<QLocale> m_locale;
    QString m_shortDate;
    QString m_longTime;
};

} // namespace quendrix
