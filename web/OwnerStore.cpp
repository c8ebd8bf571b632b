#include "OwnerStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix::web {

namespace {
constexpr int maxNameLength = 64;
constexpr qsizetype maxFileSize = 1 << 20;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Argon2id at OWASP's minimum for it (19 MiB, two passes): an owner's
// log-in is rare, and the service's memory stays low while it hashes.
constexpr unsigned long long hashOps = 2;
constexpr size_t hashMemory = 19 * 1024 * 1024;

// Every hashing takes its memory (the hash's own cost) only while it runs:
// one at a time, so the service's peak is one hash's, whoever calls.
QMutex& hashing()
{
    static QMutex mutex;
    return mutex;
}

QString hashOf(const QByteArray& password)
{
    char out[crypto_pwhash_STRBYTES];
    QMutexLocker lock(&hashing());
    if (crypto_pwhash_str(out, password.constData(), quint64(password.size()), hashOps,
                          hashMemory) != 0)
        return {};
    return QString::fromLatin1(out);
}

// Checked with the hash's own cost, so hashes made with another cost (older
// owners') still let their owners in.
bool matches(const QString& hash, const QByteArray& password)
{
    const QByteArray h = hash.toLatin1();
    QMutexLocker lock(&hashing());
    return crypto_pwhash_str_verify(h.constData(), password.constData(),
                                    quint64(password.size())) == 0;
}

bool costIsOld(const QString& hash)
{
    return crypto_pwhash_str_needs_rehash(hash.toLatin1().constData(), hashOps, hashMemory) != 0;
}

// What an unknown name is checked against, made once.
const QString& standInHash()
{
    static const QString hash = hashOf(QByteArrayLiteral("no owner has this password"));
    return hash;
}

struct Lines {
    QStringList names;
    QStringList hashes;
    QString error;
};

Lines readOwners(const QString& path, bool missingIsEmpty)
{
    Lines lines;
    QFile f(path);
    if (!f.exists() && missingIsEmpty)
        return lines;
    if (!f.open(QIODevice::ReadOnly)) {
        lines.error = QCoreApplication::translate("Web", "Cannot read the owners file %1: %2")
                          .arg(path, f.errorString());
        return lines;
    }
    // Hashes are secrets of a kind: a file others may read is refused.
    if (f.permissions() &
        (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) {
        lines.error = QCoreApplication::translate(
                          "Web", "The owners file %1 may be read by others; make it 0600.")
                          .arg(path);
        return lines;
    }
    const QByteArray all = f.read(maxFileSize + 1);
    if (all.size() > maxFileSize) {
        lines.error =
            QCoreApplication::translate("Web", "The owners file %1 is too long.").arg(path);
        return lines;
    }
    for (const QByteArray& line : all.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        lines.names << QString::fromUtf8(line.left(tab));
        lines.hashes << QString::fromLatin1(line.mid(tab + 1)).trimmed();
    }
    return lines;
}
} // namespace

OwnerStore::OwnerStore(QString path)
    : m_path(std::move(path))
{
}

bool OwnerStore::isValidName(const QString& name)
{
    if (name.isEmpty() || name.size() > maxNameLength)
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'.' && c != u'_' && c != u'-' && c != u'@')
            return false;
    }
    return true;
}

bool OwnerStore::isValidPassword(const QByteArray& password)
{
    return password.size() >= 8 && password.size() <= 1024;
}

QString OwnerStore::setOwner(const QString& name, const QByteArray& password) const
{
    if (!isValidName(name))
        return QCoreApplication::translate(
            "Web", "An owner's name is 1 to 64 letters, digits or . _ - @.");
    if (!isValidPassword(password))
        return QCoreApplication::translate("Web", "A password is 8 to 1024 bytes long.");
    if (!sodiumReady())
        return QCoreApplication::translate("Web", "libsodium could not start.");
    Lines lines = readOwners(m_path, true);
    if (!lines.error.isEmpty())
        return lines.error;
    const QString hash = hashOf(password);
    if (hash.isEmpty())
        return QCoreApplication::translate("Web", "Not enough memory to hash the password.");
    const qsizetype at = lines.names.indexOf(name);
    if (at >= 0) {
        lines.hashes[at] = hash;
    } else {
        lines.names << name;
        lines.hashes << hash;
    }
    QByteArray text;
    for (qsizetype i = 0; i < lines.names.size(); ++i)
        text += lines.names[i].toUtf8() + '\t' + lines.hashes[i].toLatin1() + '\n';

    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return QCoreApplication::translate("Web", "Cannot write the owners file %1: %2")
            .arg(m_path, f.errorString());
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Made by root for the service: the file goes to the folder's owner, so
    // the service's account (which owns its state folder) can read it.
    struct stat folder {};
    const QByteArray dir = QFile::encodeName(QFileInfo(m_path).absolutePath());
    if (::geteuid() == 0 && ::stat(dir.constData(), &folder) == 0 &&
        ::fchown(f.handle(), folder.st_uid, folder.st_gid) != 0) {
        f.cancelWriting();
        return QCoreApplication::translate("Web", "Cannot give the owners file %1 to its folder's "
                                                  "owner.")
            .arg(m_path);
    }
    if (f.write(text) != text.size() || !f.commit())
        return QCoreApplication::translate("Web", "Cannot write the owners file %1: %2")
            .arg(m_path, f.errorString());
    return {};
}

bool OwnerStore::verify(const QString& name, const QByteArray& password, QString* error) const
{
    error->clear();
    if (!sodiumReady()) {
        *error = QCoreApplication::translate("Web", "libsodium could not start.");
        return false;
    }
    const Lines lines = readOwners(m_path, false);
    if (!lines.error.isEmpty()) {
        *error = lines.error;
        return false;
    }
    const qsizetype at = isValidName(name) ? lines.names.indexOf(name) : -1;
    if (at < 0 || !isValidPassword(password)) {
        matches(standInHash(), password.left(1024));
        return false;
    }
    if (!matches(lines.hashes[at], password))
        return false;
    // A hash of another cost is made again with today's, now that the
    // password is at hand; the owner is let in either way.
    if (costIsOld(lines.hashes[at])) {
        if (const QString failed = setOwner(name, password); !failed.isEmpty())
            qWarning("quendrix-web: the hash of %s stays at its old cost: %s", qPrintable(name),
                     qPrintable(failed));
    }
    return true;
}

} // namespace quendrix::web
