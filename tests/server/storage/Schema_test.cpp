// The database file: its schema version migrates forward, the server marks its files and
// opens only its own, a missing path is no database, and a file that is refused is left byte
// for byte as it was.
#include "ServerTestSupport.h"
#include "OpenStorage.h"

#include "DemoDatabase.h"
#include "Schema.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <ostream>

namespace servertest {
namespace {

using namespace vqserver;

// Each test works on one path, schema.db, in a temporary folder of its own. A test prepares the
// file through the server, SqliteDatabase or plain SQLite, and that connection is closed before
// the path is opened again, so the second opening meets a finished file. The tests then check what
// the server reports, the rows that remain, or the bytes and names on disk. ForeignFileTest reuses
// the fixture to run one refusal check over the ForeignFiles table.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_ON_POSTGRES("the SQLite file's own schema; PgSchemaTest covers PostgreSQL's");
        // A fatal failure in SetUp keeps the test body from running, so no test works on an
        // invalid folder.
        ASSERT_TRUE(FDir.isValid());
    }
    // Only names the file and makes nothing: each test starts with the path missing until it
    // creates the database itself.
    QString Path() const { return FDir.filePath(QStringLiteral("schema.db")); }
    QString Folder() const { return FDir.path(); }
    QTemporaryDir FDir;
};

// Gives an empty array for a file that cannot be opened as well as for an empty one, so
// ForeignFileTest also compares the folder's listing, which tells the two apart.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database of another program, written by SQLite itself in rollback-journal mode.
void MakeOtherProgramsDatabase(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // Not fatal, so that the handle is still closed when the SQL fails.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(SchemaTest, shouldCreateTheLatestSchemaMarkedAsTheServersInANewFile)
{
    BusinessServer server(OpenStorage(Path(), SqliteOpen::CreateIfMissing));

    EXPECT_TRUE(server.DatabaseCreated());
    EXPECT_EQ(server.Database().SchemaVersion(), Schema::LatestVersion);
    EXPECT_EQ(server.Database().Prepare("PRAGMA journal_mode").ScalarText().value_or(QString()), "wal");
    // 0 is what SQLite answers for a file nobody marked, so a missing answer fails here just as an
    // unmarked file does.
    EXPECT_EQ(server.Database().Prepare("PRAGMA application_id").ScalarInt64().value_or(0), ServerApplicationId);
}

// The trail's trigger chains a row with a function only the server's connections have: a
// program on SQLite alone (the sqlite3 tool) reads the trail, and cannot add to it.
TEST_F(SchemaTest, shouldLetAConnectionWithoutTheServersFunctionReadTheTrailButNotAddToIt)
{
    {
        BusinessServer server(OpenStorage(Path(), SqliteOpen::CreateIfMissing));
        // Leaves the one row in the trail that the count below expects.
        server.Call(QStringLiteral("LCCP_QRQH_JY"), QStringLiteral("<Param/>"), 1);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &db), SQLITE_OK);

    const int inserted = sqlite3_exec(db,
                                      "INSERT INTO audit_trail(l_user, vc_method, l_code, vc_message, vc_before, "
                                      "vc_after) VALUES (3, 'LCCP_QRQH_ZX', 0, 'forged', '', '')",
                                      nullptr, nullptr, nullptr);
    // Copied at once, because the text belongs to the connection and the next call on it, the
    // prepare below, may overwrite it.
    const std::string error = sqlite3_errmsg(db);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM audit_trail", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    const int rows = sqlite3_column_int(count, 0);
    // The statement goes before the connection: sqlite3_close refuses with SQLITE_BUSY while one
    // is still open.
    sqlite3_finalize(count);
    sqlite3_close(db);

    EXPECT_NE(inserted, SQLITE_OK);
    EXPECT_NE(error.find("no such function: vq_sha256"), std::string::npos) << error;
    // The server's own row and no second one: reading works, and the refused insert left nothing
    // behind.
    EXPECT_EQ(rows, 1);
}

