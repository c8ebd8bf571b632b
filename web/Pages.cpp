/*
 * Builds the whole HTML of the takings, events, login and message pages, and their style sheet, as
 * strings. The two report pages are put together in the same order: head, header with links,
 * filters form, then figures, with the ReportTable tables going through tableHtml. Each page
 * function closes the tags that head and header left open. Texts are translated through the
 * frame's PageLanguage, dates and amounts are written with its regional settings, and values are
 * passed through html() where they enter the markup.
 */
#include "Pages.h"

#include "Html.h"
#include "PageLanguage.h"
#include "RegionalSettings.h"
#include "ReportTable.h"
#include "ServerTexts.h"
#include "TakingsChart.h"

#include <QCoreApplication>

namespace quendrix::web {

namespace {

// Leaves html and body open for the caller to close. lang and dir come from the page's language,
// and dir is what the style sheet's start and end sides follow.
QString head(const PageLanguage& l, const QString& title)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\" dir=\"%2\"><head><meta "
                          "charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
                          "initial-scale=1\"><title>%3</title><link rel=\"stylesheet\" "
                          "href=\"/style.css\"></head><body>")
        .arg(l.code(), l.rightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr"),
             html(title));
}

// What a stored usage kind is called on the page; any other text as it is.
QString kindShown(const PageLanguage& l, const QString& stored)
{
    // Only these two stored words have a translation; a kind with any other name is shown just as
    // it was stored.
    if (stored == storedGamesWord)
        return l.shown(gamesText);
    if (stored == storedInternetWord)
        return l.shown(internetText);
    return stored;
}

QString languageName(const QString& code)
{
    // Each language by its own name, so the owner finds theirs.
    if (code == QLatin1String("en"))
        return QStringLiteral("English");
    // Qt may know no native name for a code; the code itself is then the link's text, so the link
    // is never blank.
    const QString name = QLocale(code).nativeLanguageName();
    return name.isEmpty() ? code : name;
}

// Opens main after the bar, so a page that uses it must end with the closing tags of main, body
// and html. The login and message pages do not call it and open a main of their own.
QString header(const PageFrame& f)
{
    const PageLanguage& l = f.language;
    // Both links carry the current query, so the chosen café and period stay when the owner
    // changes page. The values go into one arg call, which replaces in a single pass: a percent
    // sign in the query, as in %20, is not taken for a place marker.
    QString out =
        QStringLiteral("<header><nav><a href=\"/?%1\">%2</a> <a href=\"/events?%1\">%3</a>")
            .arg(html(f.query), html(l.text(QT_TRANSLATE_NOOP("Web", "Takings"))),
                 html(l.text(QT_TRANSLATE_NOOP("Web", "Events"))));
    for (const QString& code : f.languages) {
        // The current language needs no link to itself.
        if (code == l.code())
            continue;
        // With the query "period=week" the link becomes "period=week&lang=ar"; without a query it
        // is just "lang=ar". The page's choice of café and days survives the switch. The joined
        // text is escaped afterwards, so the added & is escaped with the rest.
        const QString query = f.query.isEmpty() ? QStringLiteral("lang=") + code
                                                : f.query + QStringLiteral("&lang=") + code;
        out += QStringLiteral(" <a href=\"%1?%2\" lang=\"%3\" hreflang=\"%3\">%4</a>")
                   .arg(html(f.path), html(query), html(code), html(languageName(code)));
    }
    // Logging out is a POST form and not a link, so a browser that fetches links ahead does not
    // end the session.
    out += QStringLiteral(
               "</nav><form method=\"post\" action=\"/logout\"><span class=\"owner\">%1</span> "
               "<button type=\"submit\">%2</button></form></header><main>")
               .arg(html(f.owner), html(l.text(QT_TRANSLATE_NOOP("Web", "Log out"))));
    return out;
}

// The value is what the query will carry and shown is what the owner reads; both are escaped, as
// café names come from head office's data.
QString option(const QString& value, const QString& shown, bool selected)
{
    return QStringLiteral("<option value=\"%1\"%2>%3</option>")
        .arg(html(value), selected ? QStringLiteral(" selected") : QString(), html(shown));
}

