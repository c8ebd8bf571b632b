/*
 * Splits a PostgreSQL address into the parts a QPSQL connection takes, and fetches the password
 * from a separate file. parse does the splitting, and optional adds the path of the password file
 * to its result. addConnection later registers the connection from those parts but leaves opening
 * it to the caller. It reads the password file on each call and keeps the password in no field, so
 * a changed file counts from the next connection on.
 */
#include "HeadOfficeTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

namespace quendrix {

Result<HeadOfficeTarget> HeadOfficeTarget::parse(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return fail(QStringLiteral("The head-office address is not a postgresql:// address"));
    if (!url.password().isEmpty())
        return fail(QStringLiteral("The head-office address holds a password; put it in "
                                   "~/.pgpass or in a password file readable by its owner only"));
    HeadOfficeTarget target;
    target.host = url.host();
    // Stays -1 when the address names no port. A port parameter that is not a number becomes 0
    // below; addConnection and shown take both as no port given.
    target.port = url.port(-1);
    target.user = url.userName();
    // The path starts with a slash: "/shop" gives "shop", while "/" or no path gives an empty
    // name, refused below.
    target.database = url.path().mid(1);
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host"))
            target.host = value;
        else if (key == QLatin1String("port"))
            target.port = value.toInt();
        else if (key == QLatin1String("password"))
            return fail(QStringLiteral("The head-office address holds a password; put it in "
                                       "~/.pgpass or in a password file readable by its owner "
                                       "only"));
        else
            options << key + u'=' + value;
    }
    if (target.database.isEmpty())
        return fail(QStringLiteral("The head-office address names no database"));
    // A counter whose head office does not answer must not wait long for it.
    if (!uri.contains(QLatin1String("connect_timeout=")))
        options << QStringLiteral("connect_timeout=5");
    target.options = options.join(u';');
    return target;
}

Result<std::optional<HeadOfficeTarget>> HeadOfficeTarget::optional(const QString& uri,
                                                                   const QString& passwordFile)
{
    // No address is a success without a value, so callers can tell it from a refused one.
    if (uri.isEmpty())
        return std::optional<HeadOfficeTarget>();
    Result<HeadOfficeTarget> parsed = parse(uri);
    if (!parsed.ok())
        return fail(parsed.error());
    HeadOfficeTarget target = std::move(parsed).value();
    target.passwordFile = passwordFile;
    return std::optional<HeadOfficeTarget>(std::move(target));
}

QString HeadOfficeTarget::addConnection(const QString& name) const
{
    QString password;
    // Read before addDatabase, so that a refused file leaves no connection registered under name.
    if (!passwordFile.isEmpty()) {
        Result<QString> read = readOwnerOnlyPassword(passwordFile);
        if (!read.ok())
            return read.error();
        password = std::move(read).value();
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(host);
    if (port > 0)
        db.setPort(port);
    db.setUserName(user);
    db.setDatabaseName(database);
    if (!password.isEmpty())
        db.setPassword(password);
    db.setConnectOptions(options);
    // An empty text means success.
    return {};
}

QString HeadOfficeTarget::shown() const
{
    return QStringLiteral("%1@%2%3/%4")
        .arg(user, host, port > 0 ? QStringLiteral(":%1").arg(port) : QString(), database);
}

Result<QString> readOwnerOnlyPassword(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("The head-office password file \"%1\" is not there").arg(path));
    // Only the rights of group and others count: mode 600 passes, 640 is refused for its group
    // read.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    if (info.permissions() & others)
        return fail(QStringLiteral("The head-office password file \"%1\" may be read by others; "
                                   "make it readable by its owner only (chmod 600)")
                        .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The head-office password file \"%1\" cannot be read: %2")
                        .arg(path, file.errorString()));
    // Only line ends are cut; a space at the end stays part of the password. An empty file gives
    // an empty password, which addConnection treats like none.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace quendrix
