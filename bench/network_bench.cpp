// The business server over the network against the same server in the process and against
// the bare SQL it sends, on the switch record's shape (nine fields, two dates, Chinese names,
// ids that are not 1..N):
// - network_list_100k_vs_embedded, network_list_10k_vs_embedded: "Quorvantelix_list" of an
//   account set with 100,000 (10,000) switch records through vqserverd over TLS on the
//   loopback address, against the same method of an embedded connection to the same SQLite
//   file; both answers are checked to be the same bytes.
// - network_list_100k_in_pieces_vs_embedded, network_list_10k_in_pieces_vs_embedded: the same
//   lists as the workspace reads them, their data handed to a sink piece by piece
//   (CallWithDataSink) on both sides; the sink gathers the bytes, which are checked the same.
// - network_step_vs_bare_sql_floor_1_client, _8_clients: switch steps (check and execution of
//   day complete, confirm and undo, over and over) of one client (eight clients on eight
//   account sets) through one instance on a durable PostgreSQL database, against the same
//   statements the server sent for those steps, read from the database's statement log and
//   sent again bare with libpq (one connection a client, each statement prepared once); both
//   sides must leave the same number of trail rows.
// - network_step_vs_bare_sql_floor_8_clients_fsync_off: the same on a database that does not
//   flush its commits, so that the service's own cost is not hidden behind the disk's.
// - network_steps_16_clients_vs_1_client (fsync off, as first measured) and
//   network_steps_16_clients_vs_1_client_durable: the throughput of 16 clients on 16 account
//   sets through two instances against one client doing the same steps; the p99 latency of
//   one step call under the 16 clients is printed beside each.
// - unknown_vs_known_login_failure_time: refused logins of a name that does not exist against
//   those of a real name.
// The database server, the instances and the clients each run on cores of their own (printed).
// Each round opens its connections anew (cold sessions and caches); ours and the peer alternate.
#include "BenchRatios.h"
#include "BareSqlFloor.h"
#include "BenchDaemon.h"
#include "CorePlan.h"

#include "BusinessServer.h"
#include "ChannelSettings.h"
#include "DemoDatabase.h"
#include "EmbeddedServerConnection.h"
#include "LoginStore.h"
#include "NetworkServerConnection.h"
#include "PgTestCluster.h"
#include "Statement.h"
#include "Storage.h"
#include "OpenStorage.h"
#include "StorageLocation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

using vqserver::StorageLocation;

constexpr int RecordCount = 100000;
constexpr int ListAccountSet = 15;
constexpr int SmallRecordCount = 10000;
constexpr int SmallListAccountSet = 16;
constexpr int StepClients = 16;
constexpr int FirstStepAccountSet = 301;
constexpr int CyclesPerClient = 4;   // each: six calls (check and execution of three steps)
constexpr int FloorClients = 8;
constexpr int FloorCycles = 8;      // a floor client's cycles in one iteration
constexpr int64_t StepUser = 1;     // the bench's login

// The cores of the database server, the instances and the clients.
enum CoreGroup : size_t { PostgresCores, ServiceCores, ClientCores };
const benchcores::CorePlan& Cores()
{
    static const benchcores::CorePlan plan({0.45, 0.35, 0.2});
    return plan;
}
const QString Login = QStringLiteral("bench");
const QByteArray Password = QByteArrayLiteral("bench password 1");

void GiveLogin(const StorageLocation& location)
{
    vqserver::BusinessServer server(vqserver::OpenStorage(location));
    vqserver::LoginStore(server).SetPassword(Login, Password, vqserver::PasswordHash::Interactive(), StepUser);
}

// vqserverd as a child process on a free loopback port, on the service's cores.
std::unique_ptr<BenchDaemon> StartDaemon(const QStringList& database, const QString& tls, const QStringList& extra = {})
{
    return std::make_unique<BenchDaemon>(QStringLiteral(VQSERVERD_PATH), database, tls,
                                         QStringList{QStringLiteral("--workers"), QStringLiteral("16")} + extra, [] {
                                             const cpu_set_t& cores = Cores().Group(ServiceCores);
                                             sched_setaffinity(0, sizeof cores, &cores);
                                         });
}

