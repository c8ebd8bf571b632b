/*
 * Checks the lock file that stations use to take turns at a server's registry, first the exclusive
 * create beneath it and then the lock built on top. A lock holds its owner's token; a waiting
 * station retries with pauses, and breaks the lock when its content has stood unchanged for the
 * stale time. Time comes from a manual clock, whose onPause hook lets a test play the other
 * station between two tries. The checks read the lock file directly, past the share.
 */
#include "PickerFixture.h"
#include "RegistryLock.h"
#include "Share.h"
#include "support/ManualClock.h"

#include <QFileInfo>
#include <QTest>

using namespace quendrix;
using namespace quendrix::picker;
using quendrix::test::ManualClock;
using quendrix::test::PickerCafe;

namespace {
const QString kLock =
    QStringLiteral("\\\\PC0\\C\\Program "
                   "Files\\Vorlandix\\QuendrixServer\\commandServer\\ComputersConect.inf.lock");
// staleMs has to stay below waitMs here: a dead lock is then broken after about 300 ms, well
// before the wait gives up at 1000 ms.
const LockTiming kTiming{/*waitMs*/ 1000, /*staleMs*/ 300, /*retryMs*/ 10};

// Another station's takeover of the same dead lock ends the moment before
// this one's first step that could destroy a lock: the lock then holds that
// station's fresh token.
class OvertakenShare : public LocalShare {
public:
    using LocalShare::LocalShare;
    IoResult remove(const QString& uncPath) override
    {
        // Both remove() and rename() are hooked, so the test holds whichever of the two a takeover
        // uses first on the lock.
        overtake(uncPath);
        return LocalShare::remove(uncPath);
    }
    IoResult rename(const QString& uncPath, const QString& newUncPath) override
    {
        overtake(uncPath);
        return LocalShare::rename(uncPath, newUncPath);
    }
    bool overtaken = false;

private:
    void overtake(const QString& uncPath)
    {
        if (overtaken || uncPath != kLock)
            return;
        // Happens once, and the flag is set before the write so that a step on the lock from
        // inside it could not start a second takeover.
        overtaken = true;
        write(kLock, kFresh);
    }

public:
    static inline const QByteArray kFresh = "PC2 12 fresh\r\n";
};
} // namespace

class TestRegistryLock : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exclusiveCreateOnLocalFolders();
    void waitsForTheHolderThenTakesOver();
    void liveHoldersAreWaitedForWithinTheBound();
    void deadHoldersLockIsBroken();
    void aBrokenHolderFindsOutAndLeavesTheNewLock();
    void aTakeoverLeavesALockMadeMeanwhile();
    void unreachableShareFailsAtOnce();

private:
    std::unique_ptr<PickerCafe> m_cafe;
    std::unique_ptr<LocalShare> m_share;
};

void TestRegistryLock::init()
{
    m_cafe = std::make_unique<PickerCafe>();
    QVERIFY(m_cafe->addServer(QStringLiteral("PC0"), "PC1\r\n"));
    m_share = std::make_unique<LocalShare>(m_cafe->netRoot());
}

void TestRegistryLock::exclusiveCreateOnLocalFolders()
{
    // Starts as true so that the check below shows a successful create setting it to false. In the
    // same way it is still true from the second create when the missing folder is tried.
    bool taken = true;
    QVERIFY(m_share->createExclusive(kLock, "first\r\n", &taken).ok());
    QVERIFY(!taken);
    QCOMPARE(PickerCafe::readFile(m_cafe->lockFile()), QByteArray("first\r\n"));

    const IoResult second = m_share->createExclusive(kLock, "second\r\n", &taken);
    QVERIFY(!second.ok());
    QVERIFY(taken);
    QVERIFY(second.error.startsWith(QStringLiteral("Cannot create file \"") + kLock));
    QCOMPARE(PickerCafe::readFile(m_cafe->lockFile()), QByteArray("first\r\n"));

    QVERIFY(m_share->remove(kLock).ok());
    QVERIFY(!QFileInfo::exists(m_cafe->lockFile()));
    // Removing a file that is already gone counts as success, so a caller need not look first.
    QVERIFY(m_share->remove(kLock).ok()); // already gone

    // A folder that is not there is a failure, not a lock held by somebody.
    const IoResult missing =
        m_share->createExclusive(QStringLiteral("\\\\PC9\\C\\Program Files\\x.lock"), "x", &taken);
    QVERIFY(!missing.ok());
    QVERIFY(!taken);
}

void TestRegistryLock::waitsForTheHolderThenTakesOver()
{
    ManualClock clock;
    RegistryLock first(*m_share, kLock, QStringLiteral("PC1"), clock, kTiming);
    QVERIFY(first.acquire().ok());
    QVERIFY(first.stillHeld());
    QCOMPARE(PickerCafe::readFile(m_cafe->lockFile()), first.token());

    RegistryLock second(*m_share, kLock, QStringLiteral("PC2"), clock, kTiming);
    // The first station lets go during the third pause, and the second gets the lock on its next
    // try. Three pauses of 10 ms are far from the 300 ms stale time, so this shows a release being
    // noticed and not a lock being broken.
    clock.onPause = [&] {
        if (clock.pauses() == 3)
            first.release();
    };
    QVERIFY(second.acquire().ok());
    QCOMPARE(clock.pauses(), 3);
    QVERIFY(second.stillHeld());
    QVERIFY(!first.stillHeld());
    QVERIFY(first.token() != second.token());

    second.release();
    QVERIFY(!QFileInfo::exists(m_cafe->lockFile()));
}

