// A test tool: runs one business method and stops inside its transaction just before the
// commit, printing PAUSED, so that a test can kill the process there.
// Usage: pausing_call [--pg] DATABASE METHOD REQUEST [USER] (--pg: DATABASE is a connection string)
#include "BusinessServer.h"
#include "OpenStorage.h"
#include "StorageLocation.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool postgres = arguments.size() > 1 && arguments[1] == QStringLiteral("--pg");
    if (postgres)
        arguments.removeAt(1);
    QTextStream out(stdout);
    if (arguments.size() < 4 || arguments.size() > 5) {
        QTextStream(stderr) << "usage: pausing_call [--pg] DATABASE METHOD REQUEST [USER]\n";
        return 1;
    }
    const qint64 user = arguments.size() == 5 ? arguments[4].toLongLong() : 1;
    vqserver::BusinessServer server(vqserver::OpenStorage(postgres ? vqserver::StorageLocation::Postgres(arguments[1])
                                             : vqserver::StorageLocation::SqliteFile(arguments[1])));
    server.SetBeforeCommitHook([&out] {
        out << "PAUSED" << Qt::endl;
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    const vqserver::ServerReply reply = server.Call(arguments[2], arguments[3], user);
    out << "code: " << reply.code << "\nmessage: " << reply.message << '\n';
    return reply.code < 0 ? 2 : 0;
}