// An empty string from LogIn means success; anything else is the reason and becomes an exception.
// The benchmarks call this ahead of their timed loops, so the handshake and the password check are
// not in the figures.
std::unique_ptr<NetworkServerConnection> LogIn(const QString& tls, const QStringList& targets)
{
    ChannelSettings settings;
    settings.targets = targets;
    settings.caFile = tls + QStringLiteral("/ca.pem");
    settings.callDeadlineMs = 120000;
    auto connection = std::make_unique<NetworkServerConnection>(settings);
    const QString error = connection->LogIn(Login, Password);
    if (!error.isEmpty())
        throw std::runtime_error("login failed: " + error.toStdString());
    return connection;
}

// The list: one SQLite file with 100,000 switch records of account set 15, one instance.
struct ListSetUp {
    QTemporaryDir dir;
    QString tls = MakeBenchTls(dir);
    QString path = dir.filePath(QStringLiteral("list.sqlite"));
    std::unique_ptr<BenchDaemon> daemon;

    ListSetUp()
    {
        vqserver::Demo::CreateDemoDatabase(path);
        vqserver::BusinessServer server(vqserver::OpenStorage(path));
        server.InWriteTransaction([&] {
            vqserver::Storage& db = server.Database();
            db.Exec("INSERT INTO account_sets VALUES (15, '长期稳健十五号集合资产管理计划', 1);"
                    "INSERT INTO grants VALUES (1, 15, 7)");
            db.Exec("INSERT INTO account_sets VALUES (16, '稳健十六号集合资产管理计划', 1);"
                    "INSERT INTO grants VALUES (1, 16, 7)");
            for (int i = 0; i < RecordCount + SmallRecordCount; ++i)
                db.Prepare("INSERT INTO switch_records(l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, "
                           "vc_maker, d_sjc) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
                    .Bind(1, int64_t(1000003) + int64_t(i) * 7919)
                    .Bind(2, i < RecordCount ? ListAccountSet : SmallListAccountSet)
                    .Bind(3, 30000 + i)
                    .Bind(4, 1)
                    .Bind(5, i % 2)
                    .Bind(6, 0)
                    .Bind(7, i % 5 == 0 ? 1 : 0)
                    .Bind(8, i % 3 == 0 ? QStringLiteral("李复核") : QStringLiteral("系统管理员"))
                    .Bind(9, 30000.375 + i + (i % 86400) / 86400.0)
                    .Run();
        });
        GiveLogin(StorageLocation::SqliteFile(path));
        daemon = StartDaemon(QStringList{QStringLiteral("--database"), path}, tls);
    }
};

// Built on the first call and shared from then on. The registration step in main makes that first
// call, so the cost of the inserts stays outside the timings.
ListSetUp& List()
{
    static ListSetUp setUp;
    return setUp;
}

// Both sides of one list must answer the same bytes: the first answer of either is kept.
struct ListAnswer {
    QString request;
    std::mutex mutex;
    QByteArray expected;
};
ListAnswer LargeList{QStringLiteral("<Params FundID=\"15\" Verify=\"0\"/>"), {}, {}};
ListAnswer SmallList{QStringLiteral("<Params FundID=\"16\" Verify=\"0\"/>"), {}, {}};

// Gathers the pieces of a list's data into the whole text, for the check of the answer.
class GatheringSink final : public IAnswerDataSink {
public:
    explicit GatheringSink(QByteArray& data) : FData(data) {}
    void Expect(size_t, size_t bytes) override { FData.reserve(static_cast<qsizetype>(bytes)); }
    bool Take(std::string_view piece) override
    {
        FData.append(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    }
    bool End() override { return true; }

private:
    QByteArray& FData;
};

// The list through `connection`: whole (Call), or in pieces into a sink (CallWithDataSink).
template <class Connection>
BusinessResult CallList(Connection& connection, const QString& request, bool inPieces)
{
    const QString method = QStringLiteral("Quorvantelix_list");
    if (!inPieces)
        return connection.Call(method, request);
    QByteArray gathered;
    GatheringSink sink(gathered);
    BusinessResult result = connection.CallWithDataSink(method, request, sink);
    if (result.data.isEmpty())
        result.data = std::move(gathered);
    return result;
}

template <class Connection>
void RunList(benchmark::State& state, Connection& connection, ListAnswer& answer, bool inPieces)
{
    std::mutex& mutex = answer.mutex;
    QByteArray& expected = answer.expected;
    for (auto _ : state) {
        BusinessResult result = CallList(connection, answer.request, inPieces);
        if (result.code != 0) {
            state.SkipWithError(result.message.toStdString().c_str());
            return;
        }
        state.PauseTiming();
        {
            std::lock_guard lock(mutex);
            if (expected.isEmpty())
                expected = result.data;
            if (result.data != expected) {
                state.SkipWithError("the network and the embedded answers differ");
                return;
            }
        }
        state.ResumeTiming();
    }
    state.counters["xml_bytes"] = static_cast<double>(expected.size());
}

void NetworkList(benchmark::State& state, ListAnswer& answer, bool inPieces = false)
{
    const auto connection = LogIn(List().tls, {List().daemon->Target()});
    RunList(state, *connection, answer, inPieces);
}

void EmbeddedList(benchmark::State& state, ListAnswer& answer, bool inPieces = false)
{
    EmbeddedServerConnection connection(List().path, 1);
    RunList(state, connection, answer, inPieces);
}

void BM_NetworkList(benchmark::State& state) { NetworkList(state, LargeList); }
void BM_EmbeddedList(benchmark::State& state) { EmbeddedList(state, LargeList); }
void BM_NetworkList10k(benchmark::State& state) { NetworkList(state, SmallList); }
void BM_EmbeddedList10k(benchmark::State& state) { EmbeddedList(state, SmallList); }
void BM_NetworkListInPieces(benchmark::State& state) { NetworkList(state, LargeList, true); }
void BM_EmbeddedListInPieces(benchmark::State& state) { EmbeddedList(state, LargeList, true); }
void BM_NetworkList10kInPieces(benchmark::State& state) { NetworkList(state, SmallList, true); }
void BM_EmbeddedList10kInPieces(benchmark::State& state) { EmbeddedList(state, SmallList, true); }

// The order is part of the test: each step relies on the state the one before it left, and the
// last pair undoes the switch for the next cycle.
const char* const StepMethods[] = {"LCCP_DRZWWC_JY", "LCCP_DRZWWC_ZX", "LCCP_QRQH_JY",
                                   "LCCP_QRQH_ZX",   "LCCP_CXQH_JY",   "LCCP_CXQH_ZX"};

QString StepRequest(int accountSet)
{
    return QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"43800\"/>").arg(accountSet);
}

// The first row of a query's answer as text, by libpq on CONNECTIONSTRING.
std::string QueryText(const QString& connectionString, const std::string& sql)
{
    PGconn* connection = PQconnectdb(connectionString.toUtf8().constData());
    PGresult* result = PQexec(connection, sql.c_str());
    const std::string text = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
    const std::string error = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (text.empty())
        throw std::runtime_error("query failed: " + sql + ": " + error);
    return text;
}

// The steps: a PostgreSQL database of a throwaway cluster, 16 copies of the demo's switch
// account set, two instances; on the durable one, the statements one cycle of steps sends for
// each account set, captured before the instances start.
struct StepsSetUp {
    QTemporaryDir dir;
    QString tls = MakeBenchTls(dir);
    std::unique_ptr<pgtest::PgTestCluster> cluster;
    StorageLocation location;
    std::unique_ptr<BenchDaemon> first;
    std::unique_ptr<BenchDaemon> second;
    std::vector<double> latenciesMs;   // of the 16-client runs
    std::mutex mutex;
    std::map<int, std::vector<benchfloor::LoggedStatement>> cycleStatements;   // by account set
    int64_t trailRowsPerCycle = 0;

