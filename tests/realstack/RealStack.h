#pragma once

// A Debian 12 station booted for real: the project's packages installed with apt in a root
// made by make-root.sh, systemd as its PID 1 under systemd-nspawn (logind, polkitd, LightDM
// on Xvfb), and the counter's side played by writing the command file from outside, as the
// counter writes it through the share. Shared by the real-stack test and its bench.
//
// A container never outlives its run: systemd-nspawn is told to halt when the test process
// dies, however it dies (the parent-death signal), or is stopped by a signal it can catch; and
// each run first ends what a run killed earlier left (its container and its scratch folder),
// found by the owner file in each scratch folder. Runs of other checkouts are left alone.

#include "CardRequest.h"
#include "Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

namespace quendrix::test {

struct Ran {
    int exitCode = -1; // -1: did not start or did not finish in time
    QString out;       // standard output and error, merged
};

inline Ran runProgram(const QString& program, const QStringList& args, int timeoutMs = 120000,
                      const QString& workingDir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, args);
    Ran r;
    if (!p.waitForStarted()) {
        r.out = program + QStringLiteral(": did not start");
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.out = QString::fromLocal8Bit(p.readAll()) + program + QStringLiteral(": did not finish");
        return r;
    }
    r.out = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    return r;
}

class RealStack {
public:
    static constexpr const char* kiosk = "kiosk";
    static constexpr const char* otherAccount = "manager";
    static constexpr const char* driveC = "/var/lib/quendrix-station/C";

