// A flood of logins against none, through vqserverd over TLS on a durable PostgreSQL database
// (fsync on, as shipped):
// - login_flood_32_step_check_p99_vs_quiet: the p99 latency of one client's switch step check
//   ("LCCP_DRZWWC_JY" of the demo's switch account set) while 32 clients log in over and over
//   with the right password, hashed at the cost vqserver gives (Argon2id over 64 MiB), against
//   the same checks with no login under way. Both sides must answer every check alike.
// Each round logs the measuring client in anew; the flood and the quiet rounds alternate.
#include "BenchDaemon.h"
#include "BenchRatios.h"

#include "BusinessServer.h"
#include "ChannelSettings.h"
#include "DemoDatabase.h"
#include "LoginStore.h"
#include "NetworkServerConnection.h"
#include "OpenStorage.h"
#include "PgTestCluster.h"
#include "StorageLocation.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using vqserver::StorageLocation;

constexpr int FloodClients = 32;
constexpr int ChecksPerRound = 300;
constexpr int Rounds = 5;
const QString Login = QStringLiteral("flood");
const QByteArray Password = QByteArrayLiteral("flood password 1");
const QString Check = QStringLiteral("LCCP_DRZWWC_JY");
const QString CheckRequest =
    QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(vqserver::Demo::SwitchAccountSet).arg(vqserver::Demo::SwitchDay);

struct FloodSetUp {
    QTemporaryDir dir;
    QString tls = MakeBenchTls(dir);
    std::unique_ptr<pgtest::PgTestCluster> cluster = pgtest::PgTestCluster::Start({.fsync = true});
    StorageLocation location = StorageLocation::Postgres(cluster->ConnectionString(cluster->CreateDatabase()));
    std::unique_ptr<BenchDaemon> daemon;
    std::mutex mutex;
    std::optional<int> answer;   // the check's code: both sides must give it
    // Each round's p99 in milliseconds, printed beside the ratio of the fastest rounds.
    std::vector<double> floodRoundsMs;
    std::vector<double> quietRoundsMs;

    FloodSetUp()
    {
        vqserver::Demo::CreateDemoDatabase(location);
        vqserver::BusinessServer server(vqserver::OpenStorage(location));
        vqserver::LoginStore(server).SetPassword(Login, Password, vqserver::PasswordHash::Interactive(), vqserver::Demo::AdminUser);
        daemon = std::make_unique<BenchDaemon>(QStringLiteral(VQSERVERD_PATH), QStringList{QStringLiteral("--pg"), location.target}, tls);
    }
};

FloodSetUp& SetUp()
{
    static FloodSetUp setUp;
    return setUp;
}

std::unique_ptr<NetworkServerConnection> Connect()
{
    ChannelSettings settings;
    settings.targets = {SetUp().daemon->Target()};
    settings.caFile = SetUp().tls + QStringLiteral("/ca.pem");
    settings.callDeadlineMs = 120000;
    settings.loginDeadlineMs = 120000;
    return std::make_unique<NetworkServerConnection>(settings);
}

// The p99 of the round's checks, in seconds; negative, and `error` set, when a check
// answered otherwise than the first one seen.
double CheckP99(NetworkServerConnection& client, std::string& error)
{
    std::vector<double> seconds;
    for (int i = 0; i < ChecksPerRound; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const BusinessResult result = client.Call(Check, CheckRequest);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::lock_guard lock(SetUp().mutex);
        if (!SetUp().answer)
            SetUp().answer = result.code;
        if (result.code < 0 || result.code != *SetUp().answer) {
            error = "the check answered " + std::to_string(result.code) + " " + result.message.toStdString();
            return -1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() * 99 / 100];
}

std::unique_ptr<NetworkServerConnection> LoggedIn(std::string& error)
{
    auto client = Connect();
    const QString refused = client->LogIn(Login, Password);
    if (!refused.isEmpty())
        error = "login failed: " + refused.toStdString();
    return client;
}

// Clients logging in over and over until told to stop, each with its own connection.
class LoginFlood {
public:
    explicit LoginFlood(int clients)
    {
        for (int i = 0; i < clients; ++i)
            FClients.emplace_back([this] {
                const auto connection = Connect();
                for (bool first = true; !FStop; first = false) {
                    const QString refused = connection->LogIn(Login, Password);
                    if (!refused.isEmpty()) {
                        std::lock_guard lock(FMutex);
                        FError = refused.toStdString();
                    }
                    ++FLogins;
                    if (first)
                        ++FFlowing;
                }
            });
    }
    ~LoginFlood() { Stop(); }

    // Waits until every client has logged in once (its connection made): the flood is in
    // full swing.
    void WaitUntilFlowing() const
    {
        while (FFlowing < static_cast<int>(FClients.size()))
            std::this_thread::yield();
    }
    void Stop()
    {
        FStop = true;
        for (std::thread& client : FClients)
            if (client.joinable())
                client.join();
    }
    int Logins() const { return FLogins; }
    std::string Error()
    {
        std::lock_guard lock(FMutex);
        return FError;
    }

private:
    std::atomic<bool> FStop{false};
    std::atomic<int> FLogins{0};
    std::atomic<int> FFlowing{0};   // clients that have logged in at least once
    std::mutex FMutex;
    std::string FError;
    std::vector<std::thread> FClients;
};

void BM_StepCheckUnderLoginFlood(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        const auto client = LoggedIn(error);
        LoginFlood flood(FloodClients);
        flood.WaitUntilFlowing();
        const int before = flood.Logins();
        const double p99 = error.empty() ? CheckP99(*client, error) : -1;
        const int during = flood.Logins() - before;
        flood.Stop();
        if (error.empty() && !flood.Error().empty())
            error = "a login of the flood failed: " + flood.Error();
        if (p99 < 0 || !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(p99);
        state.counters["logins_during_checks"] = during;
        SetUp().floodRoundsMs.push_back(p99 * 1000);
    }
}

void BM_StepCheckQuiet(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        const auto client = LoggedIn(error);
        const double p99 = error.empty() ? CheckP99(*client, error) : -1;
        if (p99 < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(p99);
        SetUp().quietRoundsMs.push_back(p99 * 1000);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Every round's p99 and the ratio of the median rounds: the goal's ratio takes each side's
// fastest round, which a round disturbed by the rest of the machine does not move.
void PrintRounds()
{
    const auto join = [](const std::vector<double>& values) {
        QStringList text;
        for (const double value : values)
            text.append(QString::number(value, 'f', 2));
        return text.join(u' ').toStdString();
    };
    const FloodSetUp& setUp = SetUp();
    std::printf("p99_ms step_check_under_login_flood %s; quiet %s; median rounds' ratio %.3f (%u cores)\n",
                join(setUp.floodRoundsMs).c_str(), join(setUp.quietRoundsMs).c_str(),
                Median(setUp.quietRoundsMs) > 0 ? Median(setUp.floodRoundsMs) / Median(setUp.quietRoundsMs) : 0.0,
                std::thread::hardware_concurrency());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int status = RunBenchmarksWithRatios(
        argc, argv, {{"login_flood_32_step_check_p99_vs_quiet", "BM_StepCheckUnderLoginFlood", "BM_StepCheckQuiet"}},
        [] {
            SetUp();   // the cluster, the data and the instance before anything is measured
            RegisterRounds(Rounds,
                           {{"BM_StepCheckUnderLoginFlood", BM_StepCheckUnderLoginFlood}, {"BM_StepCheckQuiet", BM_StepCheckQuiet}},
                           [](benchmark::internal::Benchmark* b) {
                               b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
                           });
        });
    PrintRounds();
    return status;
}