    explicit StepsSetUp(bool durable)
        : cluster(pgtest::PgTestCluster::Start({.fsync = durable})),
          location(StorageLocation::Postgres(cluster->ConnectionString(cluster->CreateDatabase())))
    {
        Cores().PinProcessTree(static_cast<pid_t>(cluster->ServerPid()), PostgresCores);
        vqserver::Demo::CreateDemoDatabase(location);
        {
            vqserver::BusinessServer server(vqserver::OpenStorage(location));
            for (int i = 0; i < StepClients; ++i)
                Clone(server, FirstStepAccountSet + i);
        }
        GiveLogin(location);
        CaptureCycles();
        const QStringList database{QStringLiteral("--pg"), location.target};
        first = StartDaemon(database, tls);
        second = StartDaemon(database, tls);
        std::printf("postgres (%s): fsync=%s synchronous_commit=%s\n", durable ? "durable" : "fsync off",
                    QueryText(location.target, "SHOW fsync").c_str(),
                    QueryText(location.target, "SHOW synchronous_commit").c_str());
    }

    int64_t TrailRows(int accountSet) const
    {
        return std::stoll(QueryText(location.target,
                                    "SELECT COUNT(*) FROM audit_trail WHERE l_ztbh = " + std::to_string(accountSet)));
    }

