#pragma once
// A throwaway PostgreSQL cluster for tests: a private data folder and socket folder, a free
// port on the loopback address, fsync off unless asked. As root the server runs as the
// `postgres` system account (initdb refuses root); otherwise as the current user. The
// cluster is stopped and its folders removed when the object goes.
//
// Shared(): the one cluster of a test run. When VQ_TEST_PG_STATE names the state file of a
// cluster that `pg_test_cluster start` left running (ctest starts one for the whole suite),
// tests use it; otherwise the process starts its own on first use.
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pgtest {

// Helpers shared with the other throwaway clusters of the tests.
// True when the tests run as root: the servers then run as the postgres system account.
bool RunningAsRoot();
// Gives a folder to the postgres system account when running as root.
void HandOver(const QString& path);
// A port on the loopback address that was free a moment ago.
int FreeLoopbackPort();
// The ids of the processes now running, from /proc.
std::vector<long> ProcessIds();
// Runs SQL over `connectionString`; throws std::runtime_error with the server's message.
void ExecSql(const QString& connectionString, const QString& sql);

class PgTestCluster {
public:
    struct Options {
        bool fsync = false;   // true: durable as shipped
    };

    // initdb, then start; throws std::runtime_error with the tools' output when either fails.
    static std::unique_ptr<PgTestCluster> Start(const Options& options);
    static std::unique_ptr<PgTestCluster> Start() { return Start(Options{}); }
    // A cluster left running by another process, as its state file describes it; it is not
    // stopped when the object goes.
    static std::unique_ptr<PgTestCluster> Attach(const QString& stateFile);
    static PgTestCluster& Shared();

    ~PgTestCluster();
    PgTestCluster(const PgTestCluster&) = delete;
    PgTestCluster& operator=(const PgTestCluster&) = delete;

    QString DataDir() const { return FDataDir; }
    QString SocketDir() const { return FSocketDir; }
    int Port() const { return FPort; }
    // A libpq connection string to `database` over the socket folder, as `user` (trust).
    QString ConnectionString(const QString& database = QStringLiteral("postgres"),
                             const QString& user = QStringLiteral("postgres")) const;

    // Runs SQL as the superuser on `database`; throws std::runtime_error with the server's
    // message when it fails.
    void Exec(const QString& sql, const QString& database = QStringLiteral("postgres")) const;
    // A new empty database (UTF8, "C" collation) with a unique name; answers its name.
    QString CreateDatabase() const;
    void DropDatabase(const QString& name) const;

    // Writes the state file that Attach reads; the cluster then outlives this object.
    void Detach(const QString& stateFile);
    // Makes an attached cluster stop and go with this object.
    void TakeOwnership() { FOwned = true; }
    // Stops the server (fast shutdown) and starts it again.
    void Restart();
    // Kills the server and every one of its processes with SIGKILL, waits until they are
    // gone, then starts it again (crash recovery runs).
    void KillAndRestart();
    // The process id of the postmaster.
    long ServerPid() const;

private:
    PgTestCluster() = default;
    void InitDb();
    void StartServer();
    void StopServer();
    QString RunTool(const QString& tool, const QStringList& arguments, bool* ok) const;

    QString FBaseDir;   // holds the data and socket folders
    QString FDataDir;
    QString FSocketDir;
    int FPort = 0;
    bool FFsync = false;
    bool FOwned = true;
};

} // namespace pgtest
