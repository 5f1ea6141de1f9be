#pragma once
// The server's database schema and its forward migrations. Both engines number their
// schema alike; each keeps its own texts of the versions.
#include "Storage.h"

namespace vqserver {

namespace Schema {

// The version this server writes.
constexpr int LatestVersion = 6;

// Brings the database up to `target` (the latest by default), one migration per version,
// each in its own transaction. Throws DatabaseError, and std::runtime_error for a database
// written by a newer server.
void Migrate(Storage& db, int target = LatestVersion);

} // namespace Schema

} // namespace vqserver
