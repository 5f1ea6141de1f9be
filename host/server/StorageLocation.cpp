/*
 * Chooses the engine class for a location and opens it; the mode reaches only SQLite, so a
 * PostgreSQL location ignores it.
 */
#include "StorageLocation.h"

#include "PgDatabase.h"
#include "SqliteDatabase.h"

namespace vqserver {

std::unique_ptr<Storage> OpenStorage(const StorageLocation& location, SqliteOpen mode)
{
    if (location.engine == StorageLocation::Engine::Postgres)
        return std::make_unique<PgDatabase>(location.target);
    return std::make_unique<SqliteDatabase>(location.target, mode);
}

} // namespace vqserver