// The filters form: café, period and range (and the events' own filters).
QString filters(const PageFrame& f, const PageRequest& r, const QList<HeadOfficeCafe>& cafes,
                bool events)
{
    const PageLanguage& l = f.language;
    QString out =
        QStringLiteral("<form class=\"filters\" method=\"get\" action=\"%1\">").arg(html(f.path));
    // The field names of this form (cafe, period, from, to, station, kind) are the keys
    // readPageRequest looks for; a key renamed on one side only is ignored there without an error.
    out += QStringLiteral("<label>%1 <select name=\"cafe\">").arg(html(l.shown(cafeHeaderText)));
    // The empty value means every café: readPageRequest leaves the id null for it, and a null id
    // selects this option again.
    out += option(QString(), l.shown(allCafesText), r.cafe.isNull());
    // Ids are written without braces, 36 characters, the only length readPageRequest accepts.
    for (const HeadOfficeCafe& c : cafes)
        out += option(c.id.toString(QUuid::WithoutBraces), c.name, c.id == r.cafe);
    out += QStringLiteral("</select></label><label>%1 <select name=\"period\">")
               .arg(html(l.text(QT_TRANSLATE_NOOP("Web", "Period"))));
    using P = PageRequest::Period;
    // The macro only marks the texts for the translation tools; l.text looks them up when the page
    // is made. periodWord gives the same words that readPeriod compares with.
    for (const auto& [period, source] :
         {std::pair{P::Today, QT_TRANSLATE_NOOP("Web", "Today")},
          std::pair{P::Week, QT_TRANSLATE_NOOP("Web", "This week")},
          std::pair{P::Month, QT_TRANSLATE_NOOP("Web", "This month")},
          std::pair{P::Range, QT_TRANSLATE_NOOP("Web", "From – to")}})
        out += option(periodWord(period), l.text(source), r.period == period);
    // Text boxes in the page's own date format: a date input would show the
    // browser's order (01/15/2026) beside the page's (15/01/2026).
    const QString boxFormat = dateBoxFormat(f.regional);
    const QLocale locale = f.regional.locale();
    // A pattern filled in steps: the first arg call takes %1 to %3, the next ones %4 and %5, since
    // each single arg fills the lowest marker left. The order of the calls below matters.
    const QString box =
        QStringLiteral("<label>%1 <input type=\"text\" name=\"%2\" value=\"%3\" maxlength=\"%4\" "
                       "size=\"11\" autocomplete=\"off\"%5></label>");
    // A format with a month name, such as "dd MMM yyyy", needs letters, so the numeric keypad is
    // asked for only when the month is in digits.
    const QString numeric = boxFormat.contains(QLatin1String("MMM"))
                                ? QString()
                                : QStringLiteral(" inputmode=\"numeric\"");
    out += QLatin1String("</select></label>");
    // The boxes show the days the page was made for, whatever the period, so switching to a range
    // starts from them. The text is written in boxFormat with the regional locale, the same pair
    // dateOf reads it back with.
    out += box.arg(html(l.text(QT_TRANSLATE_NOOP("Web", "From"))), QStringLiteral("from"),
                   html(locale.toString(r.from, boxFormat)))
               .arg(maxValueLength)
               .arg(numeric);
    out += box.arg(html(l.text(QT_TRANSLATE_NOOP("Web", "To"))), QStringLiteral("to"),
                   html(locale.toString(r.to, boxFormat)))
               .arg(maxValueLength)
               .arg(numeric);
    if (events) {
        // maxlength is the limit readPageRequest has for a value, so the box does not let a name
        // grow until it is refused. The station goes in with the last arg call, so a percent sign
        // typed in it cannot be taken for a later marker.
        out += QStringLiteral("<label>%1 <input type=\"text\" name=\"station\" maxlength=\"%2\" "
                              "value=\"%3\"></label><label>%4 <select name=\"kind\">")
                   .arg(html(l.shown(computerHeaderText)))
                   .arg(maxValueLength)
                   .arg(html(r.station), html(l.shown(eventHeaderText)));
        // Selected when no kind is set. An unset r.kind equals none of the kinds below, so "All"
        // and a kind are never both selected.
        out += option(QString(), l.text(QT_TRANSLATE_NOOP("Web", "All")), !r.kind);
        // The code goes into the query and is read back by eventKindFromCode; the title is only
        // for the eye.
        for (const EventKind k : allEventKinds())
            out += option(eventKindCode(k), l.shown(eventKindTitle(k)), r.kind == k);
        out += QLatin1String("</select></label>");
    }
    out += QStringLiteral("<button type=\"submit\">%1</button></form>")
               .arg(html(l.text(QT_TRANSLATE_NOOP("Web", "Show"))));
    return out;
}

