/*
 * Runs one compiled SQL statement through SQLite's C interface. Parameters are bound counting from
 * 1, Step moves to the next row, and the readers take that row's columns counting from 0. Reset
 * must come between a run and the next binding; failed binds and steps throw SqliteError.
 */
#include "SqliteStatement.h"

#include "SqliteDatabase.h"

namespace vqserver {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : FDb(db)
{
    CheckSqlite(FDb, sqlite3_prepare_v3(FDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &FStmt, nullptr));
}

SqliteStatement::~SqliteStatement()
{
    // Must run before the connection closes, so SqliteDatabase clears its cache first.
    sqlite3_finalize(FStmt);
}

Statement& SqliteStatement::Reset()
{
    sqlite3_reset(FStmt);
    // A reset alone keeps the old values, and a parameter left unbound would reuse them.
    sqlite3_clear_bindings(FStmt);
    return *this;
}

Statement& SqliteStatement::Bind(int index, int64_t value)
{
    CheckSqlite(FDb, sqlite3_bind_int64(FStmt, index, value));
    return *this;
}

Statement& SqliteStatement::Bind(int index, double value)
{
    CheckSqlite(FDb, sqlite3_bind_double(FStmt, index, value));
    return *this;
}

Statement& SqliteStatement::Bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes, as utf8 is gone on return.
    CheckSqlite(FDb, sqlite3_bind_text(FStmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& SqliteStatement::BindNull(int index)
{
    CheckSqlite(FDb, sqlite3_bind_null(FStmt, index));
    return *this;
}

bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error text belongs to the connection; read it before the reset replaces it.
    const std::string message = sqlite3_errmsg(FDb);
    sqlite3_reset(FStmt);
    throw SqliteError(rc, message);
}

bool SqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(FStmt, column) == SQLITE_NULL;
}

int64_t SqliteStatement::Int64(int column) const
{
    return sqlite3_column_int64(FStmt, column);
}

std::optional<int64_t> SqliteStatement::ExactInt64(int column) const
{
    // A real 43830.0 gives nullopt, like text or NULL, where Int64 would convert it.
    if (sqlite3_column_type(FStmt, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(FStmt, column);
}

std::optional<double> SqliteStatement::ExactDouble(int column) const
{
    const int type = sqlite3_column_type(FStmt, column);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return std::nullopt;
    return sqlite3_column_double(FStmt, column);
}

double SqliteStatement::Double(int column) const
{
    return sqlite3_column_double(FStmt, column);
}

const char* SqliteStatement::Utf8(int column, int* length) const
{
    // The text is fetched first: this may convert the value to UTF-8, and the length must be that
    // of the converted bytes. The pointer holds only until the next Step or Reset.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
    *length = sqlite3_column_bytes(FStmt, column);
    return text ? text : "";
}

} // namespace vqserver
