// Killed in the middle: the process running switch steps (on both engines), and the
// PostgreSQL server itself, each killed with SIGKILL at a random moment, 100 times. Every
// step is then wholly applied or not at all (the switch invariants hold across tables) and
// the audit trail replays to the switch records.
#include "ServerTestSupport.h"

#include "AuditTrail.h"
#include "DemoDatabase.h"
#include "PgTestCluster.h"
#include "SwitchInvariants.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <thread>

namespace servertest {
namespace {

using namespace vqserver;

constexpr int Rounds = 100;
constexpr int ChildTimeoutMs = 60000;

// The invariants and the replay, read in one snapshot; empty when both hold.
std::string Integrity(const StorageLocation& location)
{
    BusinessServer server(location);
    std::string broken;
    server.InReadTransaction([&] {
        broken = BrokenSwitchInvariant(server.Database());
        const QStringList mismatches = AuditTrail(server.Database()).ReplayMismatches();
        if (broken.empty() && !mismatches.isEmpty())
            broken = mismatches.join(u'\n').toStdString();
    });
    return broken;
}

qint64 TrailRows(const StorageLocation& location)
{
    return QueryInt(location, QStringLiteral("SELECT COUNT(*) FROM audit_trail"));
}

using KillTest = DemoServerTest;

TEST_F(KillTest, shouldKeepEveryStepWholeWhenTheProcessRunningStepsIsKilled)
{
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(12, Demo::SwitchDay)).code, 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VQ_PARAM_KEY_FILE"), KeyFilePath());
    const qint64 trailBefore = TrailRows(Location());

    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QProcess runner;
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(STEP_RUNNER_PATH),
                     DatabaseArguments() + QStringList{QString::number(50000 + 1000 * round)});
        ASSERT_TRUE(runner.waitForReadyRead(ChildTimeoutMs)) << runner.readAllStandardError().constData();
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 20000));
        runner.kill();
        ASSERT_TRUE(runner.waitForFinished(ChildTimeoutMs));
        ASSERT_EQ(runner.exitStatus(), QProcess::CrashExit);
        const std::string broken = Integrity(Location());
        ASSERT_EQ(broken, "");
    }
    EXPECT_GT(TrailRows(Location()), trailBefore + Rounds) << "the runners must have got steps through";
}

TEST_F(KillTest, shouldKeepEveryStepWholeWhenThePostgresServerIsKilled)
{
    if (!OnPostgres())
        GTEST_SKIP() << "an SQLite database has no server of its own to kill";
    // A cluster of its own: this test kills its server.
    const std::unique_ptr<pgtest::PgTestCluster> cluster = pgtest::PgTestCluster::Start();
    const QString name = cluster->CreateDatabase();
    const StorageLocation location = StorageLocation::Postgres(cluster->ConnectionString(name));
    ASSERT_TRUE(Demo::CreateDemoDatabase(location).seeded);
    {
        BusinessServer first(location);
        ASSERT_EQ(first.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(12, Demo::SwitchDay), 1).code, 0);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> succeeded{0};
    std::atomic<int> failed{0};
    std::thread steps([&] {
        std::unique_ptr<BusinessServer> server;
        for (int day = 60000; !stop; ++day) {
            try {
                if (!server)
                    server = std::make_unique<BusinessServer>(location);
            } catch (const std::exception&) {
                QThread::usleep(2000);   // the server is coming back
                continue;
            }
            for (const char* method : {"LCCP_QRQH_ZX", "LCCP_CXQH_ZX", "LCCP_DRZWWC_ZX"}) {
                const QString request = std::string_view(method) == "LCCP_DRZWWC_ZX" ? SwitchRequest(13, day)
                                                                                    : SwitchRequest(12, Demo::SwitchDay);
                const int code = server->Call(QString::fromLatin1(method), request, 1).code;
                (code >= 0 ? succeeded : failed)++;
            }
        }
    });

    for (int round = 0; round < Rounds; ++round) {
        const int before = succeeded;
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 20000));
        try {
            cluster->KillAndRestart();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "round " << round << ": " << error.what();
            break;
        }
        // The steps go on against the restarted server before the next kill.
        for (int wait = 0; succeeded == before && wait < 5000; ++wait)
            QThread::usleep(1000);
    }
    stop = true;
    steps.join();

    EXPECT_EQ(Integrity(location), "");
    EXPECT_GT(succeeded.load(), Rounds) << "failed " << failed.load();
    EXPECT_GT(failed.load(), 0) << "no step was caught by a kill";
}

} // namespace
} // namespace servertest
