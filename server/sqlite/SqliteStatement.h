/*
 * Ties a compiled statement to the connection it was prepared on, behind the Statement interface,
 * so callers bind, step and read without SQLite types. SqliteDatabase keeps these objects in its
 * cache and resets them for reuse.
 */
#pragma once
// A prepared SQLite statement of the storage interface.
#include "Statement.h"

#include <sqlite3.h>

namespace vqserver {

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement() override;
    // A copy would finalize the same handle twice.
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    Statement& Reset() override;
    using Statement::Bind;
    Statement& Bind(int index, int64_t value) override;
    Statement& Bind(int index, double value) override;
    Statement& Bind(int index, const QString& value) override;
    Statement& BindNull(int index) override;
    bool Step() override;
    bool IsNull(int column) const override;
    int64_t Int64(int column) const override;
    double Double(int column) const override;
    const char* Utf8(int column, int* length) const override;
    std::optional<int64_t> ExactInt64(int column) const override;
    std::optional<double> ExactDouble(int column) const override;

private:
    // Borrowed: the connection must outlive the statement.
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

} // namespace vqserver
