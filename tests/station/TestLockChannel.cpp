// The service's sockets cannot be hurt by what connects to them. The session
// programs' channel: a flood of connections, a peer that never reads, the
// service out of file descriptors; after each, a fresh program still connects
// and is told the state. The PAM module's: idle askers and long questions.
#include "LockChannel.h"
#include "LoginChannel.h"

#include <QLocalSocket>
#include <QtTest>
#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quendrix::station;

namespace {
// A raw client: many of them cost no event loop.
int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A session program connects and reads the state the service sends it.
bool toldTheState(const QString& path, LockChannel& channel)
{
    QLocalSocket program;
    program.connectToServer(path);
    if (!program.waitForConnected(30000))
        return false;
    QObject::connect(&channel, &LockChannel::connected, &program,
                     [&](int id) { channel.send(id, "locked"); });
    return QTest::qWaitFor([&] { return program.canReadLine(); }, 30000) &&
           program.readLine() == "locked\n";
}
} // namespace

class TestLockChannel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void floodOfConnections();
    void peerThatNeverReads();
    void outOfFileDescriptors();
    void otherAccountsRefused();
    void loginQuestionsBounded();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("session.sock")); }
};

void TestLockChannel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLockChannel::floodOfConnections()
{
    LockChannel channel(path(), ::getuid());
    QCOMPARE(channel.listen(), QString());
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 4200)
        QSKIP("needs 4200 file descriptors (the hard limit is lower)");
    const rlimit saved = limit;
    limit.rlim_cur = limit.rlim_max;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    std::vector<int> flood;
    for (int i = 0; i < 2000; ++i) {
        const int fd = connectTo(path());
        if (fd >= 0)
            flood.push_back(fd);
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(channel.connections() == LockChannel::maxPerProcess, 30000);
    // Still listening beside the flood: the socket is there and answers.
    QVERIFY(QFileInfo::exists(path()));
    for (const int fd : flood)
        ::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(channel.connections(), 0, 30000);
    QVERIFY(toldTheState(path(), channel));
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

void TestLockChannel::peerThatNeverReads()
{
    LockChannel channel(path(), ::getuid());
    QCOMPARE(channel.listen(), QString());
    const int fd = connectTo(path());
    QVERIFY(fd >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(channel.connections(), 1, 30000);
    // The kernel's buffers fill, then the service's own, bounded: then it lets go.
    const QByteArray line(1000, 'x');
    for (int i = 0; i < 10000 && channel.connections() == 1; ++i) {
        channel.sendAll(line);
        QCoreApplication::processEvents();
    }
    QCOMPARE(channel.connections(), 0);
    ::close(fd);
    QVERIFY(toldTheState(path(), channel));
}

void TestLockChannel::outOfFileDescriptors()
{
    LockChannel channel(path(), ::getuid());
    QCOMPARE(channel.listen(), QString());
    QStringList log;
    connect(&channel, &LockChannel::logLine, this, [&](const QString& line) { log << line; });
    // The service's descriptors used up: the next accept fails. A low limit
    // first, so using them up is quick.
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> used;
    for (int fd; used.size() < 1024 && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        used.push_back(fd);
    QCOMPARE(errno, EMFILE);
    QVERIFY(!used.empty());
    // Room for one client socket only: accept has none left.
    ::close(used.back());
    used.pop_back();
    const int client = connectTo(path());
    QVERIFY(client >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!log.filter(QStringLiteral("accept failed")).isEmpty(), 30000);
    for (const int fd : used)
        ::close(fd);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // The waiting connection is taken once there is room, and listening went on.
    QTRY_COMPARE_WITH_TIMEOUT(channel.connections(), 1, 30000);
    QVERIFY(QFileInfo::exists(path()));
    ::close(client);
    QVERIFY(toldTheState(path(), channel));
}

void TestLockChannel::otherAccountsRefused()
{
    LockChannel channel(path(), ::getuid() + 1);
    QCOMPARE(channel.listen(), QString());
    QStringList log;
    connect(&channel, &LockChannel::logLine, this, [&](const QString& line) { log << line; });
    const int fd = connectTo(path());
    QVERIFY(fd >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), 1, 30000);
    QVERIFY2(log.first().contains(QStringLiteral("is not the kiosk account")),
             qPrintable(log.first()));
    QCOMPARE(channel.connections(), 0);
    ::close(fd);
}

namespace {
// The answer a raw client gets to what it sends, or "" when the service
// closes without one.
QByteArray answerTo(int fd, const QByteArray& question)
{
    if (!question.isEmpty() && ::write(fd, question.constData(), size_t(question.size())) < 0)
        return "<write failed>";
    QByteArray answer;
    const bool done = QTest::qWaitFor(
        [&] {
            char buffer[64];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                answer.append(buffer, n);
            return n == 0 || answer.endsWith('\n');
        },
        30000);
    return done ? answer : QByteArray("<no end in time>");
}
} // namespace

void TestLockChannel::loginQuestionsBounded()
{
    const QString login = m_dir->filePath(QStringLiteral("login.sock"));
    LoginChannel channel(login, ::getuid(), [] { return false; });
    QCOMPARE(channel.listen(), QString());
    // Askers that say nothing hold every place: one more gets no answer.
    std::vector<int> idle;
    for (int i = 0; i < LoginChannel::maxConnections; ++i)
        idle.push_back(connectTo(login));
    QVERIFY(std::find(idle.cbegin(), idle.cend(), -1) == idle.cend());
    QTRY_COMPARE_WITH_TIMEOUT(channel.connections(), LoginChannel::maxConnections, 30000);
    const int extra = connectTo(login);
    QVERIFY(extra >= 0);
    QCOMPARE(answerTo(extra, "account\n"), QByteArray());
    ::close(extra);
    for (const int fd : idle)
        ::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(channel.connections(), 0, 30000);
    // A question longer than a question: dropped unanswered.
    const int talker = connectTo(login);
    QVERIFY(talker >= 0);
    QCOMPARE(answerTo(talker, QByteArray(LoginChannel::maxQuestion + 10, 'a')), QByteArray());
    ::close(talker);
    // The places are free again, and a real question is answered.
    const int asker = connectTo(login);
    QVERIFY(asker >= 0);
    QCOMPARE(answerTo(asker, "account\n"), QByteArray("locked\n"));
    ::close(asker);
}

QTEST_GUILESS_MAIN(TestLockChannel)
#include "TestLockChannel.moc"
