// What only the PostgreSQL engine has: a database of another application or a newer server
// refused unchanged, migrations, no password in a connection string, row locks with a
// bounded wait, a dropped connection answered clearly (or the step run once more when nothing
// of it was sent for commit), and a server role that cannot change the audit trail.
#include "ServerTestSupport.h"
#include "OpenStorage.h"

#include "AuditTrail.h"
#include "DemoDatabase.h"
#include "PgDatabase.h"
#include "PgTestCluster.h"
#include "Schema.h"

#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <thread>

namespace servertest {
namespace {

using namespace vqserver;

constexpr int Set12 = Demo::SwitchAccountSet;
constexpr int Day = Demo::SwitchDay;

pgtest::PgTestCluster& Cluster()
{
    return pgtest::PgTestCluster::Shared();
}

// An empty database of the test cluster, dropped afterwards.
class PgEmptyDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnPostgres())
            GTEST_SKIP() << "PostgreSQL only";
        FName = Cluster().CreateDatabase();
    }
    void TearDown() override
    {
        if (!FName.isEmpty())
            Cluster().DropDatabase(FName);
    }
    QString Connection() const { return Cluster().ConnectionString(FName); }
    void Exec(const QString& sql) const { Cluster().Exec(sql, FName); }
    qint64 Count(const QString& sql) const { return QueryInt(StorageLocation::Postgres(Connection()), sql); }

    QString FName;
};

TEST_F(PgEmptyDatabaseTest, shouldRefuseADatabaseOfAnotherApplicationAndLeaveItAsItWas)
{
    Exec(QStringLiteral("CREATE TABLE customers(id INTEGER); INSERT INTO customers VALUES (7)"));

    try {
        BusinessServer server{OpenStorage(StorageLocation::Postgres(Connection()))};
        ADD_FAILURE() << "a foreign database was opened";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(std::string(error.what()).find("another application") != std::string::npos) << error.what();
    }

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT id FROM customers")), 7);
}

TEST_F(PgEmptyDatabaseTest, shouldRefuseADatabaseOfANewerServer)
{
    { BusinessServer server{OpenStorage(StorageLocation::Postgres(Connection()))}; }
    Exec(QStringLiteral("UPDATE vq_schema SET l_version = %1").arg(Schema::LatestVersion + 1));

    EXPECT_THROW(BusinessServer server{OpenStorage(StorageLocation::Postgres(Connection()))}, std::runtime_error);
    EXPECT_EQ(Count(QStringLiteral("SELECT l_version FROM vq_schema")), Schema::LatestVersion + 1);
}

TEST_F(PgEmptyDatabaseTest, shouldMigrateAnOlderDatabaseForwardAndKeepItsRows)
{
    {
        PgDatabase db(Connection());
        Schema::Migrate(db, 2);
        db.Exec("INSERT INTO users(l_id, vc_name) VALUES (9, '旧用户')");
    }

    BusinessServer server{OpenStorage(StorageLocation::Postgres(Connection()))};

    EXPECT_EQ(server.Database().SchemaVersion(), Schema::LatestVersion);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM users WHERE vc_name = '旧用户'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM audit_trail")), 0);
}

// A password never travels in a connection string, nor comes back in the error.
struct PasswordCase {
    const char* name;
    const char* connection;
};

void PrintTo(const PasswordCase& c, std::ostream* os)
{
    *os << c.name;
}

class PgPasswordTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PgPasswordTest, shouldRefuseAPasswordInTheConnectionStringWithoutRepeatingIt)
{
    try {
        PgDatabase db(QString::fromUtf8(GetParam().connection));
        ADD_FAILURE() << "connected with a password in the string";
    } catch (const DatabaseError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
        EXPECT_NE(message.find("pgpass"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PgPasswordTest,
    ::testing::Values(PasswordCase{"KeywordValue", "host=/nowhere dbname=vq user=vq password=s3cr3t"},
                      PasswordCase{"QuotedKeywordValue", "host=/nowhere password='s3cr3t pass' dbname=vq"},
                      PasswordCase{"Uri", "postgresql://vq:s3cr3t@localhost/vq"},
                      PasswordCase{"UriParameter", "postgresql://localhost/vq?password=s3cr3t"}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// The demonstration database on PostgreSQL, with a second connection at hand.
class PgDemoTest : public DemoServerTest {
protected:
    void SetUp() override
    {
        if (!OnPostgres())
            GTEST_SKIP() << "PostgreSQL only";
        DemoServerTest::SetUp();
    }
    qint64 TrailRows() { return QueryInt(Location(), QStringLiteral("SELECT COUNT(*) FROM audit_trail")); }
};

TEST_F(PgDemoTest, shouldAnswerMinusTenWhenTheAccountSetStaysLockedAndLetOtherAccountSetsGoOn)
{
    // Given: another connection holds account set 12's row.
    PgDatabase holder(Location().target);
    holder.Begin(TransactionKind::Write);
    holder.LockAccountSet(Set12);
    EmbeddedServerConnection waiting(StorageLocation::Postgres(Location().target + QStringLiteral(" options='-c lock_timeout=200'")),
                                     Demo::AdminUser);
    const QString before = DatabaseDigest(Location());
    const qint64 trailBefore = TrailRows();

    // A check writes nothing but its trail row: only the lock taken before the checks stops it.
    const BusinessResult blocked = waiting.Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day));
    const BusinessResult other = waiting.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(13, Day + 1));

    EXPECT_EQ(blocked.code, -10) << blocked.message.toStdString();
    EXPECT_TRUE(blocked.message.contains(QStringLiteral("未作任何修改")));
    EXPECT_EQ(other.code, 0) << other.message.toStdString();
    holder.Rollback();
    EXPECT_EQ(TrailRows(), trailBefore + 1);
    EXPECT_EQ(SwitchRecordText(Set12, Day), QString());
    EXPECT_NE(DatabaseDigest(Location()), before);
}

// A trail row of account set 12 added in a transaction that stays open: it holds set 12's
// trail lock until it ends.
void HoldTrailLockOf(PgDatabase& holder, int accountSet)
{
    holder.Begin(TransactionKind::Write);
    holder.Prepare("INSERT INTO audit_trail(l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after) "
                   "VALUES (1, ?1, ?2, 'LCCP_DRZWWC_JY', 0, 'held open', '', '')")
        .Bind(1, accountSet)
        .Bind(2, Day)
        .Run();
}

// Whether a backend of the database comes to wait for a trail lock before the wide bound.
bool SomeoneWaitsForATrailLock(const StorageLocation& location)
{
    QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!deadline.hasExpired()) {
        if (QueryInt(location, QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                              "AND classid = 73011604")) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The trail rows of one account set take turns to their commit, those of different sets do
// not: while a transaction holding set 12's trail lock stays open, a step on set 13 commits,
// and one on set 12 waits for it and then follows it in the set's chain.
TEST_F(PgDemoTest, shouldCommitAStepOnOneAccountSetWhileAnotherSetsTrailLockIsHeld)
{
    PgDatabase holder(Location().target);
    HoldTrailLockOf(holder, Set12);
    // Only a hang reaches this bound: a step that had to wait for set 12 would fail on it.
    const StorageLocation bounded =
        StorageLocation::Postgres(Location().target + QStringLiteral(" options='-c lock_timeout=120000'"));

    EmbeddedServerConnection other(bounded, Demo::AdminUser);
    const BusinessResult onSet13 = other.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(13, Day + 1));
    EXPECT_EQ(onSet13.code, 0) << onSet13.message.toStdString();
    EXPECT_EQ(QueryInt(Location(), QStringLiteral("SELECT COUNT(*) FROM audit_trail WHERE l_ztbh = 13")), 1);

    BusinessResult onSet12;
    std::thread waiting([&] {
        EmbeddedServerConnection host(bounded, Demo::AdminUser);
        onSet12 = host.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day));
    });
    const bool waited = SomeoneWaitsForATrailLock(Location());
    holder.Commit();
    waiting.join();

    EXPECT_TRUE(waited);
    EXPECT_EQ(onSet12.code, 0) << onSet12.message.toStdString();
    const QList<AuditRow> rows = servertest::TrailRows(Location(), Set12);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].message, QStringLiteral("held open"));
    EXPECT_GT(rows[1].id, rows[0].id);
    EXPECT_EQ(rows[1].chain, TrailChainValue(rows[0].chain, rows[1]));
    PgDatabase reader(Location().target);
    EXPECT_TRUE(AuditTrail(reader).CheckChain().holds);
}

// The server's own backend, ended from outside.
void Terminate(BusinessServer& server, const QString& connection)
{
    const int pid = PQbackendPID(static_cast<PgDatabase&>(server.Database()).Connection());
    PgDatabase killer(connection);
    killer.Prepare("SELECT pg_terminate_backend(?1)").Bind(1, pid).Run();
}

