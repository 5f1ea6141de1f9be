// The reference server on PostgreSQL, in a throwaway cluster with its durability settings as
// shipped (fsync and synchronous commit on):
// - list_method_pg_100k_vs_bare_select: "Quorvantelix_list" over an account set of 100,000
//   switch records (keys not 1..N, two dates, user texts) against the same prepared SELECT
//   run with libpq directly, binary results decoded into plain rows;
// - switch_steps_8_account_sets_parallel_vs_serial_pg: one connection doing the switch steps
//   of eight account sets one after another, divided by eight connections doing the same
//   steps side by side, one account set each (so the figure is the speed-up);
// - switch_steps_pg_vs_bare_sql_floor_1_account_set, _8_account_sets: confirm and undo of a
//   switch day, over and over, through the server in the process on one account set (eight
//   side by side, a connection each), against the statements the server sent for them, read
//   from the database's statement log and sent again bare with libpq (one connection each,
//   every statement prepared once); both sides must leave the same trail rows;
// - nothing_lost_8_writers_4_account_sets_pg: eight writers racing on four account sets (two
//   on each, confirm and undo of the same day among them); afterwards every switch invariant
//   holds, the audit trail replays to the records, and every step answered done is in the
//   records: the figure is found / answered, 1 when nothing was lost (0 when a check failed).
#include "BareSqlFloor.h"
#include "BenchRatios.h"

#include "AuditTrail.h"
#include "BusinessServer.h"
#include "EmbeddedServerConnection.h"
#include "PgTestCluster.h"
#include "RecordSetXml.h"
#include "OpenStorage.h"
#include "StorageLocation.h"
#include "SwitchInvariants.h"

#include <libpq-fe.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <endian.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using vqserver::StorageLocation;

constexpr int RecordCount = 100000;
constexpr int ListedAccountSet = 12;
constexpr const char* ListSql =
    "SELECT l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc "
    "FROM switch_records WHERE l_ztbh = $1 ORDER BY d_qhrq";

// The account sets of the step benches: ids that are not 1..N.
constexpr int StepAccountSets[] = {1012, 1019, 1033, 1047, 1058, 1061, 1079, 1086};
constexpr int StepsPerWriter = 12;
constexpr int SwitchDay = 43800;

struct Bench {
    std::unique_ptr<pgtest::PgTestCluster> cluster;
    QString database;
    StorageLocation location;
    std::map<int, std::vector<benchfloor::LoggedStatement>> cycleStatements;   // by account set
    int64_t trailRowsPerCycle = 0;
};

