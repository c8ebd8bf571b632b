#include "SmbShare.h"

#include "InstallLayout.h"
#include "IoResult.h"
#include "LocalFiles.h"
#include "Paths.h"
#include "PlatformTexts.h"
#include "SmbFrames.h"
#include "SmbWorkerProcess.h"
#include "StageTimes.h"
#include "WorkerSpawner.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstring>
#include <pthread.h>

namespace quendrix {

using namespace smbframes;

struct SmbShare::Station {
    std::timed_mutex mutex;
    std::unique_ptr<SmbWorkerProcess> worker;
    // The file of the last write that ended unknown (its bytes may still be
    // on their way to the station), until the station is seen to have done
    // with it: settleEarlierWrites.
    std::string unsettledUrl;
};

namespace {

// A failure in the words of the file call it stands for: "Cannot create
// file" for a write, "Cannot open file" for a read.
IoResult failureText(const QString& uncPath, const QString& reason, bool writing)
{
    return IoResult::failure(writing ? fileCreateError(uncPath, reason)
                                     : fileOpenError(uncPath, reason));
}

// Windows' own wording, as the operator would see it from a Windows server.
QString reasonText(int error)
{
    switch (error) {
    case ENOENT:
        return fileNotFoundText;
    case ENOTDIR:
        return QStringLiteral("The system cannot find the path specified");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return accessDeniedText;
    case EEXIST:
        return QStringLiteral("The file exists");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral(
            "The process cannot access the file because it is being used by another process");
    case ENODEV:
        return QStringLiteral("The network name cannot be found");
    case EFBIG:
        return tooLargeForAStationFileText.arg(maxStationFileBytes / 1024);
    case errUnknownHost:
    case errUnreachable:
    case ECONNREFUSED:
    case ECONNRESET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT:
        return networkPathNotFoundText;
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Who was refused where: a wrong account or password tells apart from a
// station that is down or a file that is missing.
QString deniedText(const QString& computer, const SmbCredentials& login)
{
    if (login.isGuest())
        return QStringLiteral("Access is denied to a guest on %1").arg(computer);
    const QString user =
        QString::fromUtf8(login.domain.isEmpty() ? login.user : login.domain + '\\' + login.user);
    return QStringLiteral("Access is denied to the account \"%1\" on %2").arg(user, computer);
}

bool isPlainUrlByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

QByteArray escaped(const QString& part)
{
    QByteArray out;
    for (const char c : part.toUtf8()) {
        if (isPlainUrlByte(c))
            out += c;
        else
            out += '%' + QByteArray::number(static_cast<unsigned char>(c), 16)
                             .rightJustified(2, '0')
                             .toUpper();
    }
    return out;
}

bool isHostName(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        if (c.unicode() < 0x20 || QStringLiteral("@:;/?#%[] \\").contains(c))
            return false;
    }
    return true;
}

QString computerOf(const QString& uncPath)
{
    return uncPath.mid(2).section(QLatin1Char('\\'), 0, 0).toLower();
}

// Private client settings: names come from the hosts file and DNS only, no
// NetBIOS, no cached look-ups, SMB2 or newer. The folder, or why it could not
// be made (a worker without it would read whatever client settings it finds).
struct ClientHome {
    QString path;
    QString error;
};

ClientHome makeHome()
{
    // Qt gives no temporary folder when TMPDIR names none: not "/" instead.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        return {{},
                QStringLiteral("Cannot make the SMB client's folder: the temporary folder "
                               "\"%1\" (TMPDIR) does not exist")
                    .arg(qEnvironmentVariable("TMPDIR"))};
    const QString base = temp + QStringLiteral("/quendrix-smb-XXXXXX");
    QByteArray templ = QFile::encodeName(base);
    if (!::mkdtemp(templ.data()))
        return {{},
                QStringLiteral("Cannot make the SMB client's folder \"%1\": %2")
                    .arg(base, QString::fromLocal8Bit(std::strerror(errno)))};
    const QString home = QFile::decodeName(templ);
    const auto failed = [&home](const QString& error) {
        QDir(home).removeRecursively();
        return ClientHome{{}, error};
    };
    QDir dir(home);
    for (const char* sub : {".smb", "cache", "lock", "state", "private"}) {
        if (!dir.mkpath(QString::fromLatin1(sub)))
            return failed(cannotCreateFolderText.arg(dir.filePath(QString::fromLatin1(sub))));
    }
    const QString settings = QStringLiteral("[global]\n"
                                            "  client min protocol = SMB2_02\n"
                                            "  name resolve order = host\n"
                                            "  name cache timeout = 0\n"
                                            "  disable netbios = yes\n"
                                            "  log level = 0\n"
                                            "  cache directory = %1/cache\n"
                                            "  lock directory = %1/lock\n"
                                            "  state directory = %1/state\n"
                                            "  private dir = %1/private\n")
                                 .arg(home);
    const QString conf = home + QStringLiteral("/.smb/smb.conf");
    const IoResult saved = saveLocalFile(conf, conf, QFile::encodeName(settings));
    if (!saved.ok())
        return failed(saved.error);
    return {home, {}};
}

} // namespace

SmbShare::SmbShare(Options options)
    : m_options(std::move(options))
{
    const ClientHome home = makeHome();
    m_home = home.path;
    m_homeError = home.error;
    if (!m_home.isEmpty())
        m_spawner = std::make_shared<WorkerSpawner>(m_options.workerProgram, m_home);
    // Every call fails with this reason too; the log has it once, at the start.
    if (!m_homeError.isEmpty())
        qWarning().noquote() << "SMB client:" << m_homeError;
}

SmbShare::~SmbShare()
{
    m_stopping = true;
    if (m_prestarter.joinable())
        m_prestarter.join();
    {
        std::lock_guard lock(m_mutex);
        m_stations.clear(); // stops the workers
        m_spares.clear();
    }
    m_spawner.reset();
    if (!m_home.isEmpty())
        QDir(m_home).removeRecursively();
}

QString SmbShare::defaultWorkerProgram()
{
    const QString name = QStringLiteral("quendrix-smb-worker");
    const QString fromEnv = qEnvironmentVariable("QUENDRIX_SMB_WORKER");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // An installed program's worker, before any build tree the binary remembers.
    if (const auto installed = InstallLayout::ofThisProgram();
        installed && QFileInfo(installed->smbWorker()).isExecutable())
        return installed->smbWorker();
    const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!beside.isEmpty()) {
        const QString candidate = QFileInfo(beside).absolutePath() + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
#ifdef QUENDRIX_SMB_WORKER_BUILT
    const QString built = QStringLiteral(QUENDRIX_SMB_WORKER_BUILT);
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? name : onPath;
}

QString SmbShare::toUrl(const QString& uncPath)
{
    if (!uncPath.startsWith(QLatin1String("\\\\")))
        return {};
    const QStringList parts = uncPath.mid(2).split(QLatin1Char('\\'));
    if (parts.size() < 3 || !isHostName(parts.first()))
        return {};
    QByteArray url = "smb://" + parts.first().toUtf8();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QLatin1Char('/')))
            return {};
        url += '/' + escaped(part);
    }
    // The host is raw UTF-8; the request carries the URL as UTF-8 again.
    return QString::fromUtf8(url);
}

