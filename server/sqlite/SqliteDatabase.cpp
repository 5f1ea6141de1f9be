#include "SqliteDatabase.h"

#include "SqliteStatement.h"

#include "Schema.h"
#include "Sha256.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vqserver {

namespace {

// PRAGMA takes no bound parameters; the id is the server's own constant.
const std::string ApplicationIdPragma = "PRAGMA application_id=" + std::to_string(ServerApplicationId);

// The database holds password hashes and session digests: a new file is its owner's alone,
// whatever the umask. SQLite gives its -wal, -shm and -journal files the database's mode.
void CreateOwnerOnlyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Made meanwhile by another first start: SQLite opens that one.
        if (errno == EEXIST)
            return;
        throw DatabaseError(DatabaseError::Kind::Failed,
                            "cannot create " + path.toStdString() + ": " + std::strerror(errno));
    }
    const int changed = ::fchmod(fd, 0600);
    const int error = errno;
    ::close(fd);
    if (changed != 0)
        throw DatabaseError(DatabaseError::Kind::Failed,
                            "cannot set the mode of " + path.toStdString() + ": " + std::strerror(error));
}

// vq_sha256(X): the SHA-256 of X's bytes (a text as UTF-8), in lower-case hex; NULL for NULL.
// The audit trail's triggers chain its rows with it, so the chain value is the database's own.
void Sha256Function(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    const QByteArray hex = Sha256Hex(QByteArrayView(bytes, size));
    sqlite3_result_text(context, hex.constData(), static_cast<int>(hex.size()), SQLITE_TRANSIENT);
}

DatabaseError::Kind KindOf(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? DatabaseError::Kind::Busy
                                                              : DatabaseError::Kind::Failed;
}

} // namespace

SqliteError::SqliteError(int code, const std::string& message) : DatabaseError(KindOf(code), message), FCode(code)
{
}

void CheckSqlite(sqlite3* db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(rc, text ? text : "unknown SQLite error");
}

SqliteDatabase::SqliteDatabase(const QString& path, SqliteOpen mode)
{
    const QByteArray file = QFile::encodeName(path);
    const bool inMemory = path == QStringLiteral(":memory:");
    FCreated = !inMemory && !QFileInfo::exists(path);
    if (FCreated && mode == SqliteOpen::Existing)
        throw DatabaseError(DatabaseError::Kind::Failed, "no such database: " + path.toStdString());
    if (FCreated)
        CreateOwnerOnlyFile(path);
    // Without CREATE the open fails, rather than making a file, should the path vanish now.
    const int create = mode == SqliteOpen::CreateIfMissing ? SQLITE_OPEN_CREATE : 0;
    const int rc = sqlite3_open_v2(file.constData(), &FDb,
                                   SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
        sqlite3_close(FDb);
        FDb = nullptr;
        throw SqliteError(rc, path.toStdString() + ": " + message);
    }
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    try {
        CheckSqlite(FDb, sqlite3_create_function_v2(FDb, "vq_sha256", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                    Sha256Function, nullptr, nullptr, nullptr));
        RequireServerDatabase(path, mode);
        // Write-ahead logging lets readers go on while one connection writes, and a commit
        // is one append to the log, so a killed process leaves the last committed state.
        // FULL syncs the log at every commit: a switch reported as done survives a power cut.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        // The destructor will not run.
        FStatements.clear();
        sqlite3_close(FDb);
        FDb = nullptr;
        throw;
    }
}

namespace {

// The tables every version of the server's schema has.
constexpr const char* ServerTables[] = {"users", "account_sets", "grants", "param_encryption", "account_params",
                                        "switch_records"};

[[noreturn]] void RefuseFile(const QString& path, const std::string& why)
{
    throw DatabaseError(DatabaseError::Kind::Failed,
                        path.toStdString() + " " + why + "; the file was left as it was");
}

} // namespace

