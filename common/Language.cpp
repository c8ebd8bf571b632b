/*
 * Chooses the language of the windows and switches the program to it. chooseLanguage matches an
 * option or the environment against the catalogues found among the resources, and installLanguage
 * takes its answer, replaces the translators and records the language in current. uiLocale reads
 * that shared value, so it follows the last installLanguage, even one that found no catalogue.
 */
#include "Language.h"

#include "ShownText.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace quendrix {

namespace {
// Where qt_add_translations puts the catalogues among the resources.
const QString catalogueFolder = QStringLiteral(":/i18n");
const QString translatorName = QStringLiteral("quendrix-translator");

// Holds the fallback until installLanguage sets it, so uiLocale has an answer from the start.
QString current = QString::fromUtf16(fallbackLanguage);

// "en_GB.UTF-8@euro" is "en"; the C locale names no language.
QString languageOfLocale(const QString& locale)
{
    const QString name = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return {};
    // Both separators are cut, so "en_GB" and "en-GB" each give "en".
    return name.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
}

// The object name and the direct parent are what the next installLanguage searches by; without
// either, the old translator would stay installed. The application owns it from here.
void addTranslator(QCoreApplication& app, QTranslator* translator)
{
    translator->setObjectName(translatorName);
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator);
}
} // namespace

QStringList availableLanguages()
{
    QStringList languages;
    const QStringList files =
        QDir(catalogueFolder).entryList({QStringLiteral("quendrix_*.qm")}, QDir::Files);
    // From "quendrix_en.qm" the part after the first "_" is "en.qm", and up to the dot "en".
    for (const QString& file : files)
        languages << file.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0);
    return languages;
}

QString chooseLanguage(const QString& option, const QProcessEnvironment& env)
{
    const QStringList have = availableLanguages();
    const auto known = [&](const QString& locale) {
        const QString language = languageOfLocale(locale);
        return have.contains(language) ? language : QString();
    };
    const QString fallback = QString::fromUtf16(fallbackLanguage);
    // An option that matches no catalogue gives the fallback at once; the environment is not
    // asked.
    if (!option.isEmpty()) {
        const QString language = known(option);
        return language.isEmpty() ? fallback : language;
    }
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = env.value(QLatin1String(variable));
        if (value.isEmpty())
            continue;
        for (const QString& entry : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QString language = known(entry);
            if (!language.isEmpty())
                return language;
        }
        // The first variable with a value decides alone: with only "ar" and "en" built in,
        // LANGUAGE "fr" gives the fallback even when LANG is "en_GB".
        return fallback;
    }
    return fallback;
}

bool installLanguage(QCoreApplication& app, const QString& language, bool qtTexts)
{
    // A test builds windows in one language, then in another.
    const auto previous =
        app.findChildren<QTranslator*>(translatorName, Qt::FindDirectChildrenOnly);
    for (QTranslator* old : previous) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    // Set before the layout direction below, which uiLocale works out from it.
    current = language;
    auto* ours = new QTranslator;
    const bool found = ours->load(QStringLiteral("quendrix_") + language, catalogueFolder);
    addTranslator(app, ours);
    auto qts = std::make_unique<QTranslator>();
    // Missing when Debian's qt6-translations-l10n is not installed: Qt's
    // buttons then read in English.
    if (qtTexts && qts->load(QStringLiteral("qtbase_") + language,
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        addTranslator(app, qts.release());
    // Follows the installs, so that the shown texts are looked up in the new catalogues.
    translateShownTexts();
    // A windowed program's windows follow the language's direction; set through
    // the property so that a console program needs no Qt GUI.
    if (app.metaObject()->indexOfProperty("layoutDirection") >= 0)
        app.setProperty("layoutDirection", QVariant::fromValue(uiLocale().textDirection()));
    return found;
}

QLocale uiLocale()
{
    return QLocale(current);
}

} // namespace quendrix
