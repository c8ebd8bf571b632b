#pragma once

// What the tests of the two share set-ups have in common: a drive C in a
// folder every account can reach, the section as Samba reads it, and the
// refusals both make before touching anything.

#include "support/AsUser.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quendrix::test {

class ShareSetupFixture {
public:
    // In a test's init(): a new folder, open to the accounts.
    void make()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(openToAll(m_dir->path()));
    }
    QString filePath(const QString& name) const { return m_dir->filePath(name); }
    QString path() const { return m_dir->path(); }
    QString drive() const { return filePath(QStringLiteral("C")); }

    // The section after "map to guest = never" in [global], as testparm reads
    // it: valid, with every line of lines, and no guest let in.
    void checkSambaReads(const QString& section, const QStringList& lines) const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("testparm"), {QStringLiteral("/usr/bin")})
                .isEmpty())
            QSKIP("needs samba's testparm");
        const QString conf = filePath(QStringLiteral("smb.conf"));
        writeFile(conf, "[global]\n   map to guest = never\n" + section.toUtf8());
        const auto [exitCode, parsed] = testparm(conf);
        QCOMPARE(exitCode, 0);
        for (const QString& line : lines)
            QVERIFY2(parsed.contains(line), qPrintable(line + QStringLiteral(" in:\n") + parsed));
        QVERIFY(!parsed.contains(QStringLiteral("guest ok = Yes")));
    }

    // The columns of a refusals table (an empty drive C stands for the
    // fixture's), with the rows both set-ups share; user is the one the
    // program runs as.
    static void refusalRows()
    {
        QTest::addColumn<QString>("driveC");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("error");
        QTest::newRow("the system's root") << "/"
                                           << "nobody"
                                           << "daemon"
                                           << "never the root";
        QTest::newRow("relative folder") << "C"
                                         << "nobody"
                                         << "daemon"
                                         << "absolute path";
        QTest::newRow("no account") << ""
                                    << ""
                                    << "daemon"
                                    << "No account";
        QTest::newRow("unknown account") << ""
                                         << "qx-no-such-user"
                                         << "daemon"
                                         << "adduser";
        QTest::newRow("a name that is not one") << ""
                                                << "nobody\nwrite list = x"
                                                << "daemon"
                                                << "Not a user or group name";
    }

    // A refusals row applied: the error, and nothing made.
    template <class Share> void checkRefused() const
    {
        QFETCH(QString, driveC);
        QFETCH(QString, account);
        QFETCH(QString, user);
        QFETCH(QString, error);
        const Share s{driveC.isEmpty() ? drive() : driveC, account, user, {}};
        const QString got = s.apply();
        QVERIFY2(got.contains(error), qPrintable(got));
        QVERIFY(!QFileInfo::exists(drive()));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace quendrix::test
