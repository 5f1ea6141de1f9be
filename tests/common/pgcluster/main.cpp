// pg_test_cluster start|stop STATE_FILE: starts a throwaway PostgreSQL cluster that outlives
// the tool (its whereabouts written to STATE_FILE), or stops it and removes its folders. The
// test suite starts one for all its PostgreSQL cases.
#include "PgTestCluster.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() != 3 || (arguments[1] != QStringLiteral("start") && arguments[1] != QStringLiteral("stop"))) {
        err << "usage: pg_test_cluster start|stop STATE_FILE\n";
        return 1;
    }
    try {
        if (arguments[1] == QStringLiteral("start")) {
            // A cluster left by an interrupted run goes first.
            if (QFile::exists(arguments[2])) {
                try {
                    pgtest::PgTestCluster::Attach(arguments[2])->TakeOwnership();
                } catch (const std::exception&) {
                }
                QFile::remove(arguments[2]);
            }
            pgtest::PgTestCluster::Start()->Detach(arguments[2]);
        } else {
            pgtest::PgTestCluster::Attach(arguments[2])->TakeOwnership();
            QFile::remove(arguments[2]);
        }
    } catch (const std::exception& error) {
        err << "pg_test_cluster: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
