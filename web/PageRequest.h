#pragma once

#include "LedgerEvent.h"
#include "RegionalSettings.h"

#include <QDate>
#include <QUrlQuery>
#include <QUuid>
#include <optional>
#include <variant>

namespace quendrix::web {

// What a page of takings or events asks for, read from its query and
// checked: every value is one of a few words, a date, a café's id or a short
// station name, or the request is refused. Nothing of the query reaches SQL
// but these checked values, and those only as bound values.
struct PageRequest {
    enum class Period { Today, Week, Month, Range };
    Period period = Period::Today;
    QDate from;
    QDate to;
    QUuid cafe; // null: every café
    // The events page's filters, as the reports window has them.
    QString station; // empty: every station
    std::optional<EventKind> kind;
};

// The longest value of a query we read, and the longest range of days.
inline constexpr int maxValueLength = 64;
inline constexpr int maxRangeDays = 3660; // ten years and their leap days

// The request for today's date, or why it is refused: the English source of
// a text of context "Web" that the page translates, never the value itself. firstDayOfWeek: where
// "this week" starts. A range's dates are yyyy-MM-dd (the page's links) or
// in the page's date boxes' format (dateBoxFormat, what the form sends).
std::variant<PageRequest, QString> readPageRequest(const QUrlQuery& query, const QDate& today,
                                                   Qt::DayOfWeek firstDayOfWeek,
                                                   const RegionalSettings& regional);

// The format of the page's date boxes: the regional short date, as the page
// and the reports window write dates, with a two-digit year widened to four
// (so a box's date reads back as the same day). Browsers write a date input
// (type="date") in their own language's order whatever the page says, so
// the boxes are text in this format instead.
QString dateBoxFormat(const RegionalSettings& regional);

// The word of a period in a query: "today", "week", "month", "range".
QString periodWord(PageRequest::Period period);

} // namespace quendrix::web
