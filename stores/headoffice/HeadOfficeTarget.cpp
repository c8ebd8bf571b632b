#include "HeadOfficeTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

namespace quendrix {

std::variant<HeadOfficeTarget, QString> HeadOfficeTarget::parse(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return QStringLiteral("The head-office address is not a postgresql:// address");
    if (!url.password().isEmpty())
        return QStringLiteral("The head-office address holds a password; put it in ~/.pgpass or "
                              "in a password file readable by its owner only");
    HeadOfficeTarget target;
    target.host = url.host();
    target.port = url.port(-1);
    target.user = url.userName();
    target.database = url.path().mid(1);
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host"))
            target.host = value;
        else if (key == QLatin1String("port"))
            target.port = value.toInt();
        else if (key == QLatin1String("password"))
            return QStringLiteral("The head-office address holds a password; put it in "
                                  "~/.pgpass or in a password file readable by its owner only");
        else
            options << key + u'=' + value;
    }
    if (target.database.isEmpty())
        return QStringLiteral("The head-office address names no database");
    // A counter whose head office does not answer must not wait long for it.
    if (!uri.contains(QLatin1String("connect_timeout=")))
        options << QStringLiteral("connect_timeout=5");
    target.options = options.join(u';');
    return target;
}

std::variant<std::optional<HeadOfficeTarget>, QString>
HeadOfficeTarget::fromEnvironment(const char* addressVariable, const char* passwordFileVariable)
{
    const QString uri = qEnvironmentVariable(addressVariable);
    if (uri.isEmpty())
        return std::optional<HeadOfficeTarget>();
    auto parsed = parse(uri);
    if (QString* error = std::get_if<QString>(&parsed))
        return std::move(*error);
    HeadOfficeTarget target = std::get<HeadOfficeTarget>(std::move(parsed));
    target.passwordFile = qEnvironmentVariable(passwordFileVariable);
    return std::optional<HeadOfficeTarget>(std::move(target));
}

QString HeadOfficeTarget::addConnection(const QString& name) const
{
    QString password;
    if (!passwordFile.isEmpty()) {
        auto read = readOwnerOnlyPassword(passwordFile);
        if (read.index() == 1)
            return std::get<1>(read);
        password = std::get<0>(read);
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
    return {};
}

QString HeadOfficeTarget::shown() const
{
    return QStringLiteral("%1@%2%3/%4")
        .arg(user, host, port > 0 ? QStringLiteral(":%1").arg(port) : QString(), database);
}

std::variant<QString, QString> readOwnerOnlyPassword(const QString& path)
{
    using Result = std::variant<QString, QString>;
    const QFileInfo info(path);
    if (!info.isFile())
        return Result(
            std::in_place_index<1>,
            QStringLiteral("The head-office password file \"%1\" is not there").arg(path));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    if (info.permissions() & others)
        return Result(std::in_place_index<1>,
                      QStringLiteral("The head-office password file \"%1\" may be read by others; "
                                     "make it readable by its owner only (chmod 600)")
                          .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result(std::in_place_index<1>,
                      QStringLiteral("The head-office password file \"%1\" cannot be read: %2")
                          .arg(path, file.errorString()));
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return Result(std::in_place_index<0>, QString::fromUtf8(line));
}

} // namespace quendrix
