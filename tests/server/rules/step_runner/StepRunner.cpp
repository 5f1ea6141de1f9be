// A test tool: runs switch steps without end on the demonstration database (confirm and undo
// of account set 12's switch day in turn, and day complete on ever new days of account sets
// 12 and 13), so that a test can kill it at any moment. Prints READY once connected, then
// "STEP n" just before step n starts and "DONE n" once it has answered, so that the test can
// kill a process that is working and tell afterwards whether the kill cut a step.
// Usage: step_runner [--pg] DATABASE FIRST_DAY (--pg: DATABASE is a connection string)
#include "BusinessServer.h"
#include "OpenStorage.h"
#include "StorageLocation.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

void Report(const char* what, long long step)
{
    std::printf("%s %lld\n", what, step);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool postgres = arguments.size() > 1 && arguments[1] == QStringLiteral("--pg");
    if (postgres)
        arguments.removeAt(1);
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: step_runner [--pg] DATABASE FIRST_DAY\n";
        return 1;
    }
    vqserver::BusinessServer server(vqserver::OpenStorage(postgres ? vqserver::StorageLocation::Postgres(arguments[1])
                                             : vqserver::StorageLocation::SqliteFile(arguments[1])));
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    long long step = 0;
    const auto run = [&](const QString& method, const QString& request) {
        Report("STEP", ++step);
        server.Call(method, request, 1);
        Report("DONE", step);
    };
    const QString switchDay = QStringLiteral("<Param l_ztbh=\"12\" d_rq=\"43800\"/>");
    for (int day = arguments[2].toInt();; ++day) {
        for (const char* method : {"LCCP_QRQH_ZX", "LCCP_CXQH_ZX"})
            run(QString::fromLatin1(method), switchDay);
        for (const int accountSet : {12, 13})
            run(QStringLiteral("LCCP_DRZWWC_ZX"), QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSet).arg(day));
    }
}