    // One cycle of steps on each account set through a server in this process, its
    // statements read from the server's log.
    void CaptureCycles()
    {
        vqserver::BusinessServer server(vqserver::OpenStorage(location));
        const int64_t pid = server.Database().Prepare("SELECT pg_backend_pid()").ScalarInt64().value_or(0);
        const std::string log = QDir(cluster->DataDir()).filePath(QStringLiteral("../server.log")).toStdString();
        for (int i = 0; i < StepClients; ++i) {
            const int set = FirstStepAccountSet + i;
            const int64_t before = TrailRows(set);
            cycleStatements[set] = benchfloor::CaptureStatements(
                log, pid, [&](const char* sql) { server.Database().Exec(sql); },
                [&] {
                    for (const char* method : StepMethods)
                        if (server.Call(QString::fromLatin1(method), StepRequest(set), StepUser).code < 0)
                            throw std::runtime_error(std::string("a captured step failed: ") + method);
                });
            trailRowsPerCycle = TrailRows(set) - before;
        }
        std::printf("floor: %zu statements a cycle of %zu step calls, %lld trail rows\n",
                    cycleStatements.begin()->second.size(), std::size(StepMethods),
                    static_cast<long long>(trailRowsPerCycle));
    }

    // Account set 12 of the demo again as `to`: what its switch steps need.
    static void Clone(vqserver::BusinessServer& server, int to)
    {
        // All ten statements take the same three parameters: the new account set, the source set
        // and an id offset. Tables without an l_id column use the offset only in "?3 > 0", which
        // holds for every positive account set and lets one chain of binds serve them all.
        static const char* const copies[] = {
            "INSERT INTO account_sets(l_ztbh, vc_name, l_kind) SELECT ?1, vc_name || ' 副本', l_kind FROM account_sets WHERE l_ztbh = ?2 AND ?3 > 0",
            "INSERT INTO grants(l_user, l_ztbh, l_bits) SELECT l_user, ?1, l_bits FROM grants WHERE l_ztbh = ?2 AND ?3 > 0",
            "INSERT INTO account_params(l_ztbh, vc_csdm, vc_csz, l_keyuser) SELECT ?1, vc_csdm, vc_csz, l_keyuser FROM account_params WHERE l_ztbh = ?2 AND ?3 > 0",
            "INSERT INTO switch_records(l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc) SELECT l_id + ?3, ?1, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records WHERE l_ztbh = ?2",
            "INSERT INTO holdings(l_ztbh, d_rq, l_zqid, n_sl) SELECT ?1, d_rq, l_zqid, n_sl FROM holdings WHERE l_ztbh = ?2 AND ?3 > 0",
            "INSERT INTO vouchers(l_id, l_ztbh, d_rq, vc_pzh, l_sh) SELECT l_id + ?3, ?1, d_rq, vc_pzh, l_sh FROM vouchers WHERE l_ztbh = ?2",
            "INSERT INTO valuation_tables(l_ztbh, d_rq, l_qr) SELECT ?1, d_rq, l_qr FROM valuation_tables WHERE l_ztbh = ?2 AND ?3 > 0",
            "INSERT INTO vat_ledger(l_id, l_ztbh, d_rq, l_zqid, n_je, l_xfl) SELECT l_id + ?3, ?1, d_rq, l_zqid, n_je, l_xfl FROM vat_ledger WHERE l_ztbh = ?2",
            "INSERT INTO subject_balances(l_ztbh, d_rq, vc_kmdm, vc_kmmc, l_xfl, l_kmlb, l_lccp, n_ye) SELECT ?1, d_rq, vc_kmdm, vc_kmmc, l_xfl, l_kmlb, l_lccp, n_ye FROM subject_balances WHERE l_ztbh = ?2 AND ?3 > 0",
            "INSERT INTO spv_income_subjects(l_ztbh, l_zqid, vc_kmdm, vc_kmmc) SELECT ?1, l_zqid, vc_kmdm, vc_kmmc FROM spv_income_subjects WHERE l_ztbh = ?2 AND ?3 > 0",
        };
        server.InWriteTransaction([&] {
            // The offset keeps copied ids apart: for set 301 it is 30100000, so a record 5 becomes
            // 30100005, and for set 302 it becomes 30200005. This works as long as the source ids
            // span less than 100000.
            for (const char* copy : copies)
                server.Database().Prepare(copy).Bind(1, to).Bind(2, 12).Bind(3, int64_t(to) * 100000).Run();
        });
    }
};

StepsSetUp& VolatileSteps()
{
    static StepsSetUp setUp(false);
    return setUp;
}

StepsSetUp& DurableSteps()
{
    static StepsSetUp setUp(true);
    return setUp;
}

// One client's cycles on one account set; false when a step did not succeed. Each cycle ends
// where it began (the switch undone), so cycles repeat.
bool RunCycles(NetworkServerConnection& connection, int accountSet, int cycles, std::vector<double>* latencies)
{
    const QString request = StepRequest(accountSet);
    for (int cycle = 0; cycle < cycles; ++cycle)
        for (const char* method : StepMethods) {
            const auto start = std::chrono::steady_clock::now();
            const BusinessResult result = connection.Call(QString::fromLatin1(method), request);
            if (latencies)
                latencies->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (result.code < 0) {
                std::fprintf(stderr, "%s on %d: %d %s\n", method, accountSet, result.code, result.message.toUtf8().constData());
                return false;
            }
        }
    return true;
}

// Runs CLIENT(i) on CLIENTS threads at once; false when one failed.
template <class Client>
bool RunClients(int clients, Client&& client)
{
    std::atomic<bool> ok{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            if (!client(i))
                ok = false;
        });
    for (std::thread& thread : threads)
        thread.join();
    return ok;
}

