#pragma once
// Opens a database with the engine its location names. The one place that knows both
// engines: everything above it takes a Storage and never asks which engine it is.
#include "StorageLocation.h"

namespace vqserver {

// Opens the database (`mode` says whether a missing SQLite file is made); throws
// DatabaseError, also for a database that is not this server's.
OpenedStorage OpenStorage(const StorageLocation& location, SqliteOpen mode = SqliteOpen::Existing);
// The same for an SQLite file (":memory:" for a database in memory).
OpenedStorage OpenStorage(const QString& sqliteFile, SqliteOpen mode = SqliteOpen::Existing);

} // namespace vqserver
