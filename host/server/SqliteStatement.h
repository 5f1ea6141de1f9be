#pragma once
// A prepared SQLite statement: bind values by position (1-based), step through rows, read
// columns (0-based).
#include <sqlite3.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Ready to run again: reset and all bindings cleared.
    SqliteStatement& Reset();

    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, const QString& value);
    SqliteStatement& BindNull(int index);

    // Steps once: true when a row is available, false when the statement is done.
    bool Step();
    // Steps a statement that returns no rows (or whose rows are not wanted).
    void Run();

    bool IsNull(int column) const;
    int64_t Int64(int column) const;
    int Int(int column) const { return static_cast<int>(Int64(column)); }
    double Double(int column) const;
    QString Text(int column) const;
    // The column's UTF-8 bytes (valid until the next step), and their length.
    const char* Utf8(int column, int* length) const;

    // Runs the statement and answers the first column of its first row, if there is one.
    std::optional<int64_t> ScalarInt64();
    std::optional<QString> ScalarText();

private:
    // Borrowed: the connection is not closed here and must outlive the statement.
    sqlite3* FDb;
    // Owned, and finalized by the destructor.
    sqlite3_stmt* FStmt = nullptr;
};

} // namespace vqserver