void SixteenClients(benchmark::State& state, StepsSetUp& setUp)
{
    std::vector<std::unique_ptr<NetworkServerConnection>> connections;
    for (int i = 0; i < StepClients; ++i)
        connections.push_back(LogIn(setUp.tls, i % 2 ? QStringList{setUp.second->Target(), setUp.first->Target()}
                                                      : QStringList{setUp.first->Target(), setUp.second->Target()}));
    std::vector<double> all;
    for (auto _ : state) {
        std::vector<std::vector<double>> latencies(StepClients);
        if (!RunClients(StepClients, [&](int i) {
                return RunCycles(*connections[i], FirstStepAccountSet + i, CyclesPerClient, &latencies[i]);
            })) {
            state.SkipWithError("a switch step failed");
            return;
        }
        for (const auto& each : latencies)
            all.insert(all.end(), each.begin(), each.end());
    }
    state.SetItemsProcessed(state.iterations() * StepClients * CyclesPerClient * 6);
    std::lock_guard lock(setUp.mutex);
    setUp.latenciesMs.insert(setUp.latenciesMs.end(), all.begin(), all.end());
}

void OneClient(benchmark::State& state, StepsSetUp& setUp)
{
    const auto connection = LogIn(setUp.tls, {setUp.first->Target(), setUp.second->Target()});
    for (auto _ : state) {
        for (int i = 0; i < StepClients; ++i)
            if (!RunCycles(*connection, FirstStepAccountSet + i, CyclesPerClient, nullptr)) {
                state.SkipWithError("a switch step failed");
                return;
            }
    }
    state.SetItemsProcessed(state.iterations() * StepClients * CyclesPerClient * 6);
}