void Exec(PGconn* connection, const std::string& sql)
{
    PGresult* result = PQexec(connection, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    if (!ok)
        throw std::runtime_error(message);
}

// Users, the listed account set's 100,000 records and the step benches' account sets, each
// with a switch day that may be confirmed and undone again.
void Fill(const StorageLocation& location)
{
    { vqserver::BusinessServer server(vqserver::OpenStorage(location)); }   // the schema
    PGconn* connection = PQconnectdb(location.target.toUtf8().constData());
    Exec(connection, "INSERT INTO users VALUES (1, '系统管理员'), (3, '李复核');"
                     "INSERT INTO account_sets VALUES (12, '稳健增利一号基金', 1);"
                     "INSERT INTO grants VALUES (1, 12, 7)");
    Exec(connection, "INSERT INTO switch_records(l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, "
                     "vc_maker, d_sjc) SELECT 700000 + 7 * i, 12, 20000 + i, 1, i % 2, 0, (i % 5 = 0)::int, CASE i % 4 WHEN 0 THEN '3' ELSE '1' END, 20000.5 + i + (i % 86400) / 86400.0 "
                     "FROM generate_series(0, 99999) AS i");
    for (const int set : StepAccountSets) {
        const std::string id = std::to_string(set);
        Exec(connection, "INSERT INTO account_sets VALUES (" + id + ", '专户理财" + id + "号', 2);"
                         "INSERT INTO grants VALUES (1, " + id + ", 7);"
                         "INSERT INTO account_params VALUES (" + id + ", 'LCCP_ZGXGFLHSQHRQ', '', 1);"
                         "INSERT INTO subject_balances VALUES (" + id + ", 43800, '1101.15', '交易性金融资产-资管产品', 1, 1, 1, 100);"
                         "INSERT INTO switch_records(l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, vc_maker, d_sjc) VALUES ("
                             + id + ", 43800, 1, 1, '1', 43800.5)");
    }
    Exec(connection, "ANALYZE");
    PQfinish(connection);
}

// One cycle of steps on a switch day: confirmed, then undone, so that cycles repeat.
const char* const CycleMethods[] = {"LCCP_QRQH_ZX", "LCCP_CXQH_ZX"};
constexpr int CyclesPerRound = 12;

std::string QueryText(const StorageLocation& location, const std::string& sql)
{
    PGconn* connection = PQconnectdb(location.target.toUtf8().constData());
    PGresult* result = PQexec(connection, sql.c_str());
    const std::string text = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    PQfinish(connection);
    if (text.empty())
        throw std::runtime_error("query failed: " + sql);
    return text;
}

std::string Setting(const StorageLocation& location, const char* name)
{
    return QueryText(location, std::string("SHOW ") + name);
}

int64_t TrailRows(const StorageLocation& location, int accountSet)
{
    return std::stoll(QueryText(location, "SELECT COUNT(*) FROM audit_trail WHERE l_ztbh = " + std::to_string(accountSet)));
}

QString CycleRequest(int accountSet)
{
    return QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSet).arg(SwitchDay);
}

// True when every step of one cycle on ACCOUNTSET succeeded.
bool RunCycle(vqserver::BusinessServer& server, int accountSet)
{
    for (const char* method : CycleMethods)
        if (server.Call(QString::fromLatin1(method), CycleRequest(accountSet), 1).code != 0)
            return false;
    return true;
}

// The statements one cycle sends for each step account set, read from the server's log.
void CaptureCycles(Bench& bench)
{
    vqserver::BusinessServer server(vqserver::OpenStorage(bench.location));
    const int64_t pid = server.Database().Prepare("SELECT pg_backend_pid()").ScalarInt64().value_or(0);
    const std::string log = (bench.cluster->DataDir() + QStringLiteral("/../server.log")).toStdString();
    for (const int set : StepAccountSets) {
        const int64_t before = TrailRows(bench.location, set);
        bench.cycleStatements[set] = benchfloor::CaptureStatements(
            log, pid, [&](const char* sql) { server.Database().Exec(sql); },
            [&] {
                if (!RunCycle(server, set))
                    throw std::runtime_error("a captured step failed");
            });
        bench.trailRowsPerCycle = TrailRows(bench.location, set) - before;
    }
}

Bench& TheBench()
{
    static Bench bench = [] {
        Bench made;
        made.cluster = pgtest::PgTestCluster::Start({.fsync = true});
        made.database = made.cluster->CreateDatabase();
        made.location = StorageLocation::Postgres(made.cluster->ConnectionString(made.database));
        Fill(made.location);
        CaptureCycles(made);
        std::printf("postgres (durable): fsync=%s synchronous_commit=%s; floor: %zu statements a cycle, %lld trail rows\n",
                    Setting(made.location, "fsync").c_str(), Setting(made.location, "synchronous_commit").c_str(),
                    made.cycleStatements.begin()->second.size(), static_cast<long long>(made.trailRowsPerCycle));
        return made;
    }();
    return bench;
}

