#pragma once
// The storage interface below the business rules: one connection to the server's database,
// prepared statements over the server's constant SQL texts, values only ever bound, and
// transactions. Two engines implement it: SQLite (one file, in the host's process) and
// PostgreSQL (one database shared by a team's servers). SQL texts number their parameters
// ?1, ?2, ... and keep to what both engines read alike.
#include "Statement.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vqserver {

// A failed database call, sorted by what the caller can do about it.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind {
        Failed,           // anything else: a broken file, a missing table, a refused statement
        Busy,             // another connection held a lock beyond the wait limit
        Conflict,         // a serialization failure or a deadlock: the whole transaction may be retried
        ConnectionLost,   // the connection to the database broke
    };
    DatabaseError(Kind kind, const std::string& message) : std::runtime_error(message), FKind(kind) {}
    Kind ErrorKind() const { return FKind; }
    bool IsBusy() const { return FKind == Kind::Busy; }

private:
    Kind FKind;
};

// Read: a consistent read. Write: a transaction that will change something; the engine takes
// what locks it needs so that two writers wait for each other instead of failing midway.
enum class TransactionKind { Read, Write };

class Storage {
public:
    virtual ~Storage() = default;

    // Runs constant SQL without parameters (schema, transaction control, savepoints).
    virtual void Exec(const char* sql) = 0;
    // The cached prepared statement for a constant SQL text, ready to bind.
    virtual Statement& Prepare(const char* sql) = 0;

    virtual void Begin(TransactionKind kind) = 0;
    virtual void Commit() = 0;
    // Undoes the open transaction, if any; never throws.
    virtual void Rollback() noexcept = 0;
    virtual bool InTransaction() const = 0;

    // Inside a write transaction: holds the account set's row until the transaction ends, so
    // that steps on one account set never interleave while other account sets go on.
    virtual void LockAccountSet(int64_t accountSetId) = 0;

    // The schema version the database holds (0 for a new, empty database). Throws
    // DatabaseError for a database that is not this server's.
    virtual int SchemaVersion() = 0;
    // Inside a write transaction: keeps other servers from migrating at the same time.
    virtual void LockSchema() = 0;
    // Inside a write transaction: creates what version `version` adds over `version - 1`,
    // and records the new version.
    virtual void ApplyMigration(int version) = 0;

    // "SQLite" or "PostgreSQL", for messages.
    virtual const char* EngineName() const = 0;
};

} // namespace vqserver
