#pragma once
// Where the server's database is: an SQLite file, or a PostgreSQL database named by a libpq
// connection string or URI.
#include "SqliteOpen.h"
#include "Storage.h"

#include <QString>

#include <memory>

namespace vqserver {

struct StorageLocation {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    QString target;   // the file path, or the connection string

    static StorageLocation SqliteFile(const QString& path) { return {Engine::Sqlite, path}; }
    static StorageLocation Postgres(const QString& connectionString) { return {Engine::Postgres, connectionString}; }
};

// Opens the database (`mode` says whether a missing SQLite file is made); throws
// DatabaseError, also for a database that is not this server's.
std::unique_ptr<Storage> OpenStorage(const StorageLocation& location, SqliteOpen mode = SqliteOpen::Existing);

} // namespace vqserver
