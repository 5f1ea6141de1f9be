#pragma once
// One business method's transaction: begun on construction, rolled back on destruction
// unless committed, so an error or an early return leaves the database as it was.
#include "SqliteDatabase.h"

namespace vqserver {

class SqliteTransaction {
public:
    // Deferred: a consistent read. Immediate: takes the write lock at once, so two
    // connections that both change the file wait for each other instead of failing midway.
    enum class Kind { Deferred, Immediate };

    SqliteTransaction(SqliteDatabase& db, Kind kind) : FDb(db)
    {
        FDb.Exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
        FOpen = true;
    }
    ~SqliteTransaction()
    {
        if (FOpen && FDb.InTransaction()) {
            try {
                FDb.ResetStatements();
                FDb.Exec("ROLLBACK");
            } catch (...) {
                // The connection's own rollback on close still undoes the changes.
            }
        }
    }
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit()
    {
        FDb.ResetStatements();
        FDb.Exec("COMMIT");
        FOpen = false;
    }

private:
    SqliteDatabase& FDb;
    bool FOpen = false;
};

} // namespace vqserver
