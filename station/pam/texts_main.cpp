// Writes the PAM module's refusal in every language the programs have, as a
// C header, so the module (plain C, loaded into the display manager) shows the
// same translated text as the station's windows without loading Qt.
#include "Language.h"
#include "StationTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

namespace {
// Octal escapes: a hex escape would swallow a following letter.
QByteArray cString(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7f || c == '"' || c == '\\' || c == '?')
            out += '\\' + QByteArray::number(b, 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out + '"';
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    // The fallback first: the module takes the first entry when it knows no better.
    QStringList languages = quendrix::availableLanguages();
    const QString fallback = QString::fromUtf16(quendrix::fallbackLanguage);
    languages.removeAll(fallback);
    languages.prepend(fallback);
    QByteArray header = "/* Made by the build from the translations; do not edit. */\n"
                        "static const struct {\n    const char* language;\n    const char* text;\n"
                        "} lockedTexts[] = {\n";
    for (const QString& language : std::as_const(languages)) {
        quendrix::installLanguage(app, language, false);
        header += "    {" + cString(language) + ", " +
                  cString(quendrix::station::texts::customerLocked) + "},\n";
    }
    header += "};\n";
    // The card prompt and answers, in the same order of languages; the wait's
    // %1 becomes printf's %d.
    header += "static const struct {\n    const char* language;\n    const char* prompt;\n"
              "    const char* unknown;\n    const char* usedUp;\n    const char* inUse;\n"
              "    const char* wait;\n    const char* noAnswer;\n    const char* busy;\n"
              "} cardTexts[] = {\n";
    namespace t = quendrix::station::texts;
    for (const QString& language : std::as_const(languages)) {
        quendrix::installLanguage(app, language, false);
        QString wait = t::cardWait;
        wait.replace(QStringLiteral("%"), QStringLiteral("%%"))
            .replace(QStringLiteral("%%1"), QStringLiteral("%d"));
        header += "    {" + cString(language) + ", " + cString(t::cardPrompt) + ", " +
                  cString(t::cardUnknown) + ", " + cString(t::cardUsedUp) + ", " +
                  cString(t::cardInUse) + ", " + cString(wait) + ", " + cString(t::cardNoAnswer) +
                  ", " + cString(t::cardBusy) + "},\n";
    }
    header += "};\n";
    QFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly) || out.write(header) != header.size())
        return 1;
    return 0;
}