TEST_F(PgDemoTest, shouldAnswerMinusTwelveWhenTheConnectionDropsBeforeTheCommitAndApplyNothing)
{
    BusinessServer server{OpenStorage(Location())};
    server.SetBeforeCommitHook([&] { Terminate(server, Location().target); });
    const qint64 trailBefore = TrailRows();

    const ServerReply dropped = server.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day), Demo::AdminUser);

    EXPECT_EQ(dropped.code, -12) << dropped.message.toStdString();
    EXPECT_TRUE(dropped.message.contains(QStringLiteral("全部生效、要么完全没有生效"))) << dropped.message.toStdString();
    EXPECT_EQ(SwitchRecordText(Set12, Day), QString());
    EXPECT_EQ(TrailRows(), trailBefore);
    // The next step connects again.
    server.SetBeforeCommitHook({});
    EXPECT_EQ(server.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day), Demo::AdminUser).code, 0);
}

TEST_F(PgDemoTest, shouldRunAStepOnceMoreWhenItsConnectionDropsBeforeItsCommitWasSent)
{
    // Given: the step waits for account set 12's row, which another connection holds.
    PgDatabase holder(Location().target);
    holder.Begin(TransactionKind::Write);
    holder.LockAccountSet(Set12);
    BusinessServer server{OpenStorage(Location())};
    const int pid = PQbackendPID(static_cast<PgDatabase&>(server.Database()).Connection());
    const qint64 trailBefore = TrailRows();
    ServerReply reply;
    std::thread step([&] { reply = server.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day), Demo::AdminUser); });
    PgDatabase watcher(Location().target);
    const auto waitingForTheLock = [&] {
        return watcher.Prepare("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?1 AND wait_event_type = 'Lock'")
                   .Bind(1, pid)
                   .ScalarInt64()
                   .value_or(0)
            > 0;
    };
    // A bound only a hung server reaches.
    for (QDeadlineTimer deadline(60000); !waitingForTheLock() && !deadline.hasExpired();)
        QThread::msleep(5);

    // When: its connection is ended mid-step, and the row comes free.
    watcher.Prepare("SELECT pg_terminate_backend(?1)").Bind(1, pid).Run();
    holder.Rollback();
    step.join();

    // Then: it ran again on a new connection, once.
    EXPECT_EQ(reply.code, 0) << reply.message.toStdString();
    EXPECT_NE(SwitchRecordText(Set12, Day), QString());
    EXPECT_EQ(TrailRows(), trailBefore + 1);
}

TEST_F(PgDemoTest, shouldRunATransactionOnceMoreWhenItsConnectionIsCutBeforeItsCommit)
{
    BusinessServer server{OpenStorage(Location())};
    PgDatabase killer(Location().target);
    int runs = 0;
    int64_t accountSets = -1;

    server.InTransactionRunAgainIfCut(TransactionKind::Read, [&] {
        if (++runs == 1)   // its backend ended, and gone, before the transaction's first query
            killer.Prepare("SELECT pg_terminate_backend(?1, 60000)")
                .Bind(1, PQbackendPID(static_cast<PgDatabase&>(server.Database()).Connection()))
                .Run();
        accountSets = server.Database().Prepare("SELECT COUNT(*) FROM account_sets").ScalarInt64().value_or(-1);
    });

    EXPECT_EQ(runs, 2);
    EXPECT_EQ(accountSets, 3);
}

TEST_F(PgDemoTest, shouldConnectAgainWhenTheConnectionDroppedBetweenSteps)
{
    BusinessServer server{OpenStorage(Location())};
    ASSERT_EQ(server.Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day), Demo::AdminUser).code, 0);
    Terminate(server, Location().target);

    const ServerReply next = server.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day), Demo::AdminUser);

    EXPECT_EQ(next.code, 0) << next.message.toStdString();
}

// The grants a team's server role gets (docs/deployment.md): everything it needs, and on the
// audit trail only SELECT and INSERT.
const char* const ServerRoleGrants = R"sql(
CREATE ROLE %1 LOGIN;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1;
REVOKE UPDATE, DELETE, TRUNCATE ON audit_trail FROM %1;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1;
REVOKE USAGE ON SEQUENCE audit_trail_number FROM %1;
)sql";

