// A test tool: runs switch steps without end on the demonstration database (confirm and undo
// of account set 12's switch day in turn, and day complete on ever new days of account sets
// 12 and 13), so that a test can kill it at any moment. Prints READY once connected.
// Usage: step_runner [--pg] DATABASE FIRST_DAY (--pg: DATABASE is a connection string)
#include "BusinessServer.h"
#include "StorageLocation.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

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
    vqserver::BusinessServer server(postgres ? vqserver::StorageLocation::Postgres(arguments[1])
                                             : vqserver::StorageLocation::SqliteFile(arguments[1]));
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    const QString switchDay = QStringLiteral("<Param l_ztbh=\"12\" d_rq=\"43800\"/>");
    for (int day = arguments[2].toInt();; ++day) {
        for (const char* method : {"LCCP_QRQH_ZX", "LCCP_CXQH_ZX"})
            server.Call(QString::fromLatin1(method), switchDay, 1);
        for (const int accountSet : {12, 13})
            server.Call(QStringLiteral("LCCP_DRZWWC_ZX"),
                        QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSet).arg(day), 1);
    }
}