SmbShare::Station& SmbShare::station(const QString& computer) const
{
    std::lock_guard lock(m_mutex);
    auto& slot = m_stations[computer];
    if (!slot)
        slot = std::make_unique<Station>();
    return *slot;
}

SmbWorkerProcess::Config SmbShare::workerConfig() const
{
    return {m_options.workerProgram, m_home, m_options.credentials, m_options.timeoutMs,
            m_options.connectCheckMs};
}

void SmbShare::prestart(int count)
{
    if (m_prestarter.joinable() || m_home.isEmpty())
        return; // without its settings no worker starts: the calls say why
    m_prestarter = std::thread([this, count] {
        for (int i = 0; i < count && !m_stopping; ++i) {
            stages::mark("prestart begin");
            auto worker = std::make_unique<SmbWorkerProcess>(workerConfig(), m_spawner);
            QString detail;
            if (!worker->start(detail))
                return; // the calls will say why
            std::unique_lock lock(m_mutex);
            if (!m_listed) {
                m_spares.push_back(std::move(worker));
            } else if (!bindToListed(worker)) {
                lock.unlock();
                return; // every listed computer has its worker; this one ends here
            }
            stages::mark("spare placed");
            stages::report("prestart", stages::take());
        }
    });
    // Named before anyone can look: while it runs, spares are still coming.
    ::pthread_setname_np(m_prestarter.native_handle(), "smb-prestart");
}