void BM_SixteenClients(benchmark::State& state) { SixteenClients(state, VolatileSteps()); }
void BM_OneClient(benchmark::State& state) { OneClient(state, VolatileSteps()); }
void BM_SixteenClientsDurable(benchmark::State& state) { SixteenClients(state, DurableSteps()); }
void BM_OneClientDurable(benchmark::State& state) { OneClient(state, DurableSteps()); }

// Both sides of the floor comparison must leave the trail rows their cycles write.
bool TrailGrewBy(const StepsSetUp& setUp, const std::vector<int64_t>& before, int64_t cycles)
{
    for (size_t i = 0; i < before.size(); ++i)
        if (setUp.TrailRows(FirstStepAccountSet + static_cast<int>(i)) - before[i] != cycles * setUp.trailRowsPerCycle)
            return false;
    return true;
}

std::vector<int64_t> TrailRowsOf(const StepsSetUp& setUp, int clients)
{
    std::vector<int64_t> rows;
    for (int i = 0; i < clients; ++i)
        rows.push_back(setUp.TrailRows(FirstStepAccountSet + i));
    return rows;
}

// CLIENTS clients through one instance, each on its own account set, FloorCycles cycles each.
void NetworkSteps(benchmark::State& state, StepsSetUp& setUp, int clients)
{
    std::vector<std::unique_ptr<NetworkServerConnection>> connections;
    for (int i = 0; i < clients; ++i)
        connections.push_back(LogIn(setUp.tls, {setUp.first->Target()}));
    const std::vector<int64_t> before = TrailRowsOf(setUp, clients);
    for (auto _ : state)
        if (!RunClients(clients, [&](int i) { return RunCycles(*connections[i], FirstStepAccountSet + i, FloorCycles, nullptr); })) {
            state.SkipWithError("a switch step failed");
            return;
        }
    if (!TrailGrewBy(setUp, before, state.iterations() * FloorCycles))
        state.SkipWithError("the steps did not write their trail rows");
    state.SetItemsProcessed(state.iterations() * clients * FloorCycles * 6);
}

// The same statements sent bare: one libpq connection a client. The floor's clients do the
// libpq work that the instances do for ours, so they have the instances' cores as well as the
// clients'.
void FloorSteps(benchmark::State& state, StepsSetUp& setUp, int clients)
{
    std::vector<std::unique_ptr<benchfloor::BareSqlReplay>> replays;
    for (int i = 0; i < clients; ++i)
        replays.push_back(std::make_unique<benchfloor::BareSqlReplay>(setUp.location.target.toStdString(),
                                                                      setUp.cycleStatements.at(FirstStepAccountSet + i)));
    const std::vector<int64_t> before = TrailRowsOf(setUp, clients);
    for (auto _ : state)
        if (!RunClients(clients, [&](int i) {
                Cores().PinCallingThread({ServiceCores, ClientCores});
                try {
                    for (int cycle = 0; cycle < FloorCycles; ++cycle)
                        replays[i]->Run();
                    return true;
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%s\n", error.what());
                    return false;
                }
            })) {
            state.SkipWithError("a floor statement failed");
            return;
        }
    if (!TrailGrewBy(setUp, before, state.iterations() * FloorCycles))
        state.SkipWithError("the floor did not write the steps' trail rows");
    state.SetItemsProcessed(state.iterations() * clients * FloorCycles * 6);
}

