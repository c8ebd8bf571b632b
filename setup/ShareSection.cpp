/*
 * Builds the text of one smb.conf section from the struct's fields, the about lines as comments
 * above it; it writes no file itself.
 */
#include "ShareSection.h"

#include <QDir>

namespace quendrix::setup {

QString ShareSection::text() const
{
    QString out;
    for (const QString& line : about.split(u'\n', Qt::SkipEmptyParts))
        out += QStringLiteral("# ") + line + u'\n';
    out += QStringLiteral("[C]\n"
                          "   comment = %1\n"
                          "   path = %2\n"
                          "   valid users = %3\n"
                          "   guest ok = no\n"
                          "   read only = no\n"
                          "   browseable = no\n"
                          "   follow symlinks = no\n"
                          "   wide links = no\n"
                          "   hide unreadable = yes\n"
                          "   veto files = /%4/\n"
                          "   delete veto files = no\n")
               .arg(comment, QDir::cleanPath(path), account, veto.join(u'/'));
    return out;
}

} // namespace quendrix::setup
