#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quendrix {

// The programs' own language: the one a C locale, or a language without a
// translation, falls back to.
inline constexpr char16_t fallbackLanguage[] = u"ar";

// The languages this build has a catalogue for ("ar", "en", ...), read from
// the catalogues built into the programs.
QStringList availableLanguages();

// The language of the windows: option when it is not empty, else the first of
// LANGUAGE (a list: its first language we have), LC_ALL, LC_MESSAGES and LANG
// that is set. A locale is read up to its territory ("en_GB.UTF-8" is "en");
// C, POSIX or a language we have no catalogue for gives the fallback.
QString chooseLanguage(const QString& option, const QProcessEnvironment& env);

// Installs language's catalogue and Qt's own (qtbase_LANG.qm from Qt's
// translations folder, when there) in place of those installed before, and
// translates every shown text (ShownText.h); a QGuiApplication is laid out in
// the language's direction, right to left for Arabic. Call it before the first
// window. Returns whether our catalogue was found.
// qtTexts false leaves Qt's own texts in English.
bool installLanguage(QCoreApplication& app, const QString& language, bool qtTexts = true);

// The locale of the language last installed, which shown dates and numbers
// follow. Stored dates and numbers keep their own formats (RegionalSettings).
QLocale uiLocale();

} // namespace quendrix
