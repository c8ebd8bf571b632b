#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;

namespace quendrix::web {

// One language of the pages. The service itself keeps the English source
// texts; each page is rendered in the language of its own request, through
// that language's catalogue (the same .ts files as the windows').
class PageLanguage {
public:
    PageLanguage(QString code, std::shared_ptr<const QTranslator> catalogue);

    QString code() const { return m_code; }
    bool rightToLeft() const;
    // A text of the web pages (context "Web"), given by its English source.
    QString text(const char* source) const;
    // A text the windows show too, given by its English source (what the
    // service holds in its shown texts) and its context.
    QString shown(const QString& english, const char* context = "Server") const;

private:
    QString m_code;
    std::shared_ptr<const QTranslator> m_catalogue;
};

// The languages the pages come in: English and those with a catalogue.
class PageLanguages {
public:
    PageLanguages();

    QStringList codes() const;
    // The page's language: the one asked for (a link's lang=, then the
    // owner's cookie), else the first of Accept-Language we have (by its
    // q weights), else Arabic, the programs' own.
    const PageLanguage& choose(const QString& asked, const QString& cookie,
                               const QByteArray& acceptLanguage) const;

private:
    const PageLanguage* find(const QString& code) const;
    QList<PageLanguage> m_languages;
};

} // namespace quendrix::web
