// The team's database on three PostgreSQL nodes under Patroni with a synchronous standby, on
// durable clusters (fsync on), side by side with one PostgreSQL and no standby:
// - switch steps of 16 clients through two vqserverd instances, on the cluster against the
//   single server (the ratio is the single server's time over the cluster's: the share of
//   the step rate kept when every commit also waits for the second machine);
// - the primary's postmaster killed mid-load, three times: the longest time in which no desk
//   had a success, and how many steps a desk saw succeed are missing from the new primary.
#include "BenchRatios.h"

#include "FailoverDesks.h"
#include "PatroniTestCluster.h"
#include "PgTestCluster.h"

#include "AuditTrail.h"
#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "OpenStorage.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vqserver;
using namespace vqtest;
using failovertest::FailoverDesks;

constexpr int Clients = FailoverDesks::Desks;
constexpr int CallsPerClient = 24;   // four rounds of the three steps' checks and executions
constexpr int Rounds = 5;
constexpr int Kills = 3;

// Two instances on a database of the demonstration with the desks' account sets.
struct Team {
    std::unique_ptr<DemoNetworkDatabase> database;
    std::unique_ptr<DaemonProcess> first;
    std::unique_ptr<DaemonProcess> second;
    std::vector<std::unique_ptr<NetworkServerConnection>> connections;

    Team(const QString& connectionString, const TlsFiles& tls)
    {
        database = std::make_unique<DemoNetworkDatabase>(StorageLocation::Postgres(connectionString));
        for (int desk = 0; desk < Clients; ++desk)
            CloneAccountSet(database->Location(), Demo::SwitchAccountSet, FailoverDesks::AccountSet(desk),
                            QStringLiteral("容灾"));
        first = std::make_unique<DaemonProcess>(*database, tls);
        second = std::make_unique<DaemonProcess>(*database, tls);
        if (!first->Start() || !second->Start())
            throw std::runtime_error("vqserverd did not start: " + first->Output().toStdString()
                                     + second->Output().toStdString());
        for (int i = 0; i < Clients; ++i) {
            const QStringList targets = i % 2 ? QStringList{second->Target(), first->Target()}
                                              : QStringList{first->Target(), second->Target()};
            connections.push_back(LogInAs(Demo::AdminUser, tls, targets));
            if (!connections.back())
                throw std::runtime_error("a bench client could not log in");
        }
    }
};

struct Setup {
    QTemporaryDir dir;
    TlsFiles tls = MakeTlsFiles(dir.filePath(QStringLiteral("tls")));
    std::unique_ptr<pgtest::PatroniTestCluster> cluster = pgtest::PatroniTestCluster::Start({.nodes = 3, .fsync = true});
    std::unique_ptr<pgtest::PgTestCluster> single = pgtest::PgTestCluster::Start({.fsync = true});
    Team onCluster{cluster->ConnectionString(cluster->CreateDatabase()), tls};
    Team onSingle{single->ConnectionString(single->CreateDatabase()), tls};
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// Every client steps CallsPerClient times on its own account set; false when a call did not
// succeed or was refused for anything but the state.
bool RunClients(Team& team)
{
    std::atomic<bool> ok{true};
    std::vector<std::thread> clients;
    for (int i = 0; i < Clients; ++i)
        clients.emplace_back([&, i] {
            int calls = 0;
            RunSwitchSteps(*team.connections[static_cast<size_t>(i)], FailoverDesks::AccountSet(i),
                           [&](const StepCall& call) {
                               if (call.code < 0 && call.code != -5)
                                   ok = false;
                               return ++calls < CallsPerClient && ok;
                           });
        });
    for (std::thread& client : clients)
        client.join();
    return ok;
}

void RunTeam(benchmark::State& state, Team& team)
{
    for (auto _ : state)
        if (!RunClients(team)) {
            state.SkipWithError("a switch step failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * Clients * CallsPerClient);
}

void BM_StepsSyncStandby(benchmark::State& state)
{
    RunTeam(state, TheSetup().onCluster);
}

void BM_StepsNoStandby(benchmark::State& state)
{
    RunTeam(state, TheSetup().onSingle);
}

// Successful executions a desk saw that the trail does not hold, counted by method.
int MissingFromTrail(const std::vector<failovertest::DeskCall>& calls, const QList<AuditRow>& rows)
{
    std::map<QString, int> seen;
    for (const failovertest::DeskCall& call : calls)
        if (call.execution && call.code >= 0)
            ++seen[call.method];
    for (const AuditRow& row : rows)
        if (row.code >= 0 && seen.count(row.method))
            --seen[row.method];
    int missing = 0;
    for (const auto& [method, count] : seen)
        missing += std::max(count, 0);
    return missing;
}

struct FailoverFigures {
    double worstSecondsWithoutSuccess = -1;
    int acknowledgedLost = -1;
};

// The primary's postmaster killed under the desks' load, Kills times.
FailoverFigures MeasureFailovers()
{
    Setup& setup = TheSetup();
    Team& team = setup.onCluster;
    FailoverDesks desks(setup.tls, {team.first->Target(), team.second->Target()});
    std::vector<qint64> kills;
    for (int kill = 0; kill < Kills; ++kill) {
        const int leader = setup.cluster->WaitUntilHealthy();
        if (leader < 0 || !desks.WaitForSuccesses(3))
            return {};
        kills.push_back(desks.NowMs());
        setup.cluster->KillPostmaster(leader);
        if (setup.cluster->WaitForNewLeader(leader) < 0 || !desks.WaitForSuccesses(1))
            return {};
    }
    desks.Stop();
    FailoverFigures figures;
    figures.worstSecondsWithoutSuccess = 0;
    for (size_t i = 0; i < kills.size(); ++i) {
        const qint64 until = i + 1 < kills.size() ? kills[i + 1] : desks.NowMs();
        figures.worstSecondsWithoutSuccess =
            std::max(figures.worstSecondsWithoutSuccess, desks.LongestTimeWithoutSuccess(kills[i], until) / 1000.0);
    }
    BusinessServer server(OpenStorage(team.database->Location()));
    AuditTrail trail(server.Database());
    figures.acknowledgedLost = 0;
    for (int desk = 0; desk < Clients; ++desk)
        figures.acknowledgedLost += MissingFromTrail(desks.Calls(desk), trail.Rows(FailoverDesks::AccountSet(desk)));
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("VQ_PARAM_KEY", "failover-bench");
    const int status = RunBenchmarksWithRatios(
        argc, argv, {{"switch_steps_16_clients_sync_standby_vs_no_standby", "BM_StepsNoStandby", "BM_StepsSyncStandby"}},
        [] {
            TheSetup();   // both clusters, the data and the instances before anything is measured
            RegisterRounds(Rounds, {{"BM_StepsSyncStandby", BM_StepsSyncStandby}, {"BM_StepsNoStandby", BM_StepsNoStandby}},
                           [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); });
        });
    const FailoverFigures figures = MeasureFailovers();
    if (figures.worstSecondsWithoutSuccess < 0)
        std::printf("ratio failover_seconds_to_first_success n/a\nratio acknowledged_steps_lost_in_failover n/a\n");
    else
        std::printf("ratio failover_seconds_to_first_success %.3f\nratio acknowledged_steps_lost_in_failover %.3f\n",
                    figures.worstSecondsWithoutSuccess, static_cast<double>(figures.acknowledgedLost));
    std::fflush(stdout);
    return status != 0 || figures.worstSecondsWithoutSuccess < 0 || figures.acknowledgedLost != 0 ? 1 : 0;
}
