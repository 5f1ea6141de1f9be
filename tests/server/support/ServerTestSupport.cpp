/*
 * Gives server tests their requests, databases and short result texts on either SQLite or
 * PostgreSQL. The environment picks the engine; from there a StorageLocation carries the choice,
 * and the helpers that run SQL or read state open a connection of their own from it, apart from
 * the fixture's. The fixture redirects the key setting, makes a database, seeds it, and then sends
 * calls through one cached connection per user. Record-set XML answers are reduced to strings a
 * test can compare whole. Teardown follows the reverse order, because the connections depend on
 * the database.
 */
#include "ServerTestSupport.h"

#include "AuditTrail.h"
#include "OpenStorage.h"

#include "DemoDatabase.h"
#include "PgTestCluster.h"
#include "Statement.h"

#include "RecordSetXml.h"

#include <QFile>

#include <sqlite3.h>

namespace servertest {

namespace {

// A plain connection for set-up and inspection, separate from the server's.
class SideConnection {
public:
    explicit SideConnection(const QString& path)
    {
        // ASSERT_EQ returns from the function and so cannot stand in a constructor; a failed open
        // is recorded and the test goes on.
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &FDb), SQLITE_OK);
        // Another connection may hold the file's lock; SQLite then keeps trying for up to 10000 ms
        // before it answers SQLITE_BUSY.
        sqlite3_busy_timeout(FDb, 10000);
    }
    ~SideConnection() { sqlite3_close(FDb); }
    sqlite3* Handle() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
};

// Ends each value with a tab and each row with a line feed, so a row of 1 and NULL becomes
// "1\tNULL\t\n". DatabaseDigest relies on this form when it splits the table names apart.
QString RowsOf(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK) << sql.constData();
    QString text;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // SQLite gives a null pointer for an SQL NULL, which is written out as a word so that
            // it differs from an empty string. The pointer lasts only until the next step or
            // finalize, hence the copy into the QString at once.
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            text += QString::fromUtf8(value ? value : "NULL") + u'\t';
        }
        text += u'\n';
    }
    sqlite3_finalize(statement);
    return text;
}

} // namespace

QString SwitchRequest(int accountSetId, int day)
{
    return QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSetId).arg(day);
}

QString ParamRequest(int accountSetId, const QString& name, const QString& defaultValue)
{
    // The two-text form of arg fills both places in one pass, so a name that itself contains "%3"
    // is not filled in again with the default value.
    return QStringLiteral("<Param FundID=\"%1\" Param=\"%2\" Default=\"%3\" Desc=\"\"/>")
        .arg(accountSetId)
        .arg(name, defaultValue);
}

QString ListRequest(int accountSetId)
{
    return QStringLiteral("<Params FundID=\"%1\" Verify=\"0\"/>").arg(accountSetId);
}

vqserver::StorageLocation::Engine TestEngine()
{
    // Only the exact text "postgresql" selects PostgreSQL; an unset variable or another spelling
    // falls back to SQLite.
    return qEnvironmentVariable("VQ_TEST_ENGINE") == QStringLiteral("postgresql")
        ? vqserver::StorageLocation::Engine::Postgres
        : vqserver::StorageLocation::Engine::Sqlite;
}

bool OnPostgres()
{
    return TestEngine() == vqserver::StorageLocation::Engine::Postgres;
}

void ExecSql(const vqserver::StorageLocation& location, const QString& sql)
{
    try {
        // The opened storage and the UTF-8 bytes are temporaries that last to the end of this
        // statement, so the connection is not kept between calls.
        vqserver::OpenStorage(location)->Exec(sql.toUtf8().constData());
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what() << " in " << sql.toStdString();
    }
}

void TamperWithTrailAsOwner(const vqserver::StorageLocation& location, const QString& sql)
{
    // PostgreSQL can switch the user triggers off and on again around the SQL. SQLite has no such
    // switch, so the triggers are dropped and this call does not put them back. The branch follows
    // the test engine, not the location, so the location must belong to that engine. The SQL needs
    // no closing semicolon.
    ExecSql(location, OnPostgres() ? QStringLiteral("ALTER TABLE audit_trail DISABLE TRIGGER USER; %1; "
                                                    "ALTER TABLE audit_trail ENABLE TRIGGER USER")
                                         .arg(sql)
                                   : QStringLiteral("DROP TRIGGER audit_trail_no_update; DROP TRIGGER "
                                                    "audit_trail_no_delete; DROP TRIGGER audit_trail_append; %1")
                                         .arg(sql));
}

qint64 QueryInt(const vqserver::StorageLocation& location, const QString& sql)
{
    try {
        const std::unique_ptr<vqserver::Storage> db = vqserver::OpenStorage(location).storage;
        const QByteArray text = sql.toUtf8();
        // A result of -1 may mean that the query gave no value or that it threw; only the second
        // also records a test failure.
        return db->Prepare(text.constData()).ScalarInt64().value_or(-1);
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what() << " in " << sql.toStdString();
        return -1;
    }
}