// A table of the reports window as HTML: headers and the texts the windows
// show translated, every cell escaped. shownColumn: a column of shown texts
// (the events' kinds); the total row's title is one too.
QString tableHtml(const PageFrame& f, const ReportTable& t, int shownColumn = -1,
                  bool kinds = false)
{
    const PageLanguage& l = f.language;
    QString out = QStringLiteral("<section><h2>%1</h2><div class=\"scroll\"><table><thead><tr>")
                      .arg(html(l.shown(t.title)));
    for (const QString& h : t.headers)
        out += QStringLiteral("<th>%1</th>").arg(html(l.shown(h)));
    out += QLatin1String("</tr></thead><tbody>");
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        const QVariantList& row = t.rows[r];
        // Both tests are needed: a station or café that happens to bear the total's title is still
        // an ordinary row unless it stands last. value(0) also copes with a row without cells.
        const bool total = row.value(0).toString() == totalRowTitle() && r == t.rows.size() - 1;
        out += total ? QStringLiteral("<tr class=\"total\">") : QStringLiteral("<tr>");
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Formats the cell first; translation then looks up the finished text. Only the
            // total's title, the shown column and the usage kinds are translated, so a station
            // named like one of the programs' texts keeps its name.
            QString text = displayText(row[c], f.regional);
            if ((total && c == 0) || c == shownColumn)
                text = l.shown(text);
            else if (kinds && c == 0)
                text = kindShown(l, text);
            // Names may be Latin or Arabic: each text cell takes the
            // direction of its own text, so "<b> & Co" keeps its order in
            // an Arabic page; numbers stand at the far end. The row's name
            // (first column) stays on one line.
            out += isNumberCell(row[c]) ? QStringLiteral("<td class=\"n\">%1</td>").arg(html(text))
                   : c == 0
                       ? QStringLiteral("<td dir=\"auto\" class=\"name\">%1</td>").arg(html(text))
                       : QStringLiteral("<td dir=\"auto\">%1</td>").arg(html(text));
        }
        out += QLatin1String("</tr>");
    }
    // Closes the scroll box and the section opened with the title; a table without rows still
    // shows its headers.
    out += QLatin1String("</tbody></table></div></section>");
    return out;
}

// The days are named even for a period such as today, where both dates are the same. The
// translation must keep %1 and %2, but may put them in another order.
QString rangeTitle(const PageFrame& f, const PageRequest& r)
{
    return f.language.text(QT_TRANSLATE_NOOP("Web", "From %1 to %2"))
        .arg(f.regional.shortDate(r.from), f.regional.shortDate(r.to));
}

QString runningHtml(const PageFrame& f, const QList<RunningStation>& running)
{
    const PageLanguage& l = f.language;
    QString out = QStringLiteral("<section id=\"running\"><h2>%1</h2>")
                      .arg(html(l.text(QT_TRANSLATE_NOOP("Web", "Stations running now"))));
    // Returns early with a sentence in place of an empty table, closing the section itself.
    if (running.isEmpty())
        return out + QStringLiteral("<p>%1</p></section>")
                         .arg(html(l.text(QT_TRANSLATE_NOOP("Web", "No station is running."))));
    out += QStringLiteral("<div class=\"scroll\"><table><thead><tr><th>%1</th><th>%2</th>"
                          "<th>%3</th><th>%4</th><th>%5</th></tr></thead><tbody>")
               .arg(html(l.shown(cafeHeaderText)), html(l.shown(computerHeaderText)),
                    html(l.shown(slotHeaderText)), html(l.text(QT_TRANSLATE_NOOP("Web", "Since"))),
                    html(l.text(QT_TRANSLATE_NOOP("Web", "Until"))));
    for (const RunningStation& s : running) {
        // Slots count from 0 in the data and from 1 on the page: slot 0 is shown as 1. Names and
        // times take the direction of their own text, as in tableHtml, while the slot stands at
        // the far end like other numbers.
        out +=
            QStringLiteral("<tr><td dir=\"auto\">%1</td><td dir=\"auto\" class=\"name\">%2</td><td "
                           "class=\"n\">%3</td>"
                           "<td dir=\"auto\">%4</td><td dir=\"auto\">%5</td></tr>")
                .arg(html(s.cafe), html(s.station), QString::number(s.slot + 1),
                     html(displayText(s.since, f.regional)),
                     html(displayText(s.until, f.regional)));
    }
    return out + QLatin1String("</tbody></table></div></section>");
}
} // namespace