bool SmbShare::bindToListed(std::unique_ptr<SmbWorkerProcess>& worker)
{
    for (const QString& computer : *m_listed) {
        auto& slot = m_stations[computer];
        if (!slot)
            slot = std::make_unique<Station>();
        // A station that is busy has its worker (its call started one).
        std::unique_lock busy(slot->mutex, std::try_to_lock);
        if (busy && !slot->worker) {
            slot->worker = std::move(worker);
            return true;
        }
    }
    return false;
}

void SmbShare::stationsListed(const QStringList& computers)
{
    stages::mark("listed called");
    std::vector<std::unique_ptr<SmbWorkerProcess>> leftOver;
    {
        std::lock_guard lock(m_mutex);
        m_listed.emplace();
        for (const QString& c : computers)
            if (!c.isEmpty())
                m_listed->insert(c.toLower());
        while (!m_spares.empty()) {
            std::unique_ptr<SmbWorkerProcess> spare = std::move(m_spares.back());
            m_spares.pop_back();
            if (!bindToListed(spare))
                leftOver.push_back(std::move(spare));
        }
    }
    // Ended outside the lock: each waits for its process.
    leftOver.clear();
    stages::mark("listed done");
    stages::report("listed", stages::take());
}

IoResult SmbShare::run(const QString& uncPath, const std::string& op, const QByteArray& bytes,
                       bool forWriting, int* error)
{
    Fields args;
    // The file's bytes, or for a rename the new URL.
    if (op == op::write || op == op::create || op == op::rename)
        args.push_back(bytes.toStdString());
    return call(uncPath, op, std::move(args), forWriting, error);
}

IoResult SmbShare::call(const QString& uncPath, const std::string& op, Fields args, bool forWriting,
                        int* error)
{
    // A line update writes only once it has read: what it could not do
    // before that is said as a read's failure.
    const bool updates = op == op::lines;
    const auto failure = [&](const QString& reason, bool writing) {
        return failureText(uncPath, reason, writing);
    };
    const QString url = toUrl(uncPath);
    if (url.isEmpty())
        return failure(networkPathNotFoundText, forWriting);
    if (m_home.isEmpty())
        return failure(m_homeError, forWriting);

    // One bound for the call, and no later than the end of the station job
    // it belongs to (a read and a write share one bound).
    auto deadline = Clock::now() + std::chrono::milliseconds(m_options.timeoutMs);
    if (const auto job = currentJobDeadline())
        deadline = std::min(deadline, *job);
    Fields request{op, url.toStdString()};
    if (updates || op == op::settle)
        request.push_back(std::to_string(
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
                .count()));
    request.insert(request.end(), std::make_move_iterator(args.begin()),
                   std::make_move_iterator(args.end()));

    if (error)
        *error = -1;
    stages::mark("share call");
    Station& s = station(computerOf(uncPath));
    // Two spellings of one computer name share its worker: one waits for the
    // other, within its own bound.
    std::unique_lock lock(s.mutex, deadline);
    if (!lock)
        return failure(noAnswerText(), forWriting);
    stages::mark("station free");
    if (op == op::settle) {
        if (s.unsettledUrl.empty())
            return IoResult::success(); // nothing sent is unaccounted for
        request[1] = s.unsettledUrl;
    }
    giveWorker(s);
    const SmbWorkerProcess::Answer answer = s.worker->call(request, deadline);
    IoResult r = outcome(uncPath, answer, updates, forWriting, Clock::now() >= deadline, error);
    if (op == op::settle && r.ok())
        s.unsettledUrl.clear();
    else if (r.unknown() && (updates || op == op::write || op == op::create))
        s.unsettledUrl = url.toStdString();
    return r;
}

void SmbShare::giveWorker(Station& s)
{
    if (s.worker)
        return;
    {
        std::lock_guard spares(m_mutex);
        if (!m_spares.empty()) {
            s.worker = std::move(m_spares.back());
            m_spares.pop_back();
        }
    }
    if (!s.worker)
        s.worker = std::make_unique<SmbWorkerProcess>(workerConfig(), m_spawner);
}