    // Why the stack cannot run here, or nothing when it can.
    static std::optional<QString> cannotRun()
    {
        if (::geteuid() != 0)
            return QStringLiteral("boots a container and installs packages: needs root (as CI "
                                  "runs)");
        for (const char* tool : {"systemd-nspawn", "mmdebstrap", "nsenter", "cpack", "dpkg-deb"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return QStringLiteral("%1 is missing (tools/install-deps.sh installs it)")
                    .arg(QLatin1String(tool));
        }
        return std::nullopt;
    }

    // The start of boot()'s error when this machine cannot boot a container at all.
    static inline const QString cannotBoot = QStringLiteral("systemd-nspawn cannot boot here: ");

    ~RealStack() { powerOff(); }

    static QString cacheDir()
    {
        const QString set = qEnvironmentVariable("QUENDRIX_REALSTACK_CACHE");
        return set.isEmpty() ? QStringLiteral("/var/tmp/quendrix-realstack") : set;
    }

    // The station's packages, built for release in a build folder of their own (the tests'
    // build has the sanitizers, which a PAM module loaded by LightDM cannot carry) and packed
    // by CPack. Their paths; an error in *error.
    static QStringList packages(QString* error)
    {
        const QString build = QStringLiteral(QUENDRIX_REALSTACK_BUILD_DIR);
        const QString cmake = QStringLiteral(QUENDRIX_CMAKE_COMMAND);
        Ran r = runProgram(cmake,
                           {QStringLiteral("-S"), QStringLiteral(QUENDRIX_SOURCE_DIR),
                            QStringLiteral("-B"), build,
                            QStringLiteral("-DCMAKE_BUILD_TYPE=RelWithDebInfo"),
                            QStringLiteral("-DCMAKE_INSTALL_PREFIX=/usr"),
                            QStringLiteral("-DQUENDRIX_BUILD_TESTS=OFF"),
                            // CPack then installs what is built, without building everything.
                            QStringLiteral("-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON")},
                           600000);
        if (r.exitCode != 0) {
            *error = QStringLiteral("configuring the release build: ") + r.out;
            return {};
        }
        r = runProgram(cmake,
                       {QStringLiteral("--build"), build, QStringLiteral("-j"),
                        QString::number(QThread::idealThreadCount()), QStringLiteral("--target"),
                        QStringLiteral("quendrix-station"), QStringLiteral("quendrix-stationd"),
                        QStringLiteral("pam_quendrix"), QStringLiteral("ServerPicker"),
                        QStringLiteral("quendrix-setup"), QStringLiteral("manpages"),
                        QStringLiteral("package_changelog")},
                       3600000);
        if (r.exitCode != 0) {
            *error = QStringLiteral("the release build: ") + r.out.right(4000);
            return {};
        }
        const QString out = build + QStringLiteral("/debs");
        QDir(out).removeRecursively();
        r = runProgram(QStringLiteral(QUENDRIX_CPACK_COMMAND),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        build + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out,
                        QStringLiteral("-D"),
                        QStringLiteral("CPACK_COMPONENTS_ALL=station;common")},
                       1800000);
        if (r.exitCode != 0) {
            *error = QStringLiteral("packing: ") + r.out;
            return {};
        }
        QStringList debs;
        for (const QString& name : QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files))
            debs << QDir(out).filePath(name);
        if (debs.size() != 2)
            *error = QStringLiteral("expected quendrix-station and quendrix-common, packed: ") +
                     debs.join(QLatin1Char(' '));
        return debs;
    }

    // The root's tarball, made once per package list (make-root.sh).
    static QString makeRoot(const QStringList& debs, QString* error)
    {
        const Ran r = runProgram(QStringLiteral(QUENDRIX_REALSTACK_MAKE_ROOT),
                                 QStringList{cacheDir()} + debs, 3600000);
        const QString tarball = r.out.trimmed().section(QLatin1Char('\n'), -1);
        if (r.exitCode != 0 || !QFile::exists(tarball))
            *error = QStringLiteral("making the root: ") + r.out.right(4000);
        return tarball;
    }

    // When a process started: field 22 of its stat, empty when there is no such process. A
    // pid with another start is another process that took the number.
    static QByteArray startOf(qint64 pid)
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray stat = f.readAll();
        // After the name, which may hold spaces, in parentheses.
        return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
    }
    static bool alive(qint64 pid, const QByteArray& start)
    {
        return !start.isEmpty() && startOf(pid) == start;
    }

    // Ends what runs killed earlier left in the cache: their containers, then their scratch
    // folders. A run whose test process still lives (this checkout's or another's) is left.
    static void endLeftOvers(const QString& cache)
    {
        const QDir dir(cache);
        for (const QString& run :
             dir.entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile owner(dir.filePath(run + QStringLiteral("/owner")));
            if (!owner.open(QIODevice::ReadOnly))
                continue; // being made now, or not ours
            // "TEST-PID START", then "NSPAWN-PID START" once the container was started.
            const QList<QByteArray> lines = owner.readAll().split('\n');
            const QList<QByteArray> test = lines.value(0).split(' ');
            if (alive(test.value(0).toLongLong(), test.value(1)))
                continue;
            const QList<QByteArray> nspawn = lines.value(1).split(' ');
            const qint64 pid = nspawn.value(0).toLongLong();
            if (alive(pid, nspawn.value(1))) {
                // systemd-nspawn halts its container on SIGTERM.
                qWarning("real stack: ending the container of a run killed earlier (%s)",
                         qPrintable(run));
                ::kill(pid_t(pid), SIGTERM);
                if (!QTest::qWaitFor([&] { return !alive(pid, nspawn.value(1)); }, 60000))
                    ::kill(pid_t(pid), SIGKILL);
                (void)QTest::qWaitFor([&] { return !alive(pid, nspawn.value(1)); }, 10000);
            }
            QDir(dir.filePath(run)).removeRecursively();
        }
    }

    // Unpacks the root, puts the debs and the fixture's files in, boots it and installs the
    // packages with apt. An error text, or empty.
    QString boot(const QString& tarball, const QStringList& debs, const QString& fixtureDir)
    {
        const QString cache = QFileInfo(tarball).absolutePath();
        endLeftOvers(cache);
        m_dir = std::make_unique<QTemporaryDir>(cache + QStringLiteral("/run-XXXXXX"));
        if (!m_dir->isValid())
            return QStringLiteral("no scratch folder in ") + cache;
        if (!writeOwner({}))
            return QStringLiteral("cannot write the owner file in ") + m_dir->path();
        m_root = m_dir->filePath(QStringLiteral("root"));
        if (QString error = layRoot(tarball, debs, fixtureDir); !error.isEmpty())
            return error;
        if (QString error = startContainer(); !error.isEmpty())
            return error;
        const Ran r = inside(QStringLiteral("sh /root/install.sh"), 600000);
        if (r.exitCode != 0)
            // The end says what went wrong; a test's message keeps only its start.
            return QStringLiteral("installing and setting up (its end): ") + r.out.right(900);
        return {};
    }

    void powerOff()
    {
        if (m_nspawn.state() == QProcess::NotRunning)
            return;
        // systemd-nspawn halts the container on SIGTERM.
        m_nspawn.terminate();
        if (!m_nspawn.waitForFinished(60000)) {
            m_nspawn.kill();
            m_nspawn.waitForFinished();
        }
        nspawnPid() = 0;
    }

    // A shell command as root inside the container, left running: its output merged.
    std::unique_ptr<QProcess> startInside(const QString& command) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardInputFile(QProcess::nullDevice());
        p->start(QStringLiteral("nsenter"), nsenterArguments(command));
        return p;
    }

    // A shell command as root inside the container.
    Ran inside(const QString& command, int timeoutMs = 120000) const
    {
        return runProgram(QStringLiteral("nsenter"), nsenterArguments(command), timeoutMs);
    }
    QStringList nsenterArguments(const QString& command) const
    {
        return {QStringLiteral("--target"),
                QString::number(m_init),
                QStringLiteral("--mount"),
                QStringLiteral("--uts"),
                QStringLiteral("--ipc"),
                QStringLiteral("--net"),
                QStringLiteral("--pid"),
                QStringLiteral("--cgroup"),
                QStringLiteral("--root"),
                QStringLiteral("--wd"),
                QStringLiteral("env"),
                QStringLiteral("-i"),
                QStringLiteral("PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/"
                               "bin:/sbin:/bin"),
                QStringLiteral("LANG=C.UTF-8"),
                QStringLiteral("sh"),
                QStringLiteral("-c"),
                command};
    }
    // A shell command as the customer, started from inside the customer's session the way a
    // program on the desktop starts one (the fixture's as-customer).
    Ran asCustomer(const QString& command, int timeoutMs = 120000) const
    {
        return inside(QStringLiteral("as-customer ") + shellQuoted(command), timeoutMs);
    }
    bool insideSucceeds(const QString& command) const { return inside(command).exitCode == 0; }

    // The command file as the counter writes it through the share: in place, CR LF.
    bool counterWrites(const QString& openFlag, int seconds, int minutes) const
    {
        const QString path = DrivePaths(m_root + QLatin1String(driveC)).toLocal(win::commandFile);
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite))
            return false;
        QList<QByteArray> lines = f.readAll().split('\n');
        for (QByteArray& l : lines)
            l = l.trimmed();
        while (lines.size() < 8)
            lines << "0";
        lines = lines.mid(0, 8);
        lines[5] = openFlag.toLatin1();
        lines[6] = QByteArray::number(seconds);
        lines[7] = QByteArray::number(minutes);
        const QByteArray bytes = lines.join("\r\n") + "\r\n";
        f.seek(0);
        return f.write(bytes) == bytes.size() && f.resize(bytes.size());
    }

    // A file of the station's drive C, as the counter reaches it through the share.
    QString stationFile(const QString& windowsPath) const
    {
        return DrivePaths(m_root + QLatin1String(driveC)).toLocal(windowsPath);
    }
    // A file the service made, rewritten in place as the counter's account may.
    bool counterRewrites(const QString& windowsPath, const QByteArray& bytes) const
    {
        QFile f(stationFile(windowsPath));
        return f.open(QIODevice::ReadWrite) && f.write(bytes) == bytes.size() &&
               f.resize(bytes.size());
    }
    // The card typed at the station, once its service has written the request.
    std::optional<card::Request> cardRequest() const
    {
        QFile f(stationFile(win::cardRequestFile));
        return f.open(QIODevice::ReadOnly) ? card::parseRequest(f.readAll()) : std::nullopt;
    }

    // A session of the customer's that logind counts as active, with its desktop running in it.
    bool desktop() const
    {
        return insideSucceeds(QStringLiteral(
            "[ \"$(loginctl show-user kiosk -p State --value 2>/dev/null)\" = active ] && "
            "pgrep -u kiosk -x openbox >/dev/null"));
    }
    // Nothing of the customer's left (no session, no user manager, no process at all) and the
    // greeter up.
    bool greeterOnly() const
    {
        return insideSucceeds(
            QStringLiteral("! pgrep -u kiosk >/dev/null && "
                           "! systemctl is-active --quiet user@$(id -u kiosk).service && "
                           "pgrep -f lightdm-gtk-greeter >/dev/null"));
    }

    QString root() const { return m_root; }
    QString console() const
    {
        QFile f(m_dir ? m_dir->filePath(QStringLiteral("console.log")) : QString());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
    }

    static QString shellQuoted(QString s)
    {
        return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
               QLatin1Char('\'');
    }

