#pragma once
// vqserverd for the benches that cross the network: certificates made for the run, and the
// program as a child process on a free loopback port (its journal in the TLS folder), stopped
// with SIGTERM at the end.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QTemporaryDir;

// A certificate authority and a loopback server certificate in `dir`/tls; answers the folder.
QString MakeBenchTls(const QTemporaryDir& dir);

class BenchDaemon {
public:
    // Starts `program` on `database` ("--pg CONNECTION" or "--database FILE") with the TLS
    // files of `tls` and `extra` settings, `inChild` run in the child before the program (such
    // as pinning it to cores); throws when it does not come to serve.
    BenchDaemon(const QString& program, const QStringList& database, const QString& tls, const QStringList& extra = {},
                const std::function<void()>& inChild = {});
    ~BenchDaemon();
    BenchDaemon(const BenchDaemon&) = delete;
    BenchDaemon& operator=(const BenchDaemon&) = delete;

    QString Target() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }

private:
    QProcess FProcess;
    int FPort = 0;
};
