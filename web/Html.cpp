/*
 * Escapes text for a page and values for a link's query, each call standing alone.
 */
#include "Html.h"

#include <QUrl>

namespace quendrix::web {

QString html(const QString& text)
{
    QString out;
    // Room for an eighth more, so 80 characters reserve 90; with more entities the string simply
    // grows.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString queryValue(const QString& value)
{
    // Percent-encoded output is plain ASCII, so Latin-1 loses nothing; & becomes %26 and a space
    // %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace quendrix::web
