// A test tool: runs one business method and stops inside its transaction just before the
// commit, printing PAUSED, so that a test can kill the process there.
// Usage: pausing_call DATABASE METHOD REQUEST [USER]
#include "BusinessServer.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (arguments.size() < 4 || arguments.size() > 5) {
        QTextStream(stderr) << "usage: pausing_call DATABASE METHOD REQUEST [USER]\n";
        return 1;
    }
    const qint64 user = arguments.size() == 5 ? arguments[4].toLongLong() : 1;
    vqserver::BusinessServer server(arguments[1]);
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
