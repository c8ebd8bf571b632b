// Saves a one-row report table as CSV under the path given and prints the
// error, if any; the CSV test runs it as an unprivileged user.
#include "ReportCsv.h"
#include "ReportTable.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const quendrix::ReportTable table{QStringLiteral("t"), {QStringLiteral("a")}, {{7.5}}};
    const QString error = quendrix::saveCsv(table, path, path);
    std::fputs(error.toUtf8().constData(), stdout);
    return error.isEmpty() ? 0 : 3;
}
