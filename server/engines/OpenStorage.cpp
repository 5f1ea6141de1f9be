/*
 * Turns a location into an open database: Postgres becomes a PgDatabase, and the rest goes through
 * the SQLite overload, which also reports whether the file was created.
 */
#include "OpenStorage.h"

#include "PgDatabase.h"
#include "SqliteDatabase.h"

namespace vqserver {

OpenedStorage OpenStorage(const StorageLocation& location, SqliteOpen mode)
{
    if (location.engine == StorageLocation::Engine::Postgres)
        return {std::make_unique<PgDatabase>(location.target), false};
    return OpenStorage(location.target, mode);
}

OpenedStorage OpenStorage(const QString& sqliteFile, SqliteOpen mode)
{
    auto database = std::make_unique<SqliteDatabase>(sqliteFile, mode);
    // Read before the move below, which empties `database`.
    const bool created = database->Created();
    return {std::move(database), created};
}

} // namespace vqserver