QList<vqserver::AuditRow> TrailRows(const vqserver::StorageLocation& location, std::optional<int64_t> accountSet)
{
    vqserver::BusinessServer server(vqserver::OpenStorage(location));
    // Declared outside the lambda so that the rows outlive the read transaction that fills them.
    QList<vqserver::AuditRow> rows;
    server.InReadTransaction([&] { rows = vqserver::AuditTrail(server.Database()).Rows(accountSet); });
    return rows;
}

namespace {

// The rows of every table of a PostgreSQL database, each row as PostgreSQL writes it.
QString PgDigest(const vqserver::StorageLocation& location)
{
    const std::unique_ptr<vqserver::Storage> db = vqserver::OpenStorage(location).storage;
    QStringList tables;
    vqserver::Statement& list =
        db->Prepare("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND tablename <> 'audit_trail' "
                     "ORDER BY tablename");
    // The names are all gathered and the statement reset before the tables are read, so the list
    // is not stepped while other statements run.
    while (list.Step())
        tables.append(list.Text(0));
    list.Reset();
    QString digest;
    for (const QString& table : tables) {
        digest += QStringLiteral("[%1]\n").arg(table);
        // Casting the whole row to text needs no knowledge of its columns: a row of 1 and NULL
        // reads "(1,)". PostgreSQL promises no row order by itself, so sorting by that text keeps
        // equal contents equal in the digest.
        const QByteArray sql = QStringLiteral("SELECT CAST(t AS TEXT) FROM \"%1\" t ORDER BY 1").arg(table).toUtf8();
        vqserver::Statement& rows = db->Prepare(sql.constData());
        while (rows.Step())
            digest += rows.Text(0) + u'\n';
        rows.Reset();
    }
    return digest;
}

} // namespace

