#pragma once
// One SQLite connection of the server: write-ahead log, a busy timeout, foreign keys on, and
// a cache of prepared statements. SQL texts given here are the server's own constants;
// request values only ever reach SQLite as bound parameters.
#include <sqlite3.h>

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace vqserver {

// A failed SQLite call: its result code and SQLite's own message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message);
    int Code() const { return FCode; }
    // True when the database stayed locked by another connection beyond the busy timeout.
    bool IsBusy() const;

private:
    int FCode;
};

class SqliteStatement;

class SqliteDatabase {
public:
    // How long a statement waits for another connection's write lock before it gives up.
    static constexpr int BusyTimeoutMs = 10000;

    // Opens (creating when missing) the database file; throws SqliteError.
    explicit SqliteDatabase(const QString& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs constant SQL without parameters (schema, pragmas, transaction control).
    void Exec(const char* sql);
    // The cached prepared statement for a constant SQL text, reset and with bindings cleared.
    SqliteStatement& Prepare(const char* sql);

    // Resets every cached statement, so none holds a read lock past its transaction.
    void ResetStatements();

    int UserVersion();
    void SetUserVersion(int version);
    sqlite3_int64 LastInsertRowId() const;
    int Changes() const;
    bool InTransaction() const;
    sqlite3* Handle() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> FStatements;
};

// Throws SqliteError for a result code that is neither OK, ROW nor DONE.
void CheckSqlite(sqlite3* db, int rc);

} // namespace vqserver