// The server's role of a team set-up, made for one case and dropped after it.
class PgServerRoleTest : public PgDemoTest {
protected:
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped())
            return;
        FRole = QStringLiteral("vq_server_%1").arg(QString::number(::getpid()));
        FDatabaseName = Location().target.section(QStringLiteral("dbname="), 1).section(u' ', 0, 0);
        Cluster().Exec(QString::fromLatin1(ServerRoleGrants).arg(FRole), FDatabaseName);
    }
    void TearDown() override
    {
        if (!FRole.isEmpty())
            Cluster().Exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(FRole), FDatabaseName);
        PgDemoTest::TearDown();
    }
    QString AsRole() const { return Cluster().ConnectionString(FDatabaseName, FRole); }

private:
    QString FRole;
    QString FDatabaseName;
};

TEST_F(PgServerRoleTest, shouldLetTheServerRoleRunStepsButNeverChangeTheTrail)
{
    const QString asRole = AsRole();
    {
        EmbeddedServerConnection host(StorageLocation::Postgres(asRole), Demo::AdminUser);
        EXPECT_EQ(host.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);

        PgDatabase side(asRole);
        try {
            side.Exec("UPDATE audit_trail SET vc_message = ''");
            ADD_FAILURE() << "the server role changed the trail";
        } catch (const DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find("permission denied"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(TrailRows(), 1);
}

// The server's role may insert, but not choose a row's number, time or place: the insert
// that would put a row of its own making before every real one is refused, and so is moving
// or drawing from the sequence the rows are numbered from.
TEST_F(PgServerRoleTest, shouldRefuseTheServerRoleARowNumberedAndDatedByItself)
{
    EmbeddedServerConnection host(StorageLocation::Postgres(AsRole()), Demo::AdminUser);
    ASSERT_EQ(host.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    ASSERT_EQ(host.Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day)).code, 0);
    PgDatabase side(AsRole());

    const std::pair<const char*, const char*> refused[] = {
        {"INSERT INTO audit_trail OVERRIDING SYSTEM VALUE "
         "SELECT -5, '2019-11-30T00:00:00.000Z', 3, l_ztbh, d_qhrq, vc_method, l_code, "
         "'forged: placed before every real row', vc_before, vc_after FROM audit_trail WHERE l_id = 1",
         "sets l_id, vc_when and vc_chain itself"},
        {"SELECT setval('audit_trail_number', 1)", "permission denied"},
        {"SELECT nextval('audit_trail_number')", "permission denied"},
    };
    for (const auto& [sql, why] : refused) {
        try {
            side.Exec(sql);
            ADD_FAILURE() << "the server role ran " << sql;
        } catch (const DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
        }
    }

    ASSERT_EQ(host.Call(QStringLiteral("LCCP_CXQH_ZX"), SwitchRequest(Set12, Day)).code, 0);
    const QList<AuditRow> rows = servertest::TrailRows(Location());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].id < rows[1].id && rows[1].id < rows[2].id);
    EXPECT_TRUE(AuditTrail(side).CheckChain().holds);
}

// A table of its own named like the trail, which a session may make among its temporary
// tables, does not stand in for the trail's last row: the row is still numbered after the
// trail's own.
TEST_F(PgServerRoleTest, shouldNumberARowAfterTheTrailsOwnLastRowWhateverTheSessionNamesLikeIt)
{
    EmbeddedServerConnection host(StorageLocation::Postgres(AsRole()), Demo::AdminUser);
    ASSERT_EQ(host.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    PgDatabase side(AsRole());

    side.Exec("CREATE TEMP TABLE audit_trail (LIKE public.audit_trail); "
              "INSERT INTO pg_temp.audit_trail(l_id, vc_when, l_user, vc_method, l_code, vc_message, vc_before, "
              "vc_after, vc_chain) VALUES (-6, '2019-11-30T00:00:00.000Z', 3, 'LCCP_QRQH_ZX', 0, '', '', '', 'ab'); "
              "INSERT INTO public.audit_trail(l_user, vc_method, l_code, vc_message, vc_before, vc_after) "
              "VALUES (3, 'LCCP_QRQH_ZX', 0, 'placed by the session', '', '')");

    const QList<AuditRow> rows = servertest::TrailRows(Location());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].id, 2);
    PgDatabase clean(AsRole());
    EXPECT_TRUE(AuditTrail(clean).CheckChain().holds);
}

} // namespace
} // namespace servertest