QString DatabaseDigest(const vqserver::StorageLocation& location)
{
    if (location.engine == vqserver::StorageLocation::Engine::Postgres)
        return PgDigest(location);
    SideConnection connection(location.target);
    QString digest;
    // RowsOf leaves a tab after each name, as in "accounts\t\n"; the split drops the empty piece
    // after the last line feed and trimmed() below removes the tab.
    const QStringList tables =
        RowsOf(connection.Handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'audit_trail' ORDER BY name")
            .split(u'\n', Qt::SkipEmptyParts);
    for (QString table : tables) {
        table = table.trimmed();
        // Sorting by rowid makes the order repeatable, and it requires that the listed tables have
        // a rowid.
        digest += QStringLiteral("[%1]\n").arg(table)
            + RowsOf(connection.Handle(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table).toUtf8());
    }
    return digest;
}

// With fields a and b, two records and no column b, the result reads "a=1 b=? | a=2 b=?". XML that
// cannot be read gives its error description instead, so a failed comparison shows the cause. No
// records give an empty string.
QString FlattenRecords(const QByteArray& xml, const QStringList& fields)
{
    const RecordSetLoadResult loaded = ReadRecordSetXml(xml);
    if (!loaded)
        return QStringLiteral("unreadable: ") + loaded.description;
    Recordset& records = *loaded.recordset;
    QStringList rows;
    // Record positions count from 1, while columns count from 0 and a negative column means the
    // field was not found.
    for (int position = 1; position <= records.RecordCount(); ++position) {
        QStringList cells;
        for (const QString& field : fields) {
            const int column = records.FindColumn(field);
            cells.append(field + u'='
                         + (column < 0 ? QStringLiteral("?") : records.ValueAt(column, position).ToString()));
        }
        rows.append(cells.join(u' '));
    }
    return rows.join(QStringLiteral(" | "));
}

KeySettingScope::KeySettingScope(const QString& keyFile)
    : FSavedKey(qgetenv("VQ_PARAM_KEY")), FSavedKeyFile(qgetenv("VQ_PARAM_KEY_FILE"))
{
    // The direct key is removed for the time being, so that the key file is the one setting left.
    // The environment belongs to the whole process, so scopes that overlap must end in reverse
    // order.
    qunsetenv("VQ_PARAM_KEY");
    qputenv("VQ_PARAM_KEY_FILE", QFile::encodeName(keyFile));
}

KeySettingScope::~KeySettingScope()
{
    // A null array means the variable was not set, so it is removed again rather than set to an
    // empty value.
    if (FSavedKey.isNull())
        qunsetenv("VQ_PARAM_KEY");
    else
        qputenv("VQ_PARAM_KEY", FSavedKey);
    if (FSavedKeyFile.isNull())
        qunsetenv("VQ_PARAM_KEY_FILE");
    else
        qputenv("VQ_PARAM_KEY_FILE", FSavedKeyFile);
}

TestDatabase::TestDatabase(const QString& folder)
{
    // FPgName stays empty on this branch, which tells the destructor that there is no database to
    // drop; the file goes with the caller's folder.
    if (TestEngine() == vqserver::StorageLocation::Engine::Sqlite) {
        FLocation = vqserver::StorageLocation::SqliteFile(folder + QStringLiteral("/server.db"));
        return;
    }
    pgtest::PgTestCluster& cluster = pgtest::PgTestCluster::Shared();
    FPgName = cluster.CreateDatabase();
    FLocation = vqserver::StorageLocation::Postgres(cluster.ConnectionString(FPgName));
}

TestDatabase::~TestDatabase()
{
    if (!FPgName.isEmpty()) {
        // An exception that left a destructor would end the whole test process, so it becomes a
        // recorded failure.
        try {
            pgtest::PgTestCluster::Shared().DropDatabase(FPgName);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

QStringList TestDatabase::Arguments() const
{
    if (FLocation.engine == vqserver::StorageLocation::Engine::Postgres)
        return {QStringLiteral("--pg"), FLocation.target};
    return {FLocation.target};
}

void DemoServerTest::SetUp()
{
    ASSERT_TRUE(FDir.isValid());
    // Must come before the seeding, which creates the key file at the path this setting names; the
    // last assertion checks that.
    FKeySetting = std::make_unique<KeySettingScope>(KeyFilePath());
    FDatabase = std::make_unique<TestDatabase>(FDir.path());
    const vqserver::Demo::SeedResult seeded = vqserver::Demo::CreateDemoDatabase(Location());
    ASSERT_TRUE(seeded.seeded);
    ASSERT_EQ(seeded.createdKeyFile, KeyFilePath());
}

void DemoServerTest::TearDown()
{
    // Connections go first, since PostgreSQL refuses to drop a database that still has sessions.
    // GoogleTest also calls TearDown after a fatal failure in SetUp; resetting pointers that are
    // still null does nothing.
    FConnections.clear();
    FDatabase.reset();
    FKeySetting.reset();
}

QByteArray DemoServerTest::KeyText() const
{
    QFile file(KeyFilePath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().trimmed();
}

EmbeddedServerConnection& DemoServerTest::As(int userId)
{
    // For a new user the map inserts a null pointer, and the reference lets the next lines fill
    // that same slot. The returned connection stays valid until TearDown clears the map.
    auto& connection = FConnections[userId];
    if (!connection)
        connection = std::make_unique<EmbeddedServerConnection>(Location(), userId);
    return *connection;
}

BusinessResult DemoServerTest::Call(const QString& method, const QString& request, int userId)
{
    return As(userId).Call(method, request);
}

QString DemoServerTest::SwitchRecordText(int accountSetId, int day)
{
    const BusinessResult listed = Call(QStringLiteral("Quorvantelix_list"), ListRequest(accountSetId));
    EXPECT_EQ(listed.code, 0) << listed.message.toStdString();
    const RecordSetLoadResult loaded = ReadRecordSetXml(listed.data);
    EXPECT_TRUE(loaded.Ok()) << loaded.description.toStdString();
    // A failed EXPECT does not stop the function, so this return keeps the missing record set from
    // being dereferenced.
    if (!loaded)
        return {};
    Recordset& records = *loaded.recordset;
    const int dayColumn = records.FindColumn(QStringLiteral("d_qhrq"));
    for (int position = 1; position <= records.RecordCount(); ++position) {
        // The cast drops a fraction, so a stored 43800.0 matches day 43800. The first record of
        // the day wins.
        if (static_cast<int>(records.ValueAt(dayColumn, position).ToDouble()) != day)
            continue;
        QStringList cells;
        for (const char* field : {"l_ztbh", "l_drzwwc", "l_lccpqhpzwc", "l_qhwc", "l_cxwc", "VC_MAKER"}) {
            const int column = records.FindColumn(QString::fromLatin1(field));
            cells.append(QString::fromLatin1(field) + u'=' + records.ValueAt(column, position).ToString());
        }
        return cells.join(u' ');
    }
    return {};
}

QString DemoServerTest::ParamValue(int accountSetId, const QString& name, int userId)
{
    const BusinessResult answer =
        Call(QStringLiteral("Get_Account_SysParam"), ParamRequest(accountSetId, name), userId);
    EXPECT_EQ(answer.code, 0) << answer.message.toStdString();
    const RecordSetLoadResult loaded = ReadRecordSetXml(answer.data);
    // The placeholder text makes the caller's comparison fail visibly when the answer is
    // unreadable or has no record or several.
    if (!loaded || loaded.recordset->RecordCount() != 1)
        return QStringLiteral("<no record>");
    return loaded.recordset->ValueAt(0, 1).ToString();
}

} // namespace servertest
