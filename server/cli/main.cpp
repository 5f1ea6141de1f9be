// vqserver: the admin command line of the reference business server.
#include "AdminCommands.h"
#include "ParamKeyCreation.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The owner's commands encipher with the installation's key, the one vqserverd uses.
    vqserver::UseServerParamKeyPlace();
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = vqserver::RunAdminCommand(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