// Every figure comes from the one page.takings read, so the summary, the chart and the three
// tables agree with each other. The running stations are a separate read and show the present,
// even when the chosen range lies in the past.
QString takingsPageHtml(const PageFrame& f, const TakingsPage& page)
{
    const PageLanguage& l = f.language;
    const TakingsReport& report = page.takings.report;
    QString out = head(l, l.text(QT_TRANSLATE_NOOP("Web", "Takings"))) + header(f);
    out += filters(f, page.request, page.cafes, false);
    // The six values go in by one arg call, so a percent sign in a translated text does not
    // disturb the later markers. Blocks and minutes are plain whole numbers; only the amount
    // follows the regional number format.
    out += QStringLiteral("<section class=\"summary\"><h1>%1</h1><p class=\"amount\">%2</p>"
                          "<p>%3: %4 · %5: %6</p></section>")
               .arg(html(rangeTitle(f, page.request)),
                    html(f.regional.numberText(report.total.amount)),
                    html(l.shown(blocksHeaderText)), QString::number(report.total.blocks),
                    html(l.shown(minutesHeaderText)), QString::number(report.total.minutes));
    // The result is SVG markup and goes in as it is; html() would show its tags as text. The
    // direction is handed over because the drawing does not mirror through the style sheet.
    out += takingsChartSvg(report, f.regional, l.rightToLeft(),
                           l.text(QT_TRANSLATE_NOOP("Web", "Takings")));
    out += runningHtml(f, page.running);
    // The total is passed in from the report, so the café table closes with the same sum as the
    // summary above.
    out += tableHtml(f, takingsByCafeTable(page.takings.byCafe, report.total));
    // The last argument has the first column read as usage kinds, so the stored words for games
    // and internet appear in the page's language.
    out += tableHtml(f, takingsByKindTable(report), -1, true);
    out += tableHtml(f, takingsByStationTable(report));
    out += QLatin1String("</main></body></html>\n");
    return out;
}

// Like the takings page, but with the station and kind filters in the form and a single table.
QString eventsPageHtml(const PageFrame& f, const EventsPage& page)
{
    const PageLanguage& l = f.language;
    QString out = head(l, l.text(QT_TRANSLATE_NOOP("Web", "Events"))) + header(f);
    out += filters(f, page.request, page.cafes, true);
    out += QStringLiteral("<h1>%1</h1>").arg(html(rangeTitle(f, page.request)));
    // Set when the read stopped at its limit. Without this line the owner could take a shortened
    // list for the whole range.
    if (page.cut)
        out += QStringLiteral("<p class=\"cut\">%1</p>")
                   .arg(html(l.text(
                       QT_TRANSLATE_NOOP("Web", "Only the first events are shown: choose a shorter "
                                                "range or a café."))));
    const bool withCafe = page.request.cafe.isNull();
    // Columns count from 0. With every café shown, a café column moves the event's kind from 3 to
    // 4; the index must follow eventsTable's layout, or another column would be looked up for
    // translation.
    out += tableHtml(f, eventsTable(page.events, withCafe), withCafe ? 4 : 3);
    out += QLatin1String("</main></body></html>\n");
    return out;
}

