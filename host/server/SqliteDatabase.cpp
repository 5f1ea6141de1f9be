#include "SqliteDatabase.h"

#include "SqliteStatement.h"

#include <QFile>

namespace vqserver {

namespace {

DatabaseError::Kind KindOf(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? DatabaseError::Kind::Busy
                                                              : DatabaseError::Kind::Failed;
}

} // namespace

SqliteError::SqliteError(int code, const std::string& message) : DatabaseError(KindOf(code), message), FCode(code)
{
}

void CheckSqlite(sqlite3* db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(rc, text ? text : "unknown SQLite error");
}

SqliteDatabase::SqliteDatabase(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &FDb,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                                       | SQLITE_OPEN_EXRESCODE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
        sqlite3_close(FDb);
        FDb = nullptr;
        throw SqliteError(rc, message);
    }
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    try {
        // Write-ahead logging lets readers go on while one connection writes, and a commit
        // is one append to the log, so a killed process leaves the last committed state.
        // FULL syncs the log at every commit: a switch reported as done survives a power cut.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        // A file that is no database fails here; the destructor will not run.
        sqlite3_close(FDb);
        FDb = nullptr;
        throw;
    }
}

SqliteDatabase::~SqliteDatabase()
{
    FStatements.clear();
    sqlite3_close(FDb);
}

void SqliteDatabase::Exec(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqliteError(rc, message);
    }
}

Statement& SqliteDatabase::Prepare(const char* sql)
{
    auto found = FStatements.find(sql);
    if (found != FStatements.end())
        return found->second->Reset();
    auto statement = std::make_unique<SqliteStatement>(FDb, sql);
    Statement& result = *statement;
    FStatements.emplace(sql, std::move(statement));
    return result;
}

void SqliteDatabase::ResetStatements()
{
    for (auto& entry : FStatements)
        entry.second->Reset();
}

int SqliteDatabase::UserVersion()
{
    return static_cast<int>(Prepare("PRAGMA user_version").ScalarInt64().value_or(0));
}

void SqliteDatabase::SetUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the version is the server's own integer.
    const std::string sql = "PRAGMA user_version=" + std::to_string(version);
    Exec(sql.c_str());
}

sqlite3_int64 SqliteDatabase::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(FDb);
}

int SqliteDatabase::Changes() const
{
    return sqlite3_changes(FDb);
}

bool SqliteDatabase::InTransaction() const
{
    return sqlite3_get_autocommit(FDb) == 0;
}

void SqliteDatabase::Begin(TransactionKind kind)
{
    // IMMEDIATE takes the write lock at once: two connections that both change the file wait
    // for each other instead of failing midway.
    Exec(kind == TransactionKind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void SqliteDatabase::Commit()
{
    ResetStatements();
    Exec("COMMIT");
}

void SqliteDatabase::Rollback() noexcept
{
    if (!InTransaction())
        return;
    try {
        ResetStatements();
        Exec("ROLLBACK");
    } catch (...) {
        // The connection's own rollback on close still undoes the changes.
    }
}

void SqliteDatabase::LockAccountSet(int64_t)
{
    // The write transaction already holds the whole file.
}

int SqliteDatabase::SchemaVersion()
{
    return UserVersion();
}

void SqliteDatabase::LockSchema()
{
    // The write transaction already holds the whole file.
}

} // namespace vqserver