void BM_ListMethodPg(benchmark::State& state)
{
    EmbeddedServerConnection connection(TheBench().location, 1);
    const QString request = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
    const BusinessResult first = connection.Call(QStringLiteral("Quorvantelix_list"), request);
    const RecordSetLoadResult read = ReadRecordSetXml(std::string_view(first.data.constData(), first.data.size()));
    if (first.code != 0 || !read || read.recordset->RecordCount() != RecordCount) {
        state.SkipWithError("the list method did not answer every record");
        return;
    }
    for (auto _ : state) {
        BusinessResult result = connection.Call(QStringLiteral("Quorvantelix_list"), request);
        benchmark::DoNotOptimize(result.data.constData());
    }
}

struct PlainRow {
    int64_t id, accountSet;
    int32_t day, dayComplete, vouchersDone, switched, undone;
    std::string maker;
    double changedAt;
};

int64_t Int64At(const PGresult* result, int row, int column)
{
    uint64_t bits = 0;
    std::memcpy(&bits, PQgetvalue(result, row, column), 8);
    return static_cast<int64_t>(be64toh(bits));
}

int32_t Int32At(const PGresult* result, int row, int column)
{
    uint32_t bits = 0;
    std::memcpy(&bits, PQgetvalue(result, row, column), 4);
    return static_cast<int32_t>(ntohl(bits));
}

double DoubleAt(const PGresult* result, int row, int column)
{
    const uint64_t bits = static_cast<uint64_t>(Int64At(result, row, column));
    double value = 0;
    std::memcpy(&value, &bits, 8);
    return value;
}

void BM_BareSelectPg(benchmark::State& state)
{
    PGconn* connection = PQconnectdb(TheBench().location.target.toUtf8().constData());
    PQclear(PQprepare(connection, "list", ListSql, 1, nullptr));
    const std::string accountSet = std::to_string(ListedAccountSet);
    const char* values[] = {accountSet.c_str()};
    std::vector<PlainRow> rows;
    for (auto _ : state) {
        rows.clear();
        PGresult* result = PQexecPrepared(connection, "list", 1, values, nullptr, nullptr, 1);
        const int count = PQntuples(result);
        rows.reserve(count);
        for (int r = 0; r < count; ++r)
            rows.push_back({Int64At(result, r, 0), Int64At(result, r, 1), Int32At(result, r, 2), Int32At(result, r, 3),
                            Int32At(result, r, 4), Int32At(result, r, 5), Int32At(result, r, 6),
                            std::string(PQgetvalue(result, r, 7), PQgetlength(result, r, 7)),
                            PQgetisnull(result, r, 8) ? 0 : DoubleAt(result, r, 8)});
        PQclear(result);
        benchmark::DoNotOptimize(rows.data());
    }
    if (rows.size() != static_cast<size_t>(RecordCount) || rows.front().id != 700000 || rows.front().day != 20000)
        state.SkipWithError("the query did not answer every record");
    PQfinish(connection);
}

// New days for every run, so that each step creates a record (cold, as a user's day).
std::atomic<int> NextDay{50000};

// Day complete on STEPSPERWRITER new days of the account set, each step its own transaction.
int RunSteps(vqserver::BusinessServer& server, int accountSet, int firstDay)
{
    int done = 0;
    for (int i = 0; i < StepsPerWriter; ++i) {
        const QString request = QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSet).arg(firstDay + i);
        done += server.Call(QStringLiteral("LCCP_DRZWWC_ZX"), request, 1).code == 0 ? 1 : 0;
    }
    return done;
}

void BM_StepsSerialPg(benchmark::State& state)
{
    vqserver::BusinessServer server(vqserver::OpenStorage(TheBench().location));
    int done = 0;
    int asked = 0;
    for (auto _ : state) {
        const int day = NextDay.fetch_add(StepsPerWriter);
        for (const int set : StepAccountSets) {
            done += RunSteps(server, set, day);
            asked += StepsPerWriter;
        }
    }
    if (done != asked)
        state.SkipWithError("a step failed");
}

