// The database file: its schema version migrates forward, a newer one is refused, and the
// connection runs in write-ahead-log mode with a busy timeout.
#include "ServerTestSupport.h"

#include "Schema.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

namespace servertest {
namespace {

using namespace vqserver;

// Each test gets a temporary directory of its own. Nothing opens the file at Path() until the test
// body does, so a test can first leave an old, too new or broken file there and then see what
// opening a BusinessServer on it does.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path() const { return FDir.filePath(QStringLiteral("schema.db")); }
    QTemporaryDir FDir;
};

TEST_F(SchemaTest, shouldCreateTheLatestSchemaInANewFile)
{
    BusinessServer server(Path());

    EXPECT_EQ(server.Database().SchemaVersion(), Schema::LatestVersion);
    EXPECT_EQ(server.Database().Prepare("PRAGMA journal_mode").ScalarText().value_or(QString()), "wal");
}

TEST_F(SchemaTest, shouldMigrateAnOlderFileForwardAndKeepItsRows)
{
    {
        // Stops at version 1, so the server opened below still has steps to run. The block closes
        // this connection before the server opens the same file.
        SqliteDatabase db(Path());
        Schema::Migrate(db, 1);
        db.Exec("INSERT INTO users(l_id, vc_name) VALUES (9, 'old')");
        ASSERT_EQ(db.UserVersion(), 1);
    }

    BusinessServer server(Path());

    EXPECT_EQ(server.Database().SchemaVersion(), Schema::LatestVersion);
    EXPECT_EQ(server.Database().Prepare("SELECT vc_name FROM users WHERE l_id = 9").ScalarText().value_or(QString()), "old");
    // The fallback of -1 keeps an absent result from passing as the expected count of 0.
    EXPECT_EQ(server.Database().Prepare("SELECT COUNT(*) FROM settings").ScalarInt64().value_or(-1), 0);
}

TEST_F(SchemaTest, shouldRefuseAFileWrittenByANewerServer)
{
    {
        SqliteDatabase db(Path());
        // Only the version number is written and no table is made, so the refusal must come from
        // the number alone.
        db.SetUserVersion(Schema::LatestVersion + 1);
    }

    EXPECT_THROW(BusinessServer server(Path()), std::runtime_error);
}

TEST_F(SchemaTest, shouldRefuseAFileThatIsNoDatabase)
{
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // SQLite files begin with a fixed header text, which 4096 bytes of 'x' lack.
        file.write(QByteArray(4096, 'x'));
    }

    EXPECT_THROW(BusinessServer server(Path()), std::runtime_error);
}

TEST_F(SchemaTest, shouldAnswerAServerFaultWhenATableIsMissing)
{
    KeySettingScope key(FDir.filePath(QStringLiteral("param.key")));
    BusinessServer server(Path());
    // User 1 holds grant 7 on account set 12, so the call is not turned away for want of a grant
    // before it needs the dropped table.
    server.Database().Exec("INSERT INTO users(l_id, vc_name) VALUES (1, 'u'); "
                           "INSERT INTO account_sets VALUES (12, 'a', 1); INSERT INTO grants VALUES (1, 12, 7); "
                           "DROP TABLE vouchers");

    const ServerReply reply = server.Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(12, 43800), 1);

    EXPECT_EQ(reply.code, -11);
    EXPECT_TRUE(reply.message.contains(QStringLiteral("数据库错误"))) << reply.message.toStdString();
    EXPECT_TRUE(reply.message.contains(QStringLiteral("未作任何修改")));
}

} // namespace
} // namespace servertest