TEST_F(SchemaTest, shouldMigrateAnOlderFileForwardAndKeepItsRows)
{
    {
        // Opened below BusinessServer, which would bring the schema to the latest version at once
        // and leave no old file to migrate.
        SqliteDatabase db(Path(), SqliteOpen::CreateIfMissing);
        Schema::Migrate(db, 1);
        db.Exec("INSERT INTO users(l_id, vc_name) VALUES (9, 'old')");
        ASSERT_EQ(db.UserVersion(), 1);
    }

    BusinessServer server(OpenStorage(Path()));

    // Migrating an existing file does not count as creating it, even though the schema changes.
    EXPECT_FALSE(server.DatabaseCreated());
    EXPECT_EQ(server.Database().SchemaVersion(), Schema::LatestVersion);
    EXPECT_EQ(server.Database().Prepare("SELECT vc_name FROM users WHERE l_id = 9").ScalarText().value_or(QString()), "old");
    // The query succeeds only if the table exists after the migration; -1 keeps a missing answer
    // apart from a true count of 0.
    EXPECT_EQ(server.Database().Prepare("SELECT COUNT(*) FROM settings").ScalarInt64().value_or(-1), 0);
}

// Databases of servers before the mark have application_id 0: they are still ours.
TEST_F(SchemaTest, shouldOpenAndMarkADatabaseOfAServerBeforeTheMark)
{
    {
        SqliteDatabase db(Path(), SqliteOpen::CreateIfMissing);
        Schema::Migrate(db);
        // Sets the mark back to 0 last, after the migration, so that nothing written before it can
        // leave the file marked.
        db.Exec("INSERT INTO users(l_id, vc_name) VALUES (9, 'old'); PRAGMA application_id=0");
    }

    BusinessServer server(OpenStorage(Path()));

    EXPECT_EQ(server.Database().Prepare("PRAGMA application_id").ScalarInt64().value_or(0), ServerApplicationId);
    EXPECT_EQ(server.Database().Prepare("SELECT vc_name FROM users WHERE l_id = 9").ScalarText().value_or(QString()), "old");
}

// One file the server must refuse: make writes it at the given path, and name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct ForeignFile {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* reason;   // in the error
};

// GoogleTest finds this by the argument's namespace, so it must stay beside ForeignFile; without
// it a failure would print the struct's raw bytes.
void PrintTo(const ForeignFile& c, std::ostream* os)
{
    *os << c.name;
}

// Carries the server's own mark, so only the version, one above the latest, can be the reason for
// refusal.
const std::string NewerVersion = "PRAGMA application_id=" + std::to_string(ServerApplicationId) +
                                 "; PRAGMA user_version=" + std::to_string(Schema::LatestVersion + 1) +
                                 "; CREATE TABLE future(x)";

// Each entry isolates one ground for refusal. The two notes files keep application_id 0, as
// servers before the mark did, so their tables must give them away, even with a user_version of 2.
// The third has a users table as the server does, so its id 1234 must decide.
const ForeignFile ForeignFiles[] = {
    {"OtherProgramsNotes",
     [](const QString& path) { MakeOtherProgramsDatabase(path, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'keep me')"); },
     "another program's tables"},
    {"OtherProgramsNotesWithAVersion",
     [](const QString& path) { MakeOtherProgramsDatabase(path, "CREATE TABLE notes(body TEXT); PRAGMA user_version=2"); },
     "another program's tables"},
    {"OtherProgramsApplicationId",
     [](const QString& path) { MakeOtherProgramsDatabase(path, "PRAGMA application_id=1234; CREATE TABLE users(l_id)"); },
     "application_id 1234"},
    {"NewerSchemaVersion", [](const QString& path) { MakeOtherProgramsDatabase(path, NewerVersion.c_str()); },
     "newer than this server's"},
    {"NoDatabaseAtAll",
     [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray(4096, 'x'));
     },
     "is not a server database"},
    {"EmptyFile",
     [](const QString& path) {
         // Opening for writing is enough to make a file of zero bytes. SQLite itself takes such a
         // file for a new database, so the refusal has to come from the server's code.
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
     },
     "empty file"},
};

// WithParamInterface rather than TestWithParam, since SchemaTest already brings in testing::Test
// and a second copy of that base would be ambiguous.
class ForeignFileTest : public SchemaTest, public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(ForeignFileTest, shouldBeRefusedAndLeftByteForByteAsItWas)
{
    GetParam().make(Path());
    const QByteArray before = FileBytes(Path());
    // Catches a journal, log or shared-memory file left beside the database, which comparing its
    // bytes would miss.
    const QStringList filesBefore = QDir(Folder()).entryList(QDir::Files);

