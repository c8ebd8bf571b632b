#pragma once

// A PostgreSQL cluster of the test's own: initdb and pg_ctl of Debian's
// postgresql 15 into a temporary folder, listening on a Unix socket in that
// folder only, run by an unprivileged account (PostgreSQL refuses root). The
// superuser logs in with a password, so a wrong one is refused as it would be
// at head office.

#include "support/AsUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace quendrix::test {

class PostgresCluster {
public:
    static constexpr const char* account = "nobody";
    static constexpr const char* superuser = "ho_admin";

    PostgresCluster()
        : m_temporary(std::in_place)
        , m_root(m_temporary->path())
        , m_port(20000 + int(QRandomGenerator::global()->bounded(20000)))
    {
    }
    // A cluster kept in folder between runs (a bench's data): made there by
    // start() when it is not there yet (made()), else started by resume().
    explicit PostgresCluster(const QString& folder)
        : m_root(folder)
        , m_port(20000 + int(QRandomGenerator::global()->bounded(20000)))
    {
        QDir().mkpath(folder);
        m_admin = QDir(m_root).filePath(QStringLiteral("admin.pw"));
    }
    ~PostgresCluster() { stop(); }

    static QString binary(const char* name)
    {
        return QStringLiteral("/usr/lib/postgresql/15/bin/") + QLatin1String(name);
    }

    // Makes the cluster and starts it; an error text, empty on success.
    QString start()
    {
        if (m_temporary ? !m_temporary->isValid() : !QFileInfo(m_root).isDir())
            return QStringLiteral("no folder for the cluster");
        const passwd* pw = ::getpwnam(account);
        if (!pw)
            return QStringLiteral("no account %1").arg(QLatin1String(account));
        // The account must reach its folders; nothing else there is secret.
        openToAll(m_root);
        const QString work = filePath(QStringLiteral("pg"));
        QDir().mkpath(work);
        if (::chown(QFile::encodeName(work).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return QStringLiteral("chown failed");
        m_admin = writeSecret(QStringLiteral("admin.pw"), adminPassword());
        // The account reads the superuser's password from a file of its own.
        const QString pwfile = writeSecret(QStringLiteral("pg/initdb.pw"), adminPassword());
        if (::chown(QFile::encodeName(pwfile).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return QStringLiteral("chown failed");
        if (runAs(
                account, binary("initdb"),
                {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QLatin1String(superuser),
                 QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth-local=scram-sha-256"),
                 QStringLiteral("--auth-host=reject"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                 QStringLiteral("--locale=C"), QStringLiteral("-N")}) != 0)
            return QStringLiteral("initdb failed");
        return resume();
    }

    // Starts the stopped cluster again.
    QString resume()
    {
        const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off")
                                    .arg(sockets())
                                    .arg(m_port);
        if (runAs(account, binary("pg_ctl"),
                  {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                   filePath(QStringLiteral("pg/log")), QStringLiteral("-o"), options,
                   QStringLiteral("-w"), QStringLiteral("start")}) != 0)
            return QStringLiteral("pg_ctl start failed");
        m_running = true;
        return {};
    }

    QString stop()
    {
        if (!m_running)
            return {};
        m_running = false;
        if (runAs(account, binary("pg_ctl"),
                  {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                   QStringLiteral("-w"), QStringLiteral("stop")}) != 0)
            return QStringLiteral("pg_ctl stop failed");
        return {};
    }

    // A libpq address of a role on the database postgres, through the socket.
    QString uri(const QString& user) const
    {
        return QStringLiteral("postgresql://%1@/postgres?host=%2&port=%3")
            .arg(user, sockets())
            .arg(m_port);
    }
    // An owner-only file holding password, for a role's log in.
    QString writeSecret(const QString& name, const QString& password)
    {
        const QString path = filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            f.write(password.toUtf8() + '\n');
        }
        return path;
    }
    bool running() const { return m_running; }
    QString adminPasswordFile() const { return m_admin; }
    QString folder() const { return m_root; }
    QString filePath(const QString& name) const { return QDir(m_root).filePath(name); }
    // Whether the cluster's data is there (a kept cluster made before).
    bool made() const { return QFileInfo::exists(filePath(QStringLiteral("pg/data/PG_VERSION"))); }

private:
    static QString adminPassword() { return QStringLiteral("admin-secret-7"); }
    QString dataDir() const { return filePath(QStringLiteral("pg/data")); }
    QString sockets() const { return filePath(QStringLiteral("pg")); }

    std::optional<QTemporaryDir> m_temporary;
    QString m_root;
    int m_port;
    QString m_admin;
    bool m_running = false;
};

} // namespace quendrix::test
