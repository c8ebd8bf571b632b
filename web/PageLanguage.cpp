/*
 * Loads the translation catalogues once and finds, for a request, the language to render in and
 * the text to show. PageLanguages builds its list in the constructor and does not change it
 * afterwards, so the references choose gives out stay good as long as the object lives. A text
 * without a translation falls back to its English source.
 */
#include "PageLanguage.h"

#include "Language.h"

#include <QLocale>
#include <QTranslator>
#include <algorithm>

namespace quendrix::web {

PageLanguage::PageLanguage(QString code, std::shared_ptr<const QTranslator> catalogue)
    : m_code(std::move(code))
    , m_catalogue(std::move(catalogue))
{
}

bool PageLanguage::rightToLeft() const
{
    return QLocale(m_code).textDirection() == Qt::RightToLeft;
}

QString PageLanguage::text(const char* source) const
{
    return shown(QString::fromUtf8(source), "Web");
}

QString PageLanguage::shown(const QString& english, const char* context) const
{
    if (!m_catalogue)
        return english;
    // The English text is the lookup key, so it must match the catalogue's source exactly; an
    // empty result means there is no translation.
    const QString t = m_catalogue->translate(context, english.toUtf8().constData());
    return t.isEmpty() ? english : t;
}

PageLanguages::PageLanguages()
{
    // English stands first and needs no catalogue, so the list is never empty and choose can end
    // with constFirst.
    m_languages << PageLanguage(QStringLiteral("en"), nullptr);
    for (const QString& code : availableLanguages()) {
        if (code == QLatin1String("en"))
            continue;
        auto catalogue = std::make_shared<QTranslator>();
        // A language whose catalogue does not load is left out, so codes does not offer it.
        if (catalogue->load(QStringLiteral(":/i18n/quendrix_") + code))
            m_languages << PageLanguage(code, std::move(catalogue));
    }
}

QStringList PageLanguages::codes() const
{
    QStringList out;
    for (const PageLanguage& l : m_languages)
        out << l.code();
    return out;
}

const PageLanguage* PageLanguages::find(const QString& code) const
{
    for (const PageLanguage& l : m_languages) {
        if (l.code() == code)
            return &l;
    }
    return nullptr;
}

const PageLanguage& PageLanguages::choose(const QString& asked, const QString& cookie,
                                          const QByteArray& acceptLanguage) const
{
    for (const QString& code : {asked, cookie}) {
        if (const PageLanguage* l = find(code))
            return *l;
    }
    // "ar-DZ,ar;q=0.9,en;q=0.8": the highest weight first, ties in order.
    struct Choice {
        double q;
        QString code;
    };
    QList<Choice> choices;
    for (const QByteArray& part : acceptLanguage.split(',')) {
        const QList<QByteArray> fields = part.split(';');
        // Only the part before the hyphen is compared later: "ar-DZ" becomes "ar".
        const QString tag = QString::fromLatin1(fields.value(0).trimmed()).toLower();
        double q = 1;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QByteArray f = fields[i].trimmed();
            if (f.startsWith("q="))
                q = f.mid(2).toDouble();
        }
        if (q > 0)
            choices << Choice{q, tag.section(u'-', 0, 0)};
    }
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice& a, const Choice& b) { return a.q > b.q; });
    for (const Choice& c : choices) {
        if (const PageLanguage* l = find(c.code))
            return *l;
    }
    if (const PageLanguage* l = find(QString::fromUtf16(fallbackLanguage)))
        return *l;
    return m_languages.constFirst();
}

} // namespace quendrix::web