private:
    // The root unpacked, the debs and the fixture's files laid over it, prepared in a chroot.
    QString layRoot(const QString& tarball, const QStringList& debs, const QString& fixtureDir)
    {
        QDir().mkpath(m_root);
        Ran r = runProgram(QStringLiteral("tar"),
                           {QStringLiteral("-C"), m_root, QStringLiteral("-xf"), tarball});
        if (r.exitCode != 0)
            return QStringLiteral("unpacking the root: ") + r.out;
        QDir().mkpath(m_root + QStringLiteral("/root/debs"));
        for (const QString& deb : debs)
            QFile::copy(deb, m_root + QStringLiteral("/root/debs/") + QFileInfo(deb).fileName());
        // The fixture: files laid over the root before it boots.
        r = runProgram(QStringLiteral("cp"), {QStringLiteral("-rT"), fixtureDir, m_root});
        if (r.exitCode != 0)
            return QStringLiteral("the fixture's files: ") + r.out;
        r = runProgram(QStringLiteral("chroot"),
                       {m_root, QStringLiteral("/bin/sh"), QStringLiteral("/root/prepare.sh")});
        if (r.exitCode != 0)
            return QStringLiteral("preparing the root: ") + r.out;
        return {};
    }

    // systemd-nspawn booting the root, until systemd inside says the boot has ended.
    QString startContainer()
    {
        m_nspawn.setStandardInputFile(QProcess::nullDevice());
        // Halted whenever this process dies, even by SIGKILL (a test's time-out).
        m_nspawn.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_nspawn.setStandardOutputFile(m_dir->filePath(QStringLiteral("console.log")));
        m_nspawn.setProcessChannelMode(QProcess::MergedChannels);
        // No machined and no systemd on the host; a passive console would fill up and block
        // PID 1; loopback only inside.
        m_nspawn.start(QStringLiteral("systemd-nspawn"),
                       {QStringLiteral("--boot"), QStringLiteral("--directory=") + m_root,
                        QStringLiteral("--machine=quendrix-station"),
                        QStringLiteral("--register=no"), QStringLiteral("--keep-unit"),
                        QStringLiteral("--private-network"), QStringLiteral("--console=pipe")});
        if (!m_nspawn.waitForStarted())
            return QStringLiteral("systemd-nspawn did not start");
        nspawnPid() = pid_t(m_nspawn.processId());
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            ::signal(sig, &endOnSignal);
        (void)writeOwner(QByteArray::number(m_nspawn.processId()) + ' ' +
                         startOf(m_nspawn.processId()));
        // PID 1 inside is the child of systemd-nspawn.
        const QString children =
            QStringLiteral("/proc/%1/task/%1/children").arg(m_nspawn.processId());
        if (!QTest::qWaitFor(
                [&] {
                    QFile f(children);
                    if (!f.open(QIODevice::ReadOnly))
                        return false;
                    m_init = f.readAll().trimmed().split(' ').value(0).toLongLong();
                    // Not the helper systemd-nspawn forks first: systemd itself.
                    QFile comm(QStringLiteral("/proc/%1/comm").arg(m_init));
                    return m_init > 0 && comm.open(QIODevice::ReadOnly) &&
                           comm.readAll().trimmed() == "systemd";
                },
                30000))
            return cannotBoot + console();
        if (!QTest::qWaitFor(
                [&] {
                    const QString state =
                        inside(QStringLiteral("systemctl is-system-running")).out.trimmed();
                    return state == QLatin1String("running") || state == QLatin1String("degraded");
                },
                120000))
            return cannotBoot + QStringLiteral("no end of boot: ") + console();
        return {};
    }

    // The container to halt when a signal ends this process.
    static pid_t& nspawnPid()
    {
        static pid_t pid = 0;
        return pid;
    }
    static void endOnSignal(int sig)
    {
        if (const pid_t pid = nspawnPid(); pid > 0)
            ::kill(pid, SIGTERM);
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
    // The owner file: this process, and the container's once it runs.
    bool writeOwner(const QByteArray& nspawn) const
    {
        QFile f(m_dir->filePath(QStringLiteral("owner")));
        const QByteArray bytes =
            QByteArray::number(::getpid()) + ' ' + startOf(::getpid()) + '\n' + nspawn + '\n';
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    QProcess m_nspawn;
    qint64 m_init = 0;
};

} // namespace quendrix::test
