// The team's database on three PostgreSQL nodes under Patroni, one synchronous standby, two
// vqserverd instances on the cluster's multi-host connection string and sixteen desks
// stepping on account sets of their own. Mid-load the primary's postmaster is killed
// (SIGKILL), cut off the network, or Patroni switches over on purpose, five times each;
// Patroni promotes the synchronous standby and the desks go on at the new primary (a cut-off
// primary comes back as a standby once the cut is lifted). Then every answer a desk saw
// is in the new primary's audit trail, in order, nothing applied twice; the switch
// invariants hold and the trail replays; -12 comes only for a step whose commit was on its
// way, at most once a desk an event. How long the desks saw no success is printed.
#include "FailoverDesks.h"
#include "PatroniTestCluster.h"
#include "SwitchInvariants.h"

#include "AuditTrail.h"
#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "OpenStorage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace failovertest {
namespace {

using namespace vqserver;
using namespace vqtest;

constexpr int Rounds = 5;
// Successes each desk has between two events, so that every event cuts a running load.
constexpr int SuccessesBetweenEvents = 3;

class FailoverTest : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("VQ_PARAM_KEY", "failover-16-desks");
        ASSERT_TRUE(FDir.isValid());
        FCluster = pgtest::PatroniTestCluster::Start();
        const QString name = FCluster->CreateDatabase();
        FDatabase = std::make_unique<DemoNetworkDatabase>(StorageLocation::Postgres(FCluster->ConnectionString(name)));
        for (int desk = 0; desk < FailoverDesks::Desks; ++desk)
            CloneAccountSet(FDatabase->Location(), Demo::SwitchAccountSet, FailoverDesks::AccountSet(desk),
                            QStringLiteral("容灾"));
        FTls = MakeTlsFiles(FDir.filePath(QStringLiteral("tls")));
        for (auto& instance : FInstances) {
            instance = std::make_unique<DaemonProcess>(*FDatabase, FTls);
            ASSERT_TRUE(instance->Start()) << instance->Output().toStdString();
        }
    }

    // Runs `event` (given the leader) on the cluster under load, `Rounds` times, each once
    // the cluster is healthy again and every desk has got on (then `afterwards`); then checks
    // the database against what the desks saw.
    void RunUnderLoad(const char* what, const std::function<void(int leader)>& event,
                      const std::function<void()>& afterwards = {})
    {
        FailoverDesks desks(FTls, {FInstances[0]->Target(), FInstances[1]->Target()});
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(testing::Message() << what << " round " << round);
            const int leader = FCluster->WaitUntilHealthy();
            ASSERT_GE(leader, 0) << "the cluster did not become healthy again";
            ASSERT_TRUE(desks.WaitForSuccesses(SuccessesBetweenEvents)) << "the desks do not get on";
            const qint64 eventMs = desks.NowMs();
            ASSERT_NO_FATAL_FAILURE(event(leader));
            ASSERT_GE(FCluster->WaitForNewLeader(leader), 0) << "Patroni promoted no other node";
            ASSERT_TRUE(desks.WaitForSuccesses(1)) << "a desk got no success after the new primary took over";
            FEvents.push_back(eventMs);
            if (afterwards)
                afterwards();
        }
        desks.Stop();
        for (size_t i = 0; i < FEvents.size(); ++i) {
            const qint64 untilMs = i + 1 < FEvents.size() ? FEvents[i + 1] : desks.NowMs();
            std::printf("%s: no desk had a success for %.2f s (goal after a primary's death: at most 5 s)\n", what,
                        desks.LongestTimeWithoutSuccess(FEvents[i], untilMs) / 1000.0);
        }
        std::fflush(stdout);
        CheckAgainstTheDatabase(desks);
    }

    void CheckAgainstTheDatabase(const FailoverDesks& desks)
    {
        EXPECT_EQ(servertest::BrokenIntegrity(FDatabase->Location()), "");
        BusinessServer server(OpenStorage(FDatabase->Location()));
        AuditTrail trail(server.Database());
        for (int desk = 0; desk < FailoverDesks::Desks; ++desk) {
            SCOPED_TRACE(testing::Message() << "desk " << desk);
            const std::vector<DeskCall>& calls = desks.Calls(desk);
            EXPECT_EQ(UnexpectedAnswer(calls).toStdString(), "");
            EXPECT_LE(OutcomeUnknownCount(calls), static_cast<int>(FEvents.size()));
            EXPECT_EQ(TrailMismatch(calls, trail.Rows(FailoverDesks::AccountSet(desk))).toStdString(), "");
        }
        // What an administrator reads in the journal of an instance during a failover.
        for (auto& instance : FInstances)
            EXPECT_TRUE(instance->WaitForOutput(QStringLiteral("PostgreSQL: connected again, to 127.0.0.1:")))
                << instance->Output().toStdString();
    }

    QTemporaryDir FDir;
    std::unique_ptr<pgtest::PatroniTestCluster> FCluster;
    std::unique_ptr<DemoNetworkDatabase> FDatabase;
    TlsFiles FTls;
    std::unique_ptr<DaemonProcess> FInstances[2];
    std::vector<qint64> FEvents;
};

TEST_F(FailoverTest, shouldLoseNoAcknowledgedStepWhenThePrimarysPostmasterIsKilled)
{
    RunUnderLoad("kill of the primary", [this](int leader) { FCluster->KillPostmaster(leader); });
}

TEST_F(FailoverTest, shouldLoseNoAcknowledgedStepWhenPatroniSwitchesOver)
{
    RunUnderLoad("switch-over", [this](int leader) {
        const int candidate = FCluster->IndexInRole(QStringLiteral("Sync Standby"));
        ASSERT_GE(candidate, 0);
        QString output;
        ASSERT_TRUE(FCluster->Switchover(leader, candidate, &output)) << output.toStdString();
    });
}

TEST_F(FailoverTest, shouldLoseNoAcknowledgedStepWhenThePrimaryIsCutOffTheNetwork)
{
    QString whyNot;
    if (!FCluster->CanCutOff(&whyNot))
        GTEST_SKIP() << "this machine cannot cut a node off: " << whyNot.toStdString();
    RunUnderLoad(
        "network cut of the primary", [this](int leader) { FCluster->CutOff(leader); },
        [this] { FCluster->Reconnect(); });
}

} // namespace
} // namespace failovertest