void BM_StepsParallelPg(benchmark::State& state)
{
    std::vector<std::unique_ptr<vqserver::BusinessServer>> servers;
    for (size_t i = 0; i < std::size(StepAccountSets); ++i)
        servers.push_back(std::make_unique<vqserver::BusinessServer>(vqserver::OpenStorage(TheBench().location)));
    std::atomic<int> done{0};
    int asked = 0;
    for (auto _ : state) {
        const int day = NextDay.fetch_add(StepsPerWriter);
        std::vector<std::thread> writers;
        for (size_t i = 0; i < servers.size(); ++i)
            writers.emplace_back([&, i] { done += RunSteps(*servers[i], StepAccountSets[i], day); });
        for (std::thread& writer : writers)
            writer.join();
        asked += static_cast<int>(servers.size()) * StepsPerWriter;
    }
    if (done != asked)
        state.SkipWithError("a step failed");
}

// SETS account sets side by side, CyclesPerRound cycles each: through the server in the
// process (a connection each) or the same statements bare.
template <class Side>
void StepCycles(benchmark::State& state, size_t sets)
{
    const Bench& bench = TheBench();
    std::vector<std::unique_ptr<Side>> sides;
    std::vector<int64_t> before;
    for (size_t i = 0; i < sets; ++i) {
        sides.push_back(std::make_unique<Side>(bench, StepAccountSets[i]));
        before.push_back(TrailRows(bench.location, StepAccountSets[i]));
    }
    std::atomic<bool> ok{true};
    for (auto _ : state) {
        std::vector<std::thread> writers;
        for (size_t i = 0; i < sets; ++i)
            writers.emplace_back([&, i] {
                for (int c = 0; c < CyclesPerRound; ++c)
                    if (!sides[i]->Cycle())
                        ok = false;
            });
        for (std::thread& writer : writers)
            writer.join();
    }
    if (!ok) {
        state.SkipWithError("a step failed");
        return;
    }
    for (size_t i = 0; i < sets; ++i)
        if (TrailRows(bench.location, StepAccountSets[i]) - before[i]
            != static_cast<int64_t>(state.iterations()) * CyclesPerRound * bench.trailRowsPerCycle) {
            state.SkipWithError("the steps did not write their trail rows");
            return;
        }
}

struct ServerSide {
    ServerSide(const Bench& bench, int set) : server(vqserver::OpenStorage(bench.location)), accountSet(set) {}
    bool Cycle() { return RunCycle(server, accountSet); }
    vqserver::BusinessServer server;
    int accountSet;
};

struct FloorSide {
    FloorSide(const Bench& bench, int set) : replay(bench.location.target.toStdString(), bench.cycleStatements.at(set)) {}
    bool Cycle()
    {
        try {
            replay.Run();
            return true;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return false;
        }
    }
    benchfloor::BareSqlReplay replay;
};

void BM_StepCyclesPg1(benchmark::State& state) { StepCycles<ServerSide>(state, 1); }
void BM_FloorStepCyclesPg1(benchmark::State& state) { StepCycles<FloorSide>(state, 1); }
void BM_StepCyclesPg8(benchmark::State& state) { StepCycles<ServerSide>(state, std::size(StepAccountSets)); }
void BM_FloorStepCyclesPg8(benchmark::State& state) { StepCycles<FloorSide>(state, std::size(StepAccountSets)); }

