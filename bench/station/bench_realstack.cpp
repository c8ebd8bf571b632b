// The station on a booted Debian 12 (the real-stack test's container): how soon the customer
// gets a desktop and loses it, with LightDM, logind and the packages for real.
//
//   bench_realstack [rounds]      (as root; default 5 rounds)
//
//   1. Line 5 "1" to the customer's desktop: an active logind session of the customer's with
//      the window manager running.
//   2. The time written reaches 0 (the counter writes 0 seconds) to the greeter alone: no
//      process of the customer's left, no user manager.
//   3. The counter cut off (the network down) with 3 s written: from the moment those 3 s ran
//      out to the greeter alone, with no write in between.
//   4. A card typed at the greeter to the customer's desktop: a login through LightDM's PAM
//      service ("lightdm") answering "Card number:", the counter (played here) answering the
//      request at once with the opening (line 5 "1", then "opened" in the answer file);
//      median and 95th percentile.
//   5. The service's proportional memory (PSS) once it has run the rounds.
// Each state is seen by polling from outside (a process started in the container each time,
// a few tens of ms): the figures include that much.
#include "realstack/RealStack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace quendrix::test;

namespace {

// Milliseconds until the predicate holds, -1 after a minute.
qint64 until(const std::function<bool()>& holds)
{
    QElapsedTimer t;
    t.start();
    while (!holds()) {
        if (t.elapsed() > 60000)
            return -1;
    }
    return t.elapsed();
}

void print(const char* what, QList<qint64> ms, bool p95 = false)
{
    std::sort(ms.begin(), ms.end());
    if (ms.isEmpty() || ms.first() < 0) {
        std::printf("%-52s not reached within a minute\n", what);
        return;
    }
    // The nearest rank: the value at or below which 95 % of the rounds lie.
    const qsizetype rank95 = std::max<qsizetype>(0, (95 * ms.size() + 99) / 100 - 1);
    std::printf("%-52s median %5lld ms, %s %5lld ms (%lld rounds)\n", what,
                static_cast<long long>(ms.at(ms.size() / 2)), p95 ? "p95" : "worst",
                static_cast<long long>(p95 ? ms.at(rank95) : ms.last()),
                static_cast<long long>(ms.size()));
}

// A card typed at the greeter, the counter answering at once: ms to the customer's desktop,
// -1 when a step did not come within a minute.
qint64 cardToDesktop(RealStack& stack)
{
    using namespace quendrix;
    QElapsedTimer t;
    t.start();
    const auto login = stack.startInside(QStringLiteral(
        "printf '17AB1234C2G\\n' | LANGUAGE=en pamtester lightdm kiosk authenticate acct_mgmt"));
    std::optional<card::Request> request;
    if (until([&] { return (request = stack.cardRequest()).has_value(); }) < 0)
        return -1;
    stack.counterWrites(QStringLiteral("1"), 0, 30);
    stack.counterRewrites(win::cardAnswerFile,
                          card::encode(card::Answer{request->id, card::Verdict::Opened, 30}));
    if (!login->waitForFinished(60000) || login->exitCode() != 0 ||
        until([&] { return stack.desktop(); }) < 0)
        return -1;
    return t.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (const auto why = RealStack::cannotRun()) {
        std::fprintf(stderr, "bench_realstack: %s\n", qPrintable(*why));
        return 2;
    }
    QString error;
    const QStringList debs = RealStack::packages(&error);
    const QString tarball = error.isEmpty() ? RealStack::makeRoot(debs, &error) : QString();
    RealStack stack;
    if (error.isEmpty())
        error = stack.boot(tarball, debs, QStringLiteral(QUENDRIX_REALSTACK_FIXTURE));
    if (!error.isEmpty() || until([&] { return stack.greeterOnly(); }) < 0) {
        std::fprintf(stderr, "bench_realstack: %s\n", qPrintable(error));
        return 1;
    }

    QList<qint64> toDesktop, toGreeter, cutOff, cardTyped;
    for (int round = 0; round < rounds; ++round) {
        stack.counterWrites(QStringLiteral("1"), 0, 60);
        toDesktop << until([&] { return stack.desktop(); });
        stack.counterWrites(QStringLiteral("1"), 0, 0);
        toGreeter << until([&] { return stack.greeterOnly(); });

        stack.counterWrites(QStringLiteral("1"), 0, 60);
        until([&] { return stack.desktop(); });
        QElapsedTimer t;
        t.start();
        stack.counterWrites(QStringLiteral("1"), 3, 0);
        until([&] { return stack.greeterOnly(); });
        cutOff << t.elapsed() - 3000;
        stack.counterWrites(QStringLiteral("0"), 0, 0);

        until([&] { return stack.greeterOnly(); });
        stack.counterRewrites(quendrix::win::cardWorkingFile, quendrix::card::markerOn);
        cardTyped << cardToDesktop(stack);
        stack.counterRewrites(quendrix::win::cardWorkingFile, quendrix::card::markerOff);
        stack.counterWrites(QStringLiteral("0"), 0, 0);
        until([&] { return stack.greeterOnly(); });
    }
    const QString pss =
        stack
            .inside(QStringLiteral("awk '/^Pss:/ {print $2}' /proc/$(systemctl show -p MainPID "
                                   "--value quendrix-stationd)/smaps_rollup"))
            .out.trimmed();
    std::printf("bench_realstack %d\n", rounds);
    print("line 5 \"1\" to the customer's desktop", toDesktop);
    print("time written reaches 0 to the greeter alone", toGreeter);
    print("counter cut off, from the time's end to the greeter", cutOff);
    print("card typed at the greeter to the customer's desktop", cardTyped, true);
    std::printf("%-52s %s kB\n", "quendrix-stationd PSS", qPrintable(pss));
    return 0;
}