void BM_NetworkStepsOneClient(benchmark::State& state) { NetworkSteps(state, DurableSteps(), 1); }
void BM_FloorStepsOneClient(benchmark::State& state) { FloorSteps(state, DurableSteps(), 1); }
void BM_NetworkStepsEightClients(benchmark::State& state) { NetworkSteps(state, DurableSteps(), FloorClients); }
void BM_FloorStepsEightClients(benchmark::State& state) { FloorSteps(state, DurableSteps(), FloorClients); }
// The same without the disk's flush (fsync off): what the service's own work costs.
void BM_NetworkStepsEightClientsNoFsync(benchmark::State& state) { NetworkSteps(state, VolatileSteps(), FloorClients); }
void BM_FloorStepsEightClientsNoFsync(benchmark::State& state) { FloorSteps(state, VolatileSteps(), FloorClients); }

// Refused logins on a durable PostgreSQL database (fsync on): a name that exists with a wrong
// password against a name that does not. The known name's password is hashed at the cost
// vqserver gives it; the failures go on in a row, so the delay has grown to its most for both.
const QString UnknownName = QStringLiteral("nobody-at-all");

struct LoginFailureSetUp {
    QTemporaryDir dir;
    QString tls = MakeBenchTls(dir);
    std::unique_ptr<pgtest::PgTestCluster> cluster = pgtest::PgTestCluster::Start({.fsync = true});
    StorageLocation location = StorageLocation::Postgres(cluster->ConnectionString(cluster->CreateDatabase()));
    std::unique_ptr<BenchDaemon> daemon;

    LoginFailureSetUp()
    {
        Cores().PinProcessTree(static_cast<pid_t>(cluster->ServerPid()), PostgresCores);
        vqserver::Demo::CreateDemoDatabase(location);
        vqserver::BusinessServer server(vqserver::OpenStorage(location));
        vqserver::LoginStore(server).SetPassword(Login, Password, vqserver::PasswordHash::Interactive(), 1);
        daemon = StartDaemon(QStringList{QStringLiteral("--pg"), location.target}, tls,
                                          QStringList{QStringLiteral("--login-failure-delay-ms"), QStringLiteral("25")});
        // The delay grows with the failures in a row up to the eighth: both names start there,
        // so that no round of either side is measured while its delay still grows.
        NetworkServerConnection connection(Settings());
        for (const QString& name : {UnknownName, Login})
            for (int i = 0; i < 8; ++i)
                if (connection.LogIn(name, QByteArrayLiteral("not the password")).isEmpty())
                    throw std::runtime_error("a wrong password was taken");
    }

    ChannelSettings Settings() const
    {
        ChannelSettings settings;
        settings.targets = {daemon->Target()};
        settings.caFile = tls + QStringLiteral("/ca.pem");
        return settings;
    }
};

LoginFailureSetUp& LoginFailures()
{
    static LoginFailureSetUp setUp;
    return setUp;
}

void RunRefusedLogins(benchmark::State& state, const QString& name)
{
    NetworkServerConnection connection(LoginFailures().Settings());
    QString first;
    for (auto _ : state) {
        const QString error = connection.LogIn(name, QByteArrayLiteral("not the password"));
        if (error.isEmpty()) {
            state.SkipWithError("a wrong password was taken");
            return;
        }
        // Both names must be answered alike, word for word.
        if (first.isEmpty())
            first = error;
        else if (error != first) {
            state.SkipWithError("refusals differ");
            return;
        }
    }
}

void BM_UnknownLoginFailure(benchmark::State& state)
{
    RunRefusedLogins(state, UnknownName);
}

void BM_KnownLoginFailure(benchmark::State& state)
{
    RunRefusedLogins(state, Login);
}

constexpr int Rounds = 5;

void PrintP99(const char* name, std::vector<double>& latencies)
{
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    std::printf("p99_ms %s %.2f (of %zu calls)\n", name, p99, latencies.size());
}

} // namespace

