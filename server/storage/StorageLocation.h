#pragma once
// Where the server's database is: an SQLite file, or a PostgreSQL database named by a libpq
// connection string or URI; and a database once opened, with whether opening made it.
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

// A database just opened, and whether opening it made a new one (a missing or empty SQLite
// file that `SqliteOpen::CreateIfMissing` allowed; a PostgreSQL database is never made).
struct OpenedStorage {
    std::unique_ptr<Storage> storage;
    bool created = false;

    Storage* operator->() const { return storage.get(); }
};

} // namespace vqserver
