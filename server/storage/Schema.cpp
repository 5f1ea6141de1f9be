/*
 * Moves a database forward one version at a time, committing each step on its own, so a failed
 * step leaves the versions already reached in place.
 */
#include "Schema.h"

#include "Transaction.h"

#include <stdexcept>
#include <string>

namespace vqserver::Schema {

namespace {

void MigrateOneStep(Storage& db, int target)
{
    Transaction transaction(db, TransactionKind::Write);
    db.LockSchema();
    // Read under the lock: another server may have migrated meanwhile.
    const int current = db.SchemaVersion();
    // Returning without a commit makes the destructor roll back, ending the transaction.
    if (current >= target)
        return;
    db.ApplyMigration(current + 1);
    transaction.Commit();
}

} // namespace

void Migrate(Storage& db, int target)
{
    const int found = db.SchemaVersion();
    if (found > LatestVersion)
        throw std::runtime_error("the database has schema version " + std::to_string(found)
                                 + ", newer than this server's " + std::to_string(LatestVersion));
    // From version 4 to target 6 this runs steps 5 and 6.
    for (int version = found + 1; version <= target; ++version)
        MigrateOneStep(db, version);
}

} // namespace vqserver::Schema