// Eight writers on four account sets; answers found / answered (1: nothing lost), 0 when an
// invariant or the replay fails.
double NothingLost()
{
    const StorageLocation& location = TheBench().location;
    constexpr int Writers = 8;
    constexpr int Loops = 15;
    std::atomic<int> dayCompletes{0};
    std::vector<std::thread> writers;
    const int firstDay = NextDay.fetch_add(Writers * Loops);
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            vqserver::BusinessServer server(vqserver::OpenStorage(location));
            const int set = StepAccountSets[w % 4];
            const QString switchDay = QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(set).arg(SwitchDay);
            for (int i = 0; i < Loops; ++i) {
                const QString newDay =
                    QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(set).arg(firstDay + w * Loops + i);
                if (server.Call(QStringLiteral("LCCP_DRZWWC_ZX"), newDay, 1).code == 0)
                    ++dayCompletes;
                server.Call(QStringLiteral("LCCP_QRQH_ZX"), switchDay, 1);
                server.Call(QStringLiteral("LCCP_CXQH_ZX"), switchDay, 1);
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    vqserver::BusinessServer checker(vqserver::OpenStorage(location));
    std::string broken;
    int64_t found = 0;
    checker.InReadTransaction([&] {
        broken = servertest::BrokenSwitchInvariant(checker.Database());
        const QStringList mismatches = vqserver::AuditTrail(checker.Database()).ReplayMismatches();
        if (broken.empty() && !mismatches.isEmpty())
            broken = mismatches.front().toStdString();
        found = checker.Database()
                    .Prepare("SELECT COUNT(*) FROM switch_records WHERE l_ztbh IN (?3, ?4, ?5, ?6) "
                             "AND d_qhrq >= ?1 AND d_qhrq < ?2")
                    .Bind(1, firstDay)
                    .Bind(2, firstDay + Writers * Loops)
                    .Bind(3, StepAccountSets[0])
                    .Bind(4, StepAccountSets[1])
                    .Bind(5, StepAccountSets[2])
                    .Bind(6, StepAccountSets[3])
                    .ScalarInt64()
                    .value_or(-1);
    });
    std::printf("nothing lost: %d day-complete steps answered done, %lld records found%s%s\n", dayCompletes.load(),
                static_cast<long long>(found), broken.empty() ? "" : "; broken: ", broken.c_str());
    if (!broken.empty() || dayCompletes == 0)
        return 0;
    return static_cast<double>(found) / dayCompletes;
}

constexpr int Rounds = 3;

} // namespace

int main(int argc, char** argv)
{
    double nothingLost = 0;
    // The server in this process and PostgreSQL's back ends work in turn on each step, so
    // they share the cores rather than each being held to a part of them.
    std::printf("cores: %u found, shared by PostgreSQL and this process (not pinned)\n",
                std::thread::hardware_concurrency());
    const int status = RunBenchmarksWithRatios(
        argc, argv,
        {{"list_method_pg_100k_vs_bare_select", "BM_ListMethodPg", "BM_BareSelectPg"},
         {"switch_steps_8_account_sets_parallel_vs_serial_pg", "BM_StepsSerialPg", "BM_StepsParallelPg"},
         {"switch_steps_pg_vs_bare_sql_floor_1_account_set", "BM_StepCyclesPg1", "BM_FloorStepCyclesPg1"},
         {"switch_steps_pg_vs_bare_sql_floor_8_account_sets", "BM_StepCyclesPg8", "BM_FloorStepCyclesPg8"}},
        [&] {
            TheBench();   // the cluster and the data before anything is measured
            // Before the floor's cycles: those write the trail rows they were captured with,
            // whose texts no longer follow the records, and the race's check replays the trail.
            nothingLost = NothingLost();
            RegisterRounds(Rounds,
                           {{"BM_ListMethodPg", BM_ListMethodPg},
                            {"BM_BareSelectPg", BM_BareSelectPg},
                            {"BM_StepsSerialPg", BM_StepsSerialPg},
                            {"BM_StepsParallelPg", BM_StepsParallelPg},
                            {"BM_StepCyclesPg1", BM_StepCyclesPg1},
                            {"BM_FloorStepCyclesPg1", BM_FloorStepCyclesPg1},
                            {"BM_StepCyclesPg8", BM_StepCyclesPg8},
                            {"BM_FloorStepCyclesPg8", BM_FloorStepCyclesPg8}},
                           [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); });
        });
    std::printf("ratio nothing_lost_8_writers_4_account_sets_pg %.3f\n", nothingLost);
    return status != 0 || nothingLost != 1.0 ? 1 : 0;
}
