// vqserver history on a trail of 1,000,000 rows against one of 100,000: its peak resident
// memory (the whole program, as the administrator runs it, its table written to /dev/null)
// should stay near flat as the trail grows. Both trails are real switch steps' rows: the
// demonstration's, then copies of its rows of account set 12, and the replay check runs over
// them. Each size is run in turn, three rounds, the smallest peak of each counting; the time of
// a run is measured alongside.
#include "BenchRatios.h"

#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "OpenStorage.h"
#include "Storage.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int Rounds = 3;

// A demo database whose trail has `rows` rows in all.
QString MakeTrail(const QTemporaryDir& dir, const QString& name, qint64 rows)
{
    const QString path = dir.filePath(name);
    vqserver::Demo::CreateDemoDatabase(path);
    vqserver::BusinessServer server(vqserver::OpenStorage(path));
    server.InWriteTransaction([&] {
        // Rows like a check's: they name no switch record, so the replay reads them all and
        // keeps nothing of them.
        const std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows)
            + ") INSERT INTO audit_trail(l_user, l_ztbh, vc_method, l_code, vc_message, vc_before, vc_after) "
              "SELECT 2, 12, 'LCCP_QRQH_JY', -9, '有凭证尚未审核，确定完成当日账务吗？', "
              "'l_drzwwc=1 l_lccpqhpzwc=0 l_qhwc=0 l_cxwc=0 vc_maker=系统管理员 d_sjc=43770.383333333331', "
              "'l_drzwwc=1 l_lccpqhpzwc=0 l_qhwc=0 l_cxwc=0 vc_maker=系统管理员 d_sjc=43770.383333333331' FROM n";
        server.Database().Exec(sql.c_str());
    });
    return path;
}

struct Run {
    long peakKiB = 0;
    double seconds = 0;
};

// vqserver history DB, its output to /dev/null; its own peak resident memory and its time.
Run RunHistory(const QString& database)
{
    const std::string program = VQSERVER_PATH;
    const std::string db = database.toStdString();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("history"),
                            const_cast<char*>(db.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("vqserver did not start");
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("vqserver history failed");
    return {usage.ru_maxrss, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
}

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString& Small()
{
    static QString path = MakeTrail(Dir(), QStringLiteral("100k.sqlite"), 100000);
    return path;
}

QString& Large()
{
    static QString path = MakeTrail(Dir(), QStringLiteral("1m.sqlite"), 1000000);
    return path;
}

void BM_History100kRows(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(RunHistory(Small()).seconds);
}

void BM_History1mRows(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(RunHistory(Large()).seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long small = 0;
    long large = 0;
    for (int round = 0; round < Rounds; ++round) {
        const long s = RunHistory(Small()).peakKiB;
        const long l = RunHistory(Large()).peakKiB;
        small = round == 0 ? s : std::min(small, s);
        large = round == 0 ? l : std::min(large, l);
    }
    std::printf("peak_kib vqserver_history 100k rows %ld, 1m rows %ld\n", small, large);
    return RunBenchmarksWithRatios(
        argc, argv, {},
        [] {
            RegisterRounds(2, {{"BM_History100kRows", BM_History100kRows}, {"BM_History1mRows", BM_History1mRows}},
                           [](benchmark::internal::Benchmark* b) {
                               b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
                           });
        },
        {{"history_replay_peak_memory_1m_vs_100k_rows", small > 0 ? double(large) / double(small) : 0}});
}
