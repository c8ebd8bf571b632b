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
    QFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly) || out.write(header) != header.size())
        return 1;
    return 0;
}