    try {
        BusinessServer server(OpenStorage(Path()));
        ADD_FAILURE() << "the file was opened";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromLatin1(GetParam().reason))) << error.what();
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(Path())) << error.what();
    }
    // The embedded connection must refuse the same file; the comparisons below come after both
    // attempts and so cover both.
    EXPECT_THROW(EmbeddedServerConnection(Path(), 1), std::runtime_error);

    EXPECT_EQ(FileBytes(Path()), before);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFileTest, ::testing::ValuesIn(ForeignFiles),
                         [](const ::testing::TestParamInfo<ForeignFile>& info) { return std::string(info.param.name); });

// Not even the demonstration is put into a file that is not a server database.
TEST_F(SchemaTest, shouldNotFillAnotherProgramsDatabaseWithTheDemonstration)
{
    MakeOtherProgramsDatabase(Path(), "CREATE TABLE notes(body TEXT)");
    const QByteArray before = FileBytes(Path());
    KeySettingScope key(FDir.filePath(QStringLiteral("param.key")));

    EXPECT_THROW(Demo::CreateDemoDatabase(Path()), std::runtime_error);
    EXPECT_THROW(Demo::CreateDemoDatabaseIfNew(Path()), std::runtime_error);

    EXPECT_EQ(FileBytes(Path()), before);
}

TEST_F(SchemaTest, shouldAnswerNoSuchDatabaseForAMissingPathAndMakeNoFile)
{
    try {
        BusinessServer server(OpenStorage(Path()));
        ADD_FAILURE() << "a missing path was opened";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("no such database"))) << error.what();
    }

    // SQLite's plain open would create the file, so a refusal alone does not prove that the disk
    // was left untouched.
    EXPECT_FALSE(QFile::exists(Path()));
    EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
}

// The host's own database is filled once, when it is made; an existing one is left as it is.
TEST_F(SchemaTest, shouldFillTheHostsOwnDatabaseOnlyWhenItIsNew)
{
    KeySettingScope key(FDir.filePath(QStringLiteral("param.key")));
    {
        BusinessServer server(OpenStorage(Path(), SqliteOpen::CreateIfMissing));
    }

    // The file has the schema but no account sets, and is still not seeded: being new is judged by
    // the file, not by empty tables.
    EXPECT_FALSE(Demo::CreateDemoDatabaseIfNew(Path()).seeded);
    EXPECT_EQ(QueryInt(StorageLocation::SqliteFile(Path()), QStringLiteral("SELECT COUNT(*) FROM account_sets")), 0);
    const QString fresh = FDir.filePath(QStringLiteral("fresh.db"));
    EXPECT_TRUE(Demo::CreateDemoDatabaseIfNew(fresh).seeded);
    EXPECT_EQ(QueryInt(StorageLocation::SqliteFile(fresh), QStringLiteral("SELECT COUNT(*) FROM account_sets")), 3);
}

TEST_F(SchemaTest, shouldAnswerAServerFaultWhenATableIsMissing)
{
    KeySettingScope key(FDir.filePath(QStringLiteral("param.key")));
    BusinessServer server(OpenStorage(Path(), SqliteOpen::CreateIfMissing));
    // User 1, account set 12 and the grant joining them are put in first, so that the call is not
    // turned away for lack of them before it meets the dropped table.
    server.Database().Exec("INSERT INTO users(l_id, vc_name) VALUES (1, 'u'); "
                           "INSERT INTO account_sets VALUES (12, 'a', 1); INSERT INTO grants VALUES (1, 12, 7); "
                           "DROP TABLE vouchers");

    const ServerReply reply = server.Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(12, 43800), 1);

    EXPECT_EQ(reply.code, -11);
    EXPECT_TRUE(reply.message.contains(QStringLiteral("数据库错误"))) << reply.message.toStdString();
    // Besides naming a database error, the reply must tell the user that nothing was changed.
    EXPECT_TRUE(reply.message.contains(QStringLiteral("未作任何修改")));
}

} // namespace
} // namespace servertest