// The message is already in the page's language; an empty one gives the plain form without an
// error line.
QString loginPageHtml(const PageLanguage& l, const QString& message)
{
    QString out = head(l, l.text(QT_TRANSLATE_NOOP("Web", "Log in")));
    out += QStringLiteral("<main class=\"login\"><h1>Quendrix</h1>");
    if (!message.isEmpty())
        out += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(html(message));
    // The hidden lang field sends the page's language along with the login, so it is not lost in
    // the POST. The name box stops at 64 characters, the longest name OwnerStore accepts.
    out += QStringLiteral("<form method=\"post\" action=\"/login\"><input type=\"hidden\" "
                          "name=\"lang\" value=\"%1\"><label>%2 <input name=\"name\" "
                          "autocomplete=\"username\" required maxlength=\"64\"></label><label>%3 "
                          "<input name=\"password\" type=\"password\" "
                          "autocomplete=\"current-password\" required></label><button "
                          "type=\"submit\">%4</button></form></main></body></html>\n")
               .arg(html(l.code()), html(l.text(QT_TRANSLATE_NOOP("Web", "Name"))),
                    html(l.text(QT_TRANSLATE_NOOP("Web", "Password"))),
                    html(l.text(QT_TRANSLATE_NOOP("Web", "Log in"))));
    return out;
}

// The message is both the window title and the body. There is no header here: it would need a
// PageFrame with owner and query, which a refusal or a failed read may not have.
QString messagePageHtml(const PageLanguage& l, const QString& message)
{
    return head(l, message) +
           QStringLiteral("<main class=\"login\"><p class=\"error\">%1</p><p><a href=\"/\">%2</a>"
                          "</p></main></body></html>\n")
               .arg(html(message), html(l.text(QT_TRANSLATE_NOOP("Web", "Back"))));
}

// Holds nothing that depends on the owner or language, so one sheet serves every page; head links
// to it. Neighbouring literals are joined without a space, so a rule split over two lines must
// bring its own: "space-" and "between" become one word. Its class names must match those written
// above and in the chart's markup. The chart is fixed to left-to-right, because takingsChartSvg is
// given the page's direction itself.
QByteArray styleSheet()
{
    // Phone first: one column, tables that scroll sideways on their own;
    // logical properties so the right-to-left page mirrors by itself.
    return QByteArrayLiteral(
        "*{box-sizing:border-box}"
        "body{margin:0;font:16px/1.4 'Noto Sans Arabic','Noto Sans',sans-serif;color:#1b1b1b;"
        "background:#f5f6f8}"
        "header{display:flex;flex-wrap:wrap;gap:.5rem;align-items:center;justify-content:space-"
        "between;"
        "padding:.5rem .75rem;background:#17324d;color:#fff}"
        "header a{color:#fff;margin-inline-end:.75rem}header form{margin:0}"
        ".owner{margin-inline-end:.5rem}"
        "main{padding:.75rem;max-width:60rem;margin:0 auto}"
        "h1{font-size:1.2rem;margin:.25rem 0}h2{font-size:1.05rem;margin:1rem 0 .4rem}"
        ".filters{display:flex;flex-wrap:wrap;gap:.5rem;align-items:end;margin-bottom:.75rem}"
        ".filters label{display:flex;flex-direction:column;font-size:.85rem;flex:1 1 9rem}"
        // A date box as wide as its label, not as its own default width.
        ".filters input{width:100%}"
        "input,select,button{font:inherit;padding:.35rem;min-height:2.4rem}"
        "button{background:#1f6feb;color:#fff;border:0;border-radius:.3rem;padding:.35rem .9rem}"
        ".summary{background:#fff;border-radius:.4rem;padding:.6rem .75rem}"
        ".amount{font-size:2rem;font-weight:700;margin:.1rem 0}"
        ".chart{width:100%;height:auto;max-height:16rem;background:#fff;border-radius:.4rem;"
        "margin-top:.75rem;direction:ltr}"
        ".chart rect{fill:#1f6feb}.chart .axis{stroke:#999}.chart text{font-size:13px;fill:#444}"
        ".scroll{overflow-x:auto;background:#fff;border-radius:.4rem}"
        "table{border-collapse:collapse;width:100%}"
        "th,td{padding:.35rem .5rem;border-bottom:1px solid #e3e5e8;text-align:start}"
        "td.n{text-align:end;font-variant-numeric:tabular-nums;white-space:nowrap}"
        // A station's name ("PC-12") broken at its hyphen reads as two; the
        // table scrolls sideways instead.
        "td.name{white-space:nowrap}"
        "tr.total td{font-weight:700}"
        ".login{max-width:22rem}.login form{display:flex;flex-direction:column;gap:.75rem}"
        ".login label{display:flex;flex-direction:column}"
        ".error{color:#a40e26;font-weight:600}.cut{color:#7a4b00}");
}

} // namespace quendrix::web
