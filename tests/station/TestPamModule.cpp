// The PAM module as libpam loads it, from a PAM folder of the test's own,
// asking the real station service (in this process) or a stand-in that
// misbehaves. Run in a thread of its own: the service answers on this one.
#include "Paths.h"
#include "StationService.h"
#include "support/TestFiles.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>
#include <future>
#include <security/pam_appl.h>
#include <unistd.h>

using namespace quendrix;
using namespace quendrix::station;

namespace {
const QString arabicText = QStringLiteral("هذا الجهاز مقفل. الرجاء مراجعة المحاسب لفتحه.");
const QString englishText =
    QStringLiteral("This computer is locked. Please see the cashier to unlock it.");

struct Outcome {
    int result = -1;
    QStringList shown;
};

int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    auto* shown = static_cast<QStringList*>(data);
    for (int i = 0; i < count; ++i)
        shown->append(QString::fromUtf8(messages[i]->msg));
    *responses = static_cast<pam_response*>(calloc(size_t(count), sizeof(pam_response)));
    return PAM_SUCCESS;
}

Outcome accountPhase(const QString& confDir, const QString& user)
{
    Outcome out;
    pam_conv conv{converse, &out.shown};
    pam_handle_t* pamh = nullptr;
    const int started = pam_start_confdir("quendrix-test", user.toUtf8().constData(), &conv,
                                          confDir.toUtf8().constData(), &pamh);
    if (started != PAM_SUCCESS)
        return out;
    out.result = pam_acct_mgmt(pamh, 0);
    pam_end(pamh, out.result);
    return out;
}

// A service that answers every question with one line, or never.
class OddService : public QObject {
public:
    OddService(const QString& path, QByteArray answer)
        : m_answer(std::move(answer))
    {
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                if (!m_answer.isEmpty())
                    s->write(m_answer);
            }
        });
        m_server.listen(path);
    }

private:
    QByteArray m_answer;
    QLocalServer m_server;
};
} // namespace

class TestPamModule : public QObject {
    Q_OBJECT
private slots:
    void accountPhase_data();
    void accountPhase();
};

void TestPamModule::accountPhase_data()
{
    QTest::addColumn<QString>("service"); // real, real-not-root, absent, odd
    QTest::addColumn<QByteArray>("line5OrAnswer");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("languageVariable");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");

    const QString kiosk = QStringLiteral("kiosk");
    const QString other = QStringLiteral("operator");
    const QString none;
    QTest::newRow("open: the customer logs in")
        << "real" << QByteArray("1") << kiosk << "" << QByteArray("ar") << PAM_SUCCESS << none;
    QTest::newRow("locked: refused, in the locale's language")
        << "real" << QByteArray("0") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("locked: refused in English for an English locale")
        << "real" << QByteArray("0") << kiosk << "" << QByteArray("en_GB:ar") << PAM_PERM_DENIED
        << englishText;
    QTest::newRow("locked: the language option before the locale")
        << "real" << QByteArray("0") << kiosk << "language=en" << QByteArray("ar")
        << PAM_PERM_DENIED << englishText;
    QTest::newRow("locked: a language without a translation gives Arabic")
        << "real" << QByteArray("0") << kiosk << "" << QByteArray("fr_FR.UTF-8") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("line 5 neither 0 nor 1: refused")
        << "real" << QByteArray("x") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("service absent: refused") << "absent" << QByteArray() << kiosk << ""
                                             << QByteArray("ar") << PAM_PERM_DENIED << arabicText;
    QTest::newRow("service hanging: refused at the bound")
        << "odd" << QByteArray() << kiosk << "timeout_ms=200" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("an answer that is not \"open\": refused")
        << "odd" << QByteArray("opened\n") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("an endless answer: refused")
        << "odd" << QByteArray(4096, 'o') << kiosk << "timeout_ms=2000" << QByteArray("ar")
        << PAM_PERM_DENIED << arabicText;
    QTest::newRow("the service answers only root: another asker is refused")
        << "real-not-root" << QByteArray("1") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("bad option: refused") << "real" << QByteArray("1") << kiosk << "timeout_ms=0"
                                         << QByteArray("ar") << PAM_PERM_DENIED << arabicText;
    QTest::newRow("another account while locked: untouched")
        << "real" << QByteArray("0") << other << "" << QByteArray("ar") << PAM_SUCCESS << none;
    QTest::newRow("another account, service absent: untouched")
        << "absent" << QByteArray() << other << "" << QByteArray("ar") << PAM_SUCCESS << none;
    QTest::newRow("the customers' account named in the service's settings file")
        << "real" << QByteArray("0") << "guest1"
        << "config=SETTINGS" << QByteArray("ar") << PAM_PERM_DENIED << arabicText;
    QTest::newRow("the default account once the settings file names another")
        << "real" << QByteArray("0") << kiosk << "config=SETTINGS" << QByteArray("ar")
        << PAM_SUCCESS << none;
}

void TestPamModule::accountPhase()
{
    QFETCH(QString, service);
    QFETCH(QByteArray, line5OrAnswer);
    QFETCH(QString, user);
    QFETCH(QString, options);
    QFETCH(QByteArray, languageVariable);
    QFETCH(int, result);
    QFETCH(QString, shown);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("login.sock"));
    const QString settings = dir.filePath(QStringLiteral("quendrix-stationd"));
    test::writeFile(settings, "# the service's settings\nKIOSK_USER=\"guest1\"\n");
    options.replace(QStringLiteral("SETTINGS"), settings);
    // Without user= the module reads the settings file: point it at one that is not there.
    const QString userOption =
        options.contains(QStringLiteral("config=")) ? QString() : QStringLiteral(" user=kiosk");
    test::writeFile(dir.filePath(QStringLiteral("pam/quendrix-test")),
                    QStringLiteral("account required %1 socket=%2%3 %4\n"
                                   "account required pam_permit.so\n")
                        .arg(QStringLiteral(QUENDRIX_PAM_MODULE), socket, userOption, options)
                        .toUtf8());

    std::unique_ptr<StationService> real;
    std::unique_ptr<OddService> odd;
    if (service.startsWith(QStringLiteral("real"))) {
        const DrivePaths drive(dir.filePath(QStringLiteral("C")));
        test::writeFile(drive.toLocal(win::commandFile),
                        "0\r\n0\r\n0\r\n0\r\n0\r\n" + line5OrAnswer + "\r\n30\r\n2\r\n");
        StationService::Options o;
        o.drive = drive;
        o.socketPath = dir.filePath(QStringLiteral("session.sock"));
        o.kioskUid = ::getuid() + 1;
        o.loginSocketPath = socket;
        o.loginAskerUid = service == QStringLiteral("real") ? ::getuid() : ::getuid() + 1;
        real = std::make_unique<StationService>(o, QDBusConnection(QStringLiteral("no bus")),
                                                [](const QString&) {});
        QCOMPARE(real->start(), QString());
    } else if (service == QStringLiteral("odd")) {
        odd = std::make_unique<OddService>(socket, line5OrAnswer);
    }

    const QByteArray savedLanguage = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", languageVariable);
    auto phase = std::async(std::launch::async, [&] {
        return ::accountPhase(dir.filePath(QStringLiteral("pam")), user);
    });
    QTRY_VERIFY_WITH_TIMEOUT(phase.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             30000);
    qputenv("LANGUAGE", savedLanguage);
    const Outcome outcome = phase.get();
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.shown, shown.isEmpty() ? QStringList() : QStringList{shown});
    if (real)
        real->finish();
}

QTEST_GUILESS_MAIN(TestPamModule)
#include "TestPamModule.moc"