void TestRegistryLock::liveHoldersAreWaitedForWithinTheBound()
{
    // One station after another holds the lock: its content keeps changing,
    // so it is never taken for stale, and the wait ends at its bound.
    QVERIFY(PickerCafe::writeFile(m_cafe->lockFile(), "PC1 1 a\r\n"));
    ManualClock clock;
    // Writes "PC1 1 1", "PC1 1 2" and so on, one new content per pause, so the stale time starts
    // over with each try.
    clock.onPause = [&] {
        PickerCafe::writeFile(m_cafe->lockFile(),
                              "PC1 1 " + QByteArray::number(clock.pauses()) + "\r\n");
    };
    RegistryLock lock(*m_share, kLock, QStringLiteral("PC7"), clock, kTiming);
    const IoResult waited = lock.acquire();
    QVERIFY(!waited.ok());
    QVERIFY2(waited.error.contains(QStringLiteral("PC1")), qPrintable(waited.error));
    QVERIFY(clock.steadyMs() >= kTiming.waitMs);
    // With these timings the wait has to end from 1000 ms up to 1020 ms: the bound itself plus at
    // most two retries of 10 ms.
    QVERIFY(clock.steadyMs() < kTiming.waitMs + 2 * kTiming.retryMs + 1);
    QVERIFY(!lock.stillHeld());
    QVERIFY(PickerCafe::readFile(m_cafe->lockFile()).startsWith("PC1 1 "));
    lock.release(); // not ours: stays
    QVERIFY(QFileInfo::exists(m_cafe->lockFile()));
}

void TestRegistryLock::deadHoldersLockIsBroken()
{
    // Left by a station that stopped between its lock and its save.
    QVERIFY(PickerCafe::writeFile(m_cafe->lockFile(), "PC3 77 dead\r\n"));
    ManualClock clock;
    RegistryLock lock(*m_share, kLock, QStringLiteral("PC7"), clock, kTiming);
    QVERIFY(lock.acquire().ok());
    QVERIFY(clock.steadyMs() >= kTiming.staleMs);
    QVERIFY(clock.steadyMs() < kTiming.waitMs);
    QCOMPARE(PickerCafe::readFile(m_cafe->lockFile()), lock.token());
}

// The first station does nothing while the second waits, so its unchanged token goes stale and is
// replaced. It must learn this from stillHeld(), and its release() must not remove a lock that now
// carries another token.
void TestRegistryLock::aBrokenHolderFindsOutAndLeavesTheNewLock()
{
    ManualClock clock;
    RegistryLock slow(*m_share, kLock, QStringLiteral("PC1"), clock, kTiming);
    QVERIFY(slow.acquire().ok());
    RegistryLock next(*m_share, kLock, QStringLiteral("PC2"), clock, kTiming);
    QVERIFY(next.acquire().ok()); // after the stale time
    QVERIFY(!slow.stillHeld());
    slow.release();
    QVERIFY(next.stillHeld());
    QCOMPARE(PickerCafe::readFile(m_cafe->lockFile()), next.token());
}

// Traces the narrow case where the dead lock turns into a live one just before it is broken. The
// fresh token has to be back in the lock file by the next pause; the hook notes it and then
// removes the file as its owner would, after which this station can take the lock.
void TestRegistryLock::aTakeoverLeavesALockMadeMeanwhile()
{
    QVERIFY(PickerCafe::writeFile(m_cafe->lockFile(), "PC3 77 dead\r\n"));
    OvertakenShare share(m_cafe->netRoot());
    ManualClock clock;
    // The station whose lock it now is finishes a moment later.
    QByteArray lockAfterTakeover;
    clock.onPause = [&] {
        if (share.overtaken && lockAfterTakeover.isEmpty()) {
            lockAfterTakeover = PickerCafe::readFile(m_cafe->lockFile());
            // Removed directly and not through the share, as this is the other station's own
            // release.
            QFile::remove(m_cafe->lockFile());
        }
    };
    RegistryLock lock(share, kLock, QStringLiteral("PC7"), clock, kTiming);
    QVERIFY(lock.acquire().ok());
    QVERIFY(share.overtaken);
    // Its lock was left to it, whole, until it was done.
    QCOMPARE(lockAfterTakeover, OvertakenShare::kFresh);
    QCOMPARE(PickerCafe::readFile(m_cafe->lockFile()), lock.token());
    // And nothing set aside stays behind.
    const QFileInfo file(m_cafe->lockFile());
    // A takeover may set the lock aside under its name with a further ending; such a file left
    // over would show up here.
    QCOMPARE(file.dir().entryList({file.fileName() + QStringLiteral(".*")}, QDir::Files),
             QStringList());
}

void TestRegistryLock::unreachableShareFailsAtOnce()
{
    ManualClock clock;
    RegistryLock lock(*m_share,
                      QStringLiteral("\\\\PC9\\C\\Program "
                                     "Files\\Vorlandix\\QuendrixServer\\commandServer\\x.lock"),
                      QStringLiteral("PC7"), clock, kTiming);
    const IoResult refused = lock.acquire();
    QVERIFY(!refused.ok());
    // A create that fails without the lock being taken is no reason to wait, so there is not a
    // single pause.
    QCOMPARE(clock.pauses(), 0);
    QVERIFY2(refused.error.startsWith(QStringLiteral("Cannot create file")),
             qPrintable(refused.error));
}

QTEST_GUILESS_MAIN(TestRegistryLock)
#include "TestRegistryLock.moc"
