/*
 * Keeps a café's id and name in a small text file in the ledger's folder. ensure makes the id when
 * there is no file and afterwards changes only the name, so the café stays the same one through a
 * renaming.
 */
#include "CafeIdentity.h"

#include "LocalFiles.h"

#include <QDir>
#include <QFileInfo>

namespace quendrix {

namespace {
QByteArray textOf(const CafeIdentity& cafe)
{
    return "id=" + cafe.id.toByteArray(QUuid::WithoutBraces) + "\nname=" + cafe.name.toUtf8() +
           '\n';
}
} // namespace

QString CafeIdentity::pathBeside(const QString& ledgerLocalPath)
{
    return QFileInfo(ledgerLocalPath).dir().filePath(QStringLiteral("Cafe.txt"));
}

Result<CafeIdentity> CafeIdentity::load(const QString& path)
{
    const IoResult read = readLocalFile(path, path);
    if (!read.ok())
        return fail(read.error);
    CafeIdentity cafe;
    // Lines with other beginnings are skipped, and trimming also takes off a carriage return.
    for (const QByteArray& line : read.data.split('\n')) {
        if (line.startsWith("id="))
            cafe.id = QUuid::fromString(QLatin1String(line.mid(3).trimmed()));
        else if (line.startsWith("name="))
            cafe.name = QString::fromUtf8(line.mid(5)).trimmed();
    }
    // fromString gives a null id for malformed text, so a missing and an unreadable id both end
    // here. An empty name is accepted.
    if (cafe.id.isNull())
        return fail(QStringLiteral("\"%1\" holds no café id").arg(path));
    return cafe;
}

Result<CafeIdentity> CafeIdentity::ensure(const QString& path, const QString& name)
{
    if (name.contains(u'\n') || name.contains(u'\r'))
        return fail(QStringLiteral("A café name is one line"));
    CafeIdentity cafe;
    if (QFileInfo::exists(path)) {
        Result<CafeIdentity> loaded = load(path);
        // A file that cannot be loaded is an error; a new id here would turn the counter into
        // another café.
        if (!loaded)
            return loaded;
        cafe = std::move(loaded).value();
        if (name.isEmpty() || name.trimmed() == cafe.name)
            return cafe;
    } else {
        cafe.id = QUuid::createUuid();
    }
    if (!name.isEmpty())
        cafe.name = name.trimmed();
    const IoResult saved = saveLocalFile(path, path, textOf(cafe));
    if (!saved.ok())
        return fail(saved.error);
    return cafe;
}

} // namespace quendrix
