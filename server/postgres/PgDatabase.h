#pragma once
// The PostgreSQL engine of the storage interface, for a team's shared database. A write
// transaction runs at READ COMMITTED and locks the rows it depends on (the account set's
// row, SELECT ... FOR UPDATE), so steps on different account sets go on side by side while
// steps on one account set wait for each other, at most the lock timeout.
//
// The connection string may name several servers (host=a,b,c): libpq connects to the one
// that takes writes (target_session_attrs=read-write unless the string says otherwise); a
// server that is a standby is never used. A connection that broke, or that is on a standby
// (a primary since demoted), is made again at the start of the next transaction, tried with
// back-off for at most PgReconnectWait::BoundMs, so that a transaction begun while a
// failover manager promotes a standby runs at the new primary. Unless the connection string
// says otherwise, a try gives up on a server that does not answer within 2 s, and a
// connection notices a peer gone silent within about 11 s.
#include "PgConnection.h"
#include "Storage.h"

#include <QString>

#include <memory>
#include <string>
#include <unordered_map>

namespace vqserver {

class PgStatement;

class PgDatabase final : public Storage {
public:
    // How long a statement waits for a lock held by another connection, unless the role, the
    // database or the connection string's options set lock_timeout.
    static constexpr int DefaultLockTimeoutMs = 10000;

    // Connects with a libpq connection string or URI (a password in it is refused; libpq
    // reads it from PGPASSFILE, ~/.pgpass or PGPASSWORD). Throws PgError.
    explicit PgDatabase(const QString& connectionString, int lockTimeoutMs = DefaultLockTimeoutMs);
    ~PgDatabase() override;
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    void Exec(const char* sql) override;
    Statement& Prepare(const char* sql) override;
    void Begin(TransactionKind kind) override;
    void Commit() override;
    void Rollback() noexcept override;
    bool InTransaction() const override;
    void LockAccountSet(int64_t accountSetId) override;
    int SchemaVersion() override;
    void LockSchema() override;
    void ApplyMigration(int version) override;
    const char* EngineName() const override { return "PostgreSQL"; }

    PGconn* Connection() const { return FConn.get(); }
    // Counts the connections made: statements prepared on an earlier one prepare again.
    int Generation() const { return FGeneration; }

private:
    // One try; throws PgError (ConnectionLost when no server taking writes was reached).
    void Connect();
    // Connected, and to a server that takes writes.
    bool Usable() const;

    std::string FConnectionString;
    int FLockTimeoutMs;
    PgConn FConn;
    int FGeneration = 0;
    std::unordered_map<std::string, std::unique_ptr<PgStatement>> FStatements;
};

} // namespace vqserver