IoResult SmbShare::outcome(const QString& uncPath, const SmbWorkerProcess::Answer& answer,
                           bool updates, bool forWriting, bool pastDeadline, int* error) const
{
    const auto failure = [&](const QString& reason, bool writing) {
        return failureText(uncPath, reason, writing);
    };
    // Whether the station may have been changed: for a line update only
    // once the worker said it was writing.
    const bool mayHaveWritten = !updates || answer.writeBegun;
    const bool writing =
        updates ? answer.writeBegun || answer.data == failedWhileWriting : forWriting;
    switch (answer.kind) {
    case SmbWorkerProcess::Answer::Kind::Done: {
        if (error)
            *error = answer.error;
        if (answer.error == 0)
            return IoResult::success(updates ? QByteArray()
                                             : QByteArray::fromStdString(answer.data));
        IoResult r;
        if (answer.error == EACCES || answer.error == EPERM) {
            r = failure(
                deniedText(uncPath.mid(2).section(QLatin1Char('\\'), 0, 0), m_options.credentials),
                writing);
            r.denied = true;
        } else if (answer.error == errNoTimeLeft) {
            r = failure(noAnswerText(), true);
        } else if (answer.error == errKeptChanging) {
            r = failure(fileKeptChangingText, true);
        } else {
            r = failure(reasonText(answer.error), writing);
        }
        // A write that failed part-way may have changed the file.
        if (updates && answer.writeBegun)
            r.status = IoResult::Status::Unknown;
        return r;
    }
    case SmbWorkerProcess::Answer::Kind::NotSent:
        // Nothing reached the station.
        return failure(pastDeadline ? noAnswerText() : answer.detail, forWriting);
    case SmbWorkerProcess::Answer::Kind::TimedOut: {
        IoResult r = failure(noAnswerText(), writing);
        if (mayHaveWritten)
            r.status = IoResult::Status::Unknown;
        return r;
    }
    case SmbWorkerProcess::Answer::Kind::Lost:
        break;
    }
    IoResult r = failure(answer.detail, writing);
    if (mayHaveWritten)
        r.status = IoResult::Status::Unknown; // it may have done the request before it died
    return r;
}

IoResult SmbShare::putLines(const QString& uncPath, const QList<LinePut>& puts)
{
    Fields args;
    for (inplace::Put& put : encoded(puts)) {
        args.push_back(std::to_string(put.index));
        args.push_back(std::move(put.bytes));
    }
    return call(uncPath, op::lines, std::move(args), false);
}

IoResult SmbShare::read(const QString& uncPath)
{
    return run(uncPath, op::read, {}, false);
}

void SmbShare::connectAhead(const QString& computer)
{
    read(stationPath(computer, win::markerFileTail));
}

IoResult SmbShare::settleEarlierWrites(const QString& uncPath)
{
    int error = 0;
    IoResult r = call(uncPath, op::settle, {}, false, &error);
    if (r.ok())
        return r;
    // Nothing was written either way: the caller tries again later.
    r.status = IoResult::Status::Failed;
    if (error == errNoTimeLeft)
        r.error = fileOpenError(uncPath, noAnswerText());
    return r;
}

IoResult SmbShare::write(const QString& uncPath, const QByteArray& bytes)
{
    return run(uncPath, op::write, bytes, true);
}

IoResult SmbShare::createExclusive(const QString& uncPath, const QByteArray& bytes, bool* taken)
{
    int error = 0;
    IoResult r = run(uncPath, op::create, bytes, true, &error);
    if (taken)
        *taken = error == EEXIST;
    return r;
}

IoResult SmbShare::remove(const QString& uncPath)
{
    int error = 0;
    IoResult r = run(uncPath, op::remove, {}, true, &error);
    if (error == ENOENT)
        return IoResult::success(); // already gone
    return r;
}

IoResult SmbShare::rename(const QString& uncPath, const QString& newUncPath)
{
    const QString newUrl = toUrl(newUncPath);
    const QString url = toUrl(uncPath);
    // Both names on one share of one computer: smb://NAME/SHARE/...
    const auto shareOf = [](const QString& u) { return u.section(QLatin1Char('/'), 0, 3); };
    if (newUrl.isEmpty() || url.isEmpty() ||
        shareOf(url).compare(shareOf(newUrl), Qt::CaseInsensitive) != 0)
        return IoResult::failure(fileCreateError(uncPath, networkPathNotFoundText));
    return run(uncPath, op::rename, newUrl.toUtf8(), true);
}

} // namespace quendrix
