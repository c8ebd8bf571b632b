/*
 * Reads the SMB logon from a file of key=value lines. The file's type, mode and owner are checked
 * before it is opened, and any refusal goes back as one sentence with the path and the reason.
 */
#include "SmbCredentials.h"

#include <QFile>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix {

namespace {
QString refused(const QString& path, const QString& why)
{
    return QStringLiteral("The SMB credentials file \"%1\" was refused: %2").arg(path, why);
}
} // namespace

Result<SmbCredentials> SmbCredentials::load(const QString& path)
{
    auto refuse = [&](const QString& why) -> Result<SmbCredentials> {
        return quendrix::fail(refused(path, why));
    };
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // stat follows symbolic links, so the checks below judge the target, not the link.
    if (::stat(local.constData(), &st) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("it is not a regular file"));
    // Same rule as ssh keys: nobody but the owner may read or change it.
    if ((st.st_mode & 077) != 0)
        return refuse(QStringLiteral("it can be read or changed by others than its owner; "
                                     "allow its owner only (chmod 600)"));
    if (st.st_uid != ::geteuid())
        return refuse(QStringLiteral("it belongs to another user"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    SmbCredentials c;
    bool sawUser = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        // With Windows line ends the '\r' would otherwise stay in the password, which is not
        // trimmed.
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the first '=' splits the line: "password=a=b" gives the password "a=b".
        const qsizetype eq = line.indexOf('=');
        if (line.trimmed().startsWith('#') || eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        // The value is taken as it is: a password may hold blanks.
        const QByteArray value = line.mid(eq + 1);
        // When a key comes twice, the later line wins.
        if (key == "username" || key == "user") {
            c.user = value.trimmed();
            sawUser = true;
        } else if (key == "password" || key == "pass") {
            c.password = value;
        } else if (key == "domain" || key == "dom") {
            c.domain = value.trimmed();
        }
    }
    // An empty name is refused too, since an empty user would count as a guest logon.
    if (!sawUser || c.user.isEmpty())
        return refuse(QStringLiteral("it holds no username= line"));
    return c;
}

} // namespace quendrix
