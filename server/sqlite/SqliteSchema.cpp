// The SQLite engine's schema, one text per version (schema/*.sql, compiled in); PRAGMA
// user_version numbers it.
#include "SqliteDatabase.h"

#include "Schema.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace vqserver {

namespace {

// The texts of schema/*.sql, one a version in the order of their names.
constexpr const char* Migrations[] = {
#include "SqliteSchemaTexts.h"
};
static_assert(std::size(Migrations) == Schema::LatestVersion);

} // namespace

void SqliteDatabase::ApplyMigration(int version)
{
    if (version < 1 || version > static_cast<int>(std::size(Migrations)))
        throw std::logic_error("no SQLite migration to schema version " + std::to_string(version));
    Exec(Migrations[version - 1]);
    if (version == 1) {
        // The schema's creation marks the file as this server's database.
        const std::string mark = "PRAGMA application_id=" + std::to_string(ServerApplicationId);
        Exec(mark.c_str());
    }
    SetUserVersion(version);
}

} // namespace vqserver
