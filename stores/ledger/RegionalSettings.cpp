#include "RegionalSettings.h"

#include "DecimalText.h"

#include <QDate>
#include <QTime>

namespace quendrix {

namespace {
// Drops the time zone fields ("t") outside quoted literals, and the blanks
// before them.
QString withoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

// The format without the fields of one letter ('y' the year, 'd' the day)
// and the separator that joined each to the rest: "dd/MM/yyyy" without 'y'
// is "dd/MM", "d MMM yyyy" without 'd' is "MMM yyyy".
QString withoutField(const QString& format, QChar letter)
{
    // Split into fields (runs of one letter) and literals (the rest, quotes
    // kept as they are).
    struct Piece {
        QString text;
        bool field = false;
    };
    QList<Piece> pieces;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        const bool field = !quoted && c.isLetter() && c != QLatin1Char('\'');
        if (!pieces.isEmpty() && pieces.back().field == field &&
            (!field || pieces.back().text.back() == c))
            pieces.back().text += c;
        else
            pieces.append({QString(c), field});
    }
    for (qsizetype i = 0; i < pieces.size();) {
        if (!pieces[i].field || pieces[i].text.front() != letter) {
            ++i;
            continue;
        }
        pieces.removeAt(i);
        if (i < pieces.size() && !pieces[i].field)
            pieces.removeAt(i); // the separator after the field
        else if (i > 0 && !pieces[i - 1].field)
            pieces.removeAt(--i); // or, for the last field, the one before
    }
    QString out;
    for (const Piece& p : pieces)
        out += p.text;
    return out.trimmed();
}
} // namespace

RegionalSettings::RegionalSettings(QLocale locale)
    : m_locale(std::move(locale))
{
}

QLocale RegionalSettings::locale() const
{
    return m_locale ? *m_locale : QLocale::system();
}

QString RegionalSettings::shortDateFormat() const
{
    return m_shortDate.isEmpty() ? locale().dateFormat(QLocale::ShortFormat) : m_shortDate;
}

QString RegionalSettings::longTimeFormat() const
{
    return m_longTime.isEmpty() ? withoutZone(locale().timeFormat(QLocale::LongFormat))
                                : m_longTime;
}

QString RegionalSettings::shortDate(const QDate& date) const
{
    return locale().toString(date, shortDateFormat());
}

QString RegionalSettings::dayAndMonth(const QDate& date) const
{
    return locale().toString(date, withoutField(shortDateFormat(), QLatin1Char('y')));
}

QString RegionalSettings::monthAndYear(const QDate& date) const
{
    return locale().toString(date, withoutField(shortDateFormat(), QLatin1Char('d')));
}

QString RegionalSettings::longTime(const QTime& time) const
{
    return locale().toString(time, longTimeFormat());
}

std::optional<long double> RegionalSettings::toNumber(const QString& text) const
{
    return parseDecimalPrecise(text, locale());
}

QString RegionalSettings::numberText(double value) const
{
    // The general form also hides the last bit of a sum such as 0.1 + 0.2.
    QString text = QLocale::c().toString(value, 'g', 15);
    const QString point = locale().decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

} // namespace quendrix
