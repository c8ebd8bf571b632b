/*
 * Checks a page's query and turns it into a PageRequest, or into the English text of a refusal.
 * readPageRequest first collects the raw values, then checks station, café and kind, and last lets
 * readPeriod work out the days from today's date. The first failed check ends it, so a request
 * that is returned has passed them all.
 */
#include "PageRequest.h"

#include <QCoreApplication>

namespace quendrix::web {

namespace {
QString refused()
{
    return QString::fromLatin1(QT_TRANSLATE_NOOP("Web", "The request was refused."));
}

// yyyy-MM-dd exactly, or the date boxes' format: no times, no other forms.
std::optional<QDate> dateOf(const QString& text, const RegionalSettings& regional)
{
    QDate d;
    if (text.size() == 10)
        d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Ten characters may also be the regional form: 15/01/2026 fails the first format and is read
    // here.
    if (!d.isValid())
        d = regional.locale().toDate(text, dateBoxFormat(regional));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Refuses control characters and invisible format characters such as direction marks. An empty
// name passes and means every station.
bool isStationName(const QString& name)
{
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return true;
}
} // namespace

QString periodWord(PageRequest::Period period)
{
    switch (period) {
    case PageRequest::Period::Today:
        return QStringLiteral("today");
    case PageRequest::Period::Week:
        return QStringLiteral("week");
    case PageRequest::Period::Month:
        return QStringLiteral("month");
    case PageRequest::Period::Range:
        return QStringLiteral("range");
    }
    return {};
}

QString dateBoxFormat(const RegionalSettings& regional)
{
    QString format = regional.shortDateFormat();
    // "dd/MM/yy" becomes "dd/MM/yyyy". A format that already has four is left alone, as the
    // replacement would double it.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

namespace {
// The period's days into r; the refusal's text when it is not one.
std::optional<QString> readPeriod(const QString& period, const QString& from, const QString& to,
                                  const QDate& today, Qt::DayOfWeek firstDayOfWeek,
                                  const RegionalSettings& regional, PageRequest& r)
{
    if (period.isEmpty() || period == QLatin1String("today")) {
        r.period = PageRequest::Period::Today;
        r.from = r.to = today;
    } else if (period == QLatin1String("week")) {
        r.period = PageRequest::Period::Week;
        // Goes back to the latest first day of the week, today included. On a Wednesday (3) with
        // weeks from Saturday (6): (3 - 6 + 7) % 7 = 4 days back. Adding 7 keeps the remainder
        // from being negative.
        r.from = today.addDays(-((today.dayOfWeek() - int(firstDayOfWeek) + 7) % 7));
        r.to = today;
    } else if (period == QLatin1String("month")) {
        r.period = PageRequest::Period::Month;
        r.from = QDate(today.year(), today.month(), 1);
        r.to = today;
    } else if (period == QLatin1String("range")) {
        r.period = PageRequest::Period::Range;
        const auto f = dateOf(from, regional);
        const auto t = dateOf(to, regional);
        if (!f || !t || *t < *f)
            return refused();
        // Both ends count as days, so a distance of 3659 is a range of 3660 days, the longest
        // accepted.
        if (f->daysTo(*t) >= maxRangeDays)
            return QString::fromLatin1(QT_TRANSLATE_NOOP("Web", "A range is at most ten years."));
        r.from = *f;
        r.to = *t;
    } else {
        return refused();
    }
    return std::nullopt;
}
} // namespace

std::variant<PageRequest, QString> readPageRequest(const QUrlQuery& query, const QDate& today,
                                                   Qt::DayOfWeek firstDayOfWeek,
                                                   const RegionalSettings& regional)
{
    PageRequest r;
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QString period, from, to, cafe, kind;
    bool stationGiven = false;
    // The length check covers unknown keys too, which are otherwise ignored. Of a repeated key the
    // last value counts.
    for (const auto& [key, value] : items) {
        if (value.size() > maxValueLength)
            return refused();
        if (key == QLatin1String("period"))
            period = value;
        else if (key == QLatin1String("from"))
            from = value;
        else if (key == QLatin1String("to"))
            to = value;
        else if (key == QLatin1String("cafe"))
            cafe = value;
        else if (key == QLatin1String("station")) {
            r.station = value;
            stationGiven = true;
        } else if (key == QLatin1String("kind"))
            kind = value;
    }
    if (stationGiven && !isStationName(r.station))
        return refused();
    if (!cafe.isEmpty()) {
        r.cafe = QUuid::fromString(cafe);
        // 36 characters is an id without braces, the form the page's own café options send;
        // fromString alone would also take braces.
        if (r.cafe.isNull() || cafe.size() != 36)
            return refused();
    }
    if (!kind.isEmpty()) {
        r.kind = eventKindFromCode(kind);
        if (!r.kind)
            return refused();
    }
    // from and to are read for "range" only. The form sends its date boxes with every period, so
    // their contents must not matter for the others.
    if (const auto refusal = readPeriod(period, from, to, today, firstDayOfWeek, regional, r))
        return *refusal;
    return r;
}

} // namespace quendrix::web
