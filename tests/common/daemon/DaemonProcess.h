#pragma once
// Test support for the network service: certificates made for the test, the demo users with
// logins and passwords, and vqserverd run as a child process on a loopback port.
#include "ChannelSettings.h"
#include "NetworkServerConnection.h"
#include "StorageLocation.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <grpcpp/grpcpp.h>

#include <memory>

namespace vqtest {

struct TlsFiles {
    QString ca;
    QString cert;
    QString key;
};

// A certificate authority and a loopback server certificate, made in `dir`.
TlsFiles MakeTlsFiles(const QString& dir);

// The login name and password the demo user `userId` gets (user 1 is also an admin).
QString DemoLogin(int userId);
QByteArray DemoPassword(int userId);
// Gives the four demo users their logins, hashed at the minimum cost.
void GiveDemoUsersLogins(const vqserver::StorageLocation& database);

// Copies account set `from` (its name with `suffix`, grants, parameters, switch records and
// accounting facts) as the new account set `to`, so that switch steps run on it as on `from`.
void CloneAccountSet(const vqserver::StorageLocation& database, int from, int to, const QString& suffix);

// Adds `count` switch records of one made-up day each to `accountSet`, ids from `firstId` on in
// steps of seven (ids that are not 1..N), for lists longer than the demo's.
void AddSwitchRecords(const vqserver::StorageLocation& database, int accountSet, int count, int64_t firstId);

// True when VQ_TEST_ENGINE asks for PostgreSQL (the "pg." variant of a test binary).
bool OnPostgres();

// A new demonstration database with the demo users' logins, on the engine of the run: an
// SQLite file in `folder`, or a database of the shared test cluster (dropped with the object).
class DemoNetworkDatabase {
public:
    DemoNetworkDatabase(const QString& folder, const QString& name);
    // At `location` (an empty database of a cluster of the test's own), left there.
    explicit DemoNetworkDatabase(vqserver::StorageLocation location);
    ~DemoNetworkDatabase();
    DemoNetworkDatabase(const DemoNetworkDatabase&) = delete;
    DemoNetworkDatabase& operator=(const DemoNetworkDatabase&) = delete;

    const vqserver::StorageLocation& Location() const { return FLocation; }
    // vqserverd's and vqserver's words for it: "--database FILE" or "--pg CONNECTION".
    QStringList DaemonArguments() const;
    // vqserver's: "FILE", or "--pg CONNECTION".
    QStringList AdminArguments() const;

private:
    vqserver::StorageLocation FLocation;
    QString FPgName;
};

class DaemonProcess {
public:
    // A bound for a start, an end or an awaited line, far beyond what a sanitized build on
    // two busy cores needs: only a hung process reaches it.
    static constexpr int ProcessTimeoutMs = 120000;

    DaemonProcess(const DemoNetworkDatabase& database, TlsFiles tls, QStringList extraArguments = {});
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    // Starts it (on `port`, 0 for any free one) and waits until it serves; false with the
    // reason in Output().
    bool Start(int port = 0);
    int Port() const { return FPort; }
    QString Target() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    // kill -9.
    void Kill();
    // SIGTERM, then waits for the exit; false when it did not exit in time.
    bool Terminate(int waitMs = ProcessTimeoutMs);
    int ExitCode() const { return FProcess.exitCode(); }
    // Everything it wrote so far (standard output and error).
    QString Output();
    // Waits until its output holds `text` (`times` times over); false when it ended or said
    // nothing of it within a bound only a hung process reaches.
    bool WaitForOutput(const QString& text, int times = 1);

private:
    QStringList FDatabase;
    TlsFiles FTls;
    QStringList FExtra;
    QProcess FProcess;
    QString FOutput;
    int FPort = 0;
};

ChannelSettings Channel(const TlsFiles& tls, const QStringList& targets);
// A bare TLS channel to `target`, for what the host's connection never sends.
std::shared_ptr<grpc::Channel> RawChannel(const TlsFiles& tls, const QString& target);
// A connection logged in as the demo user; nullptr (and `error`) when the login failed.
std::unique_ptr<NetworkServerConnection> LogInAs(int userId, const TlsFiles& tls, const QStringList& targets,
                                                 QString* error = nullptr);

} // namespace vqtest
