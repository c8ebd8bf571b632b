#pragma once

#include <QString>

namespace quendrix {

// A text a person sees, under its English source and translation context.
// The texts headers hold each as a reference, written
//   inline const QString& okText = serverText(QT_TRANSLATE_NOOP("Server", "OK"));
// so that lupdate finds it and every caller keeps reading a QString. It reads
// the English source until translateShownTexts() gives each the translation
// installed at that moment; a program does that once, before its first window
// and before any thread reads a text (installLanguage, Language.h).
const QString& shownText(const char* context, const char* source,
                         const char* disambiguation = nullptr);

// What QT_TRANSLATE_NOOP3 gives: a source text the context holds twice,
// with what tells this one apart.
struct SourceText {
    const char* source;
    const char* disambiguation;
};

// Replaces every shown text with its translation from the installed translators.
void translateShownTexts();

} // namespace quendrix
