#pragma once
// One transaction on the storage interface: begun on construction, rolled back on destruction
// unless committed, so an error or an early return leaves the database as it was.
#include "Storage.h"

namespace vqserver {

class Transaction {
public:
    Transaction(Storage& db, TransactionKind kind) : FDb(db) { FDb.Begin(kind); FOpen = true; }
    ~Transaction()
    {
        if (FOpen)
            FDb.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit()
    {
        FDb.Commit();
        FOpen = false;
    }

private:
    Storage& FDb;
    bool FOpen = false;
};

} // namespace vqserver
