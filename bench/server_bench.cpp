// The switch-record list of the reference server against the bare query it runs: for an
// account set with 100,000 switch records, "Quorvantelix_list" (request parsing, query,
// record set, XML text) beside the same prepared SELECT stepped into plain rows, in alternating
// rounds. Prints "ratio list_method_vs_select VALUE" after the run.
#include "BenchRatios.h"
#include "OpenStorage.h"
#include "BusinessServer.h"
#include "EmbeddedServerConnection.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Rows stored for the measured account set, and the exact row count BM_BareSelect must read back
// to pass.
constexpr int RecordCount = 100000;
// The same number stands as a literal in the setup INSERTs and in the FundID of BM_ListMethod's
// request; change them together, or the two benchmarks read different account sets.
constexpr int AccountSet = 12;
// Gets a tenth of the rows (10,000), so the table holds 110,000 and the WHERE clause has something
// to leave out.
constexpr int OtherAccountSet = 13;
// BM_BareSelect reads these columns by position, 0 to 8, so a change of order here must be made
// there and in PlainRow too.
constexpr const char* ListSql =
    "SELECT l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc "
    "FROM switch_records WHERE l_ztbh = ?1 ORDER BY d_qhrq";

// One database file for the whole run: one user, two account sets, the switch records.
class BenchDatabase {
public:
    BenchDatabase()
    {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        // Local to the constructor: this server is gone before a benchmark opens the file through
        // a connection of its own.
        vqserver::BusinessServer server(vqserver::OpenStorage(Path(), vqserver::SqliteOpen::CreateIfMissing));
        // One transaction around all 110,000 inserts; SQLite would otherwise commit each of them
        // separately.
        server.InWriteTransaction([&] {
            vqserver::Storage& db = server.Database();
            db.Exec("INSERT INTO users VALUES (1, '系统管理员'); INSERT INTO users VALUES (3, '李复核');"
                    "INSERT INTO account_sets VALUES (12, '稳健增利一号基金', 1);"
                    "INSERT INTO account_sets VALUES (13, '成长精选二号基金', 1);"
                    "INSERT INTO grants VALUES (1, 12, 7); INSERT INTO grants VALUES (1, 13, 7)");
            Insert(db, AccountSet, RecordCount);
            Insert(db, OtherAccountSet, RecordCount / 10);
        });
    }
    QString Path() const { return FDir.filePath(QStringLiteral("bench.db")); }

private:
    // Row values follow from i alone, so every run measures the same data. For i = 15 the day is
    // 16, the three varying flags are all 1, the maker is "1" (15 % 4 is 3) and d_sjc is 17.5 +
    // 15/86400. Days rise without repeats within an account set, so ORDER BY d_qhrq meets no ties.
    static void Insert(vqserver::Storage& db, int accountSet, int count)
    {
        for (int i = 0; i < count; ++i)
            db.Prepare("INSERT INTO switch_records(l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, "
                       "d_sjc) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                .Bind(1, accountSet)
                .Bind(2, 1 + i)
                .Bind(3, 1)
                .Bind(4, i % 2)
                .Bind(5, i % 3 == 0 ? 1 : 0)
                .Bind(6, i % 5 == 0 ? 1 : 0)
                .Bind(7, i % 4 == 0 ? QStringLiteral("3") : QStringLiteral("1"))
                .Bind(8, 2.5 + i + (i % 86400) / 86400.0)
                .Run();
    }

    // Owns the folder and removes it with the database when the static object in Database() is
    // destroyed at exit.
    QTemporaryDir FDir;
};

BenchDatabase& Database()
{
    static BenchDatabase database;
    return database;
}

void BM_ListMethod(benchmark::State& state)
{
    EmbeddedServerConnection connection(Database().Path(), 1);
    const QString request = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
    // An untimed call first: it shows a refused request before the loop starts, and its answer
    // supplies the size reported below.
    const BusinessResult first = connection.Call(QStringLiteral("Quorvantelix_list"), request);
    if (first.code != 0) {
        state.SkipWithError(first.message.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        BusinessResult result = connection.Call(QStringLiteral("Quorvantelix_list"), request);
        benchmark::DoNotOptimize(result.data.constData());
    }
    state.counters["xml_bytes"] = static_cast<double>(first.data.size());
}

// A switch record as plain memory.
struct PlainRow {
    // Filled by position from the columns of ListSql, so the member order must match the SELECT.
    sqlite3_int64 id, accountSet, day;
    int dayComplete, vouchersDone, switched, undone;
    // A copy of its own, because SQLite's text pointer is valid only until the next step.
    std::string maker;
    double changedAt;
};

void BM_BareSelect(benchmark::State& state)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a wrong path fails instead of yielding a new empty database.
    sqlite3_open_v2(QFile::encodeName(Database().Path()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* query = nullptr;
    // Prepared once outside the loop, so the timing covers binding, stepping and copying but not
    // parsing the SQL.
    sqlite3_prepare_v2(db, ListSql, -1, &query, nullptr);
    std::vector<PlainRow> rows;
    for (auto _ : state) {
        // Keeps the capacity, so only the first pass pays for growing the vector.
        rows.clear();
        // Must come before the bind: SQLite refuses to bind to a statement that has been stepped
        // and not reset.
        sqlite3_reset(query);
        sqlite3_bind_int(query, 1, AccountSet);
        while (sqlite3_step(query) == SQLITE_ROW) {
            rows.push_back({sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1),
                            sqlite3_column_int64(query, 2), sqlite3_column_int(query, 3),
                            sqlite3_column_int(query, 4), sqlite3_column_int(query, 5),
                            sqlite3_column_int(query, 6),
                            std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 7)),
                                        static_cast<size_t>(sqlite3_column_bytes(query, 7))),
                            sqlite3_column_double(query, 8)});
        }
        benchmark::DoNotOptimize(rows.data());
    }
    // Looks at the last pass only; a failed open or prepare also ends up here, as an empty result.
    if (rows.size() != static_cast<size_t>(RecordCount))
        state.SkipWithError("the query did not answer every record");
    // Statement before connection: sqlite3_close refuses to close while a statement is still open.
    sqlite3_finalize(query);
    sqlite3_close(db);
}

constexpr int Rounds = 3;

} // namespace

int main(int argc, char** argv)
{
    // The two benchmark names must match those registered below, since the ratio is looked up by
    // them.
    return RunBenchmarksWithRatios(argc, argv, {{"list_method_vs_select", "BM_ListMethod", "BM_BareSelect"}}, [] {
        Database();   // build the data before anything is measured
        RegisterRounds(Rounds, {{"BM_ListMethod", BM_ListMethod}, {"BM_BareSelect", BM_BareSelect}},
                       [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });
    });
}