void SqliteDatabase::RequireServerDatabase(const QString& path, SqliteOpen mode)
{
    // Reading the header fails for a file that is no SQLite database at all.
    int64_t applicationId = 0;
    int64_t version = 0;
    int64_t objects = 0;
    try {
        applicationId = Prepare("PRAGMA application_id").ScalarInt64().value_or(0);
        version = Prepare("PRAGMA user_version").ScalarInt64().value_or(0);
        objects = Prepare("SELECT COUNT(*) FROM sqlite_schema").ScalarInt64().value_or(0);
    } catch (const SqliteError& error) {
        if (error.IsBusy())
            throw;
        RefuseFile(path, std::string("is not a server database (") + error.what() + ")");
    }
    const bool empty = applicationId == 0 && version == 0 && objects == 0;
    if (empty) {
        // A database just made here, or an empty file where one may be made: the schema's
        // creation will mark it.
        if (mode == SqliteOpen::CreateIfMissing) {
            FCreated = true;
            return;
        }
        RefuseFile(path, "is an empty file, not a server database (vqserver create-demo makes one)");
    }
    if (applicationId != ServerApplicationId) {
        if (applicationId != 0)
            RefuseFile(path, "belongs to another program (application_id " + std::to_string(applicationId)
                                 + "), it is not a server database");
        // Servers before the mark left application_id 0: such a file is ours when it has a
        // schema version this server knows and the server's tables.
        bool ours = version >= 1 && version <= Schema::LatestVersion;
        for (const char* table : ServerTables) {
            if (!ours)
                break;
            ours = Prepare("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1")
                       .Bind(1, QString::fromLatin1(table))
                       .ScalarInt64()
                       .value_or(0)
                == 1;
        }
        if (!ours)
            RefuseFile(path, "is not a server database (it holds another program's tables)");
    }
    if (version > Schema::LatestVersion)
        RefuseFile(path, "has schema version " + std::to_string(version) + ", newer than this server's "
                             + std::to_string(Schema::LatestVersion));
    if (applicationId == 0)
        Exec(ApplicationIdPragma.c_str());
}

SqliteDatabase::~SqliteDatabase()
{
    FStatements.clear();
    sqlite3_close(FDb);
}

void SqliteDatabase::Exec(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqliteError(rc, message);
    }
}

Statement& SqliteDatabase::Prepare(const char* sql)
{
    auto found = FStatements.find(sql);
    if (found != FStatements.end())
        return found->second->Reset();
    auto statement = std::make_unique<SqliteStatement>(FDb, sql);
    Statement& result = *statement;
    FStatements.emplace(sql, std::move(statement));
    return result;
}

void SqliteDatabase::ResetStatements()
{
    for (auto& entry : FStatements)
        entry.second->Reset();
}

int SqliteDatabase::UserVersion()
{
    return static_cast<int>(Prepare("PRAGMA user_version").ScalarInt64().value_or(0));
}

void SqliteDatabase::SetUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the version is the server's own integer.
    const std::string sql = "PRAGMA user_version=" + std::to_string(version);
    Exec(sql.c_str());
}

sqlite3_int64 SqliteDatabase::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(FDb);
}

int SqliteDatabase::Changes() const
{
    return sqlite3_changes(FDb);
}

bool SqliteDatabase::InTransaction() const
{
    return sqlite3_get_autocommit(FDb) == 0;
}

void SqliteDatabase::Begin(TransactionKind kind)
{
    // IMMEDIATE takes the write lock at once: two connections that both change the file wait
    // for each other instead of failing midway.
    Exec(kind == TransactionKind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void SqliteDatabase::Commit()
{
    ResetStatements();
    Exec("COMMIT");
}

void SqliteDatabase::Rollback() noexcept
{
    if (!InTransaction())
        return;
    try {
        ResetStatements();
        Exec("ROLLBACK");
    } catch (...) {
        // The connection's own rollback on close still undoes the changes.
    }
}

void SqliteDatabase::LockAccountSet(int64_t)
{
    // The write transaction already holds the whole file.
}

int SqliteDatabase::SchemaVersion()
{
    return UserVersion();
}

void SqliteDatabase::LockSchema()
{
    // The write transaction already holds the whole file.
}

} // namespace vqserver
