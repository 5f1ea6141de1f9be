// The PostgreSQL engine's schema, one text per version (schema/*.sql, compiled in), numbered
// alike with SQLite's. The table vq_schema names the application and holds the version.
// Texts that are sorted or compared byte for byte use the "C" collation, as SQLite does.
#include "PgDatabase.h"

#include "Schema.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace vqserver {

namespace {

// The texts of schema/*.sql, one a version in the order of their names.
constexpr const char* Migrations[] = {
#include "PgSchemaTexts.h"
};
static_assert(std::size(Migrations) == Schema::LatestVersion);

} // namespace

void PgDatabase::ApplyMigration(int version)
{
    if (version < 1 || version > static_cast<int>(std::size(Migrations)))
        throw std::logic_error("no PostgreSQL migration to schema version " + std::to_string(version));
    Exec(Migrations[version - 1]);
    Prepare("UPDATE vq_schema SET l_version = ?1").Bind(1, version).Run();
}

} // namespace vqserver
