#pragma once
// The SQLite engine of the storage interface: one database file, write-ahead log, a busy
// timeout, foreign keys on, and a cache of prepared statements. A write transaction takes
// the file's write lock at once, which also holds every account set.
#include "SqliteOpen.h"
#include "Storage.h"

#include <sqlite3.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace vqserver {

// A failed SQLite call: its result code and SQLite's own message.
class SqliteError : public DatabaseError {
public:
    SqliteError(int code, const std::string& message);
    int Code() const { return FCode; }

private:
    int FCode;
};

class SqliteStatement;

// Marks a file as this server's database (PRAGMA application_id, "VQQX"): set when the schema
// is created, checked at every open, so that a file of another program is never written.
constexpr int32_t ServerApplicationId = 0x56515158;


class SqliteDatabase final : public Storage {
public:
    // How long a statement waits for another connection's write lock before it gives up.
    static constexpr int BusyTimeoutMs = 10000;

    // Opens the database file; throws DatabaseError for a missing path (unless `mode` creates
    // it), a file that is no SQLite database, a database of another program and a database of
    // a newer schema version. Such files are refused before anything is written to them.
    explicit SqliteDatabase(const QString& path, SqliteOpen mode = SqliteOpen::Existing);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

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
    const char* EngineName() const override { return "SQLite"; }

    // Resets every cached statement, so none holds a read lock past its transaction.
    void ResetStatements();

    int UserVersion();
    void SetUserVersion(int version);
    sqlite3_int64 LastInsertRowId() const;
    int Changes() const;
    sqlite3* Handle() const { return FDb; }
    // True when the database was new: the path did not exist, or held an empty file.
    bool Created() const { return FCreated; }

private:
    // Refuses, before any write, a database that is not this server's or that a newer server
    // wrote; marks a database of an older server that predates the mark.
    void RequireServerDatabase(const QString& path, SqliteOpen mode);

    sqlite3* FDb = nullptr;
    bool FCreated = false;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> FStatements;
};

// Throws SqliteError for a result code that is neither OK, ROW nor DONE.
void CheckSqlite(sqlite3* db, int rc);

} // namespace vqserver