int main(int argc, char** argv)
{
    // The clients (this process and what it starts) on their cores; the database server and
    // the instances are moved to theirs when they start.
    Cores().PinCallingThread({ClientCores});
    QCoreApplication app(argc, argv);
    std::printf("cores: %d found; postgres %s, vqserverd %s, clients %s\n", Cores().Cores(),
                Cores().Describe(PostgresCores).c_str(), Cores().Describe(ServiceCores).c_str(),
                Cores().Describe(ClientCores).c_str());
    const int status = RunBenchmarksWithRatios(
        argc, argv,
        {{"network_list_100k_vs_embedded", "BM_NetworkList", "BM_EmbeddedList"},
         // The small list as the workspace reads it (in pieces, on both sides); the same list by
         // a whole Call beside it.
         {"network_list_10k_vs_embedded", "BM_NetworkList10kInPieces", "BM_EmbeddedList10kInPieces"},
         {"network_list_10k_whole_call_vs_embedded", "BM_NetworkList10k", "BM_EmbeddedList10k"},
         {"network_list_100k_in_pieces_vs_embedded", "BM_NetworkListInPieces", "BM_EmbeddedListInPieces"},
         {"network_step_vs_bare_sql_floor_1_client", "BM_NetworkStepsOneClient", "BM_FloorStepsOneClient"},
         {"network_step_vs_bare_sql_floor_8_clients", "BM_NetworkStepsEightClients", "BM_FloorStepsEightClients"},
         {"network_step_vs_bare_sql_floor_8_clients_fsync_off", "BM_NetworkStepsEightClientsNoFsync",
          "BM_FloorStepsEightClientsNoFsync"},
         {"network_steps_16_clients_vs_1_client", "BM_OneClient", "BM_SixteenClients"},
         {"network_steps_16_clients_vs_1_client_durable", "BM_OneClientDurable", "BM_SixteenClientsDurable"},
         {"unknown_vs_known_login_failure_time", "BM_UnknownLoginFailure", "BM_KnownLoginFailure"}},
        [] {
            // build the data and start the instances before anything is measured
            List();
            VolatileSteps();
            DurableSteps();
            LoginFailures();
            RegisterRounds(Rounds,
                           {{"BM_NetworkList", BM_NetworkList}, {"BM_EmbeddedList", BM_EmbeddedList},
                            {"BM_NetworkList10k", BM_NetworkList10k}, {"BM_EmbeddedList10k", BM_EmbeddedList10k},
                            {"BM_NetworkListInPieces", BM_NetworkListInPieces},
                            {"BM_EmbeddedListInPieces", BM_EmbeddedListInPieces},
                            {"BM_NetworkList10kInPieces", BM_NetworkList10kInPieces},
                            {"BM_EmbeddedList10kInPieces", BM_EmbeddedList10kInPieces},
                            {"BM_NetworkStepsOneClient", BM_NetworkStepsOneClient},
                            {"BM_FloorStepsOneClient", BM_FloorStepsOneClient},
                            {"BM_NetworkStepsEightClients", BM_NetworkStepsEightClients},
                            {"BM_FloorStepsEightClients", BM_FloorStepsEightClients},
                            {"BM_NetworkStepsEightClientsNoFsync", BM_NetworkStepsEightClientsNoFsync},
                            {"BM_FloorStepsEightClientsNoFsync", BM_FloorStepsEightClientsNoFsync},
                            {"BM_OneClient", BM_OneClient}, {"BM_SixteenClients", BM_SixteenClients},
                            {"BM_OneClientDurable", BM_OneClientDurable},
                            {"BM_SixteenClientsDurable", BM_SixteenClientsDurable},
                            {"BM_UnknownLoginFailure", BM_UnknownLoginFailure},
                            {"BM_KnownLoginFailure", BM_KnownLoginFailure}},
                           [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); });
        });
    PrintP99("network_step_under_16_clients (fsync off)", VolatileSteps().latenciesMs);
    PrintP99("network_step_under_16_clients_durable", DurableSteps().latenciesMs);
    std::printf("goal network_steps_16_clients_vs_1_client_durable >= %.2f (min(6, 0.75 x %d cores))\n",
                std::min(6.0, 0.75 * Cores().Cores()), Cores().Cores());
    return status;
}
