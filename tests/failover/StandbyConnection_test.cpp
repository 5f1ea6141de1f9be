// A connection string that names a standby of the Patroni cluster (without
// target_session_attrs): the engine takes the node that takes writes when the string names
// it too, and refuses a standby named alone, saying why, rather than answer every step with
// a read-only error.
#include "PatroniTestCluster.h"

#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "OpenStorage.h"
#include "Storage.h"

#include <gtest/gtest.h>

namespace failovertest {
namespace {

using namespace vqserver;

QString SwitchRequest(int accountSet, int day)
{
    return QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSet).arg(day);
}

TEST(StandbyConnection, shouldStepOnThePrimaryWhenAStandbyIsNamedFirstAndRefuseAStandbyNamedAlone)
{
    qputenv("VQ_PARAM_KEY", "standby-connection");
    const auto cluster = pgtest::PatroniTestCluster::Start();
    const QString name = cluster->CreateDatabase();
    Demo::CreateDemoDatabase(StorageLocation::Postgres(cluster->ConnectionString(name)));
    const int leader = cluster->IndexInRole(QStringLiteral("Leader"));
    const int standby = cluster->IndexInRole(QStringLiteral("Sync Standby"));
    ASSERT_GE(leader, 0);
    ASSERT_GE(standby, 0);

    const QString standbyFirst = QStringLiteral("host=127.0.0.1,127.0.0.1 port=%1,%2 dbname=%3 user=postgres")
                                     .arg(cluster->PgPort(standby))
                                     .arg(cluster->PgPort(leader))
                                     .arg(name);
    BusinessServer server(OpenStorage(StorageLocation::Postgres(standbyFirst)));
    const ServerReply done =
        server.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Demo::SwitchAccountSet, Demo::SwitchDay), Demo::AdminUser);
    EXPECT_EQ(done.code, 0) << done.message.toStdString();

    try {
        BusinessServer alone(OpenStorage(StorageLocation::Postgres(cluster->NodeConnectionString(standby, name))));
        ADD_FAILURE() << "a standby named alone was taken";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.ErrorKind(), DatabaseError::Kind::ConnectionLost);
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace failovertest
