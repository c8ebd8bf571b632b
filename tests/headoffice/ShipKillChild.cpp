// Sends the waiting outbox rows of a ledger to head office and dies by
// SIGKILL the moment head office has committed them, before the ledger marks
// them sent: the worst moment for a kill.
//   ship_kill_child LEDGER CAFE_ID CAFE_NAME URI PASSWORD_FILE
#include "Clock.h"
#include "Shipper.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

using namespace quendrix;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    auto parsed = HeadOfficeTarget::parse(args[4]);
    if (!parsed.ok())
        return 3;
    HeadOfficeTarget target = std::move(parsed).value();
    target.passwordFile = args[5];
    SystemClock clock;
    Shipper shipper(args[1], CafeIdentity{QUuid::fromString(args[2]), args[3]}, target, clock);
    const Result<OutboxBatch> batch = shipper.outbox().waiting(Shipper::defaultBatch);
    QString error = batch.error();
    if (batch)
        error = shipper.connect().error();
    if (batch && error.isEmpty())
        error = shipper.send(*batch).error();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::raise(SIGKILL);
    return 0;
}
