// Killed in the middle: the process running switch steps (on both engines), and the
// PostgreSQL server itself, each killed with SIGKILL at a random moment of a step under way,
// 100 times. Every step is then wholly applied or not at all (the switch invariants hold
// across tables) and the audit trail replays to the switch records. The moment of each kill
// follows what the steps report, never a fixed time, so that a slow or busy machine kills
// working processes as often as a fast one.
#include "ServerTestSupport.h"
#include "OpenStorage.h"

#include "AuditTrail.h"
#include "DemoDatabase.h"
#include "PgTestCluster.h"
#include "SwitchInvariants.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace servertest {
namespace {

using namespace vqserver;

constexpr int Rounds = 100;
// A bound for a child's start or end, far beyond what a sanitized build on two busy cores
// needs; only a hung child reaches it.
constexpr int ChildTimeoutMs = 120000;
// The share of rounds (in fourths) whose kill must have cut a step for the test to mean
// anything; about all of them do on any machine, as the kill follows the reports.
constexpr int LeastCutRoundsInFour = 2;

// The invariants, the replay and the trail's chain, read in one snapshot; empty when all hold.
std::string Integrity(const StorageLocation& location)
{
    BusinessServer server(OpenStorage(location));
    std::string broken;
    server.InReadTransaction([&] {
        broken = BrokenSwitchInvariant(server.Database());
        AuditTrail trail(server.Database());
        const QStringList mismatches = trail.ReplayMismatches();
        if (broken.empty() && !mismatches.isEmpty())
            broken = mismatches.join(u'\n').toStdString();
        const ChainCheck chain = trail.CheckChain();
        if (broken.empty() && !chain.holds)
            broken = ChainCheckText(chain).toStdString();
    });
    return broken;
}

// How long a step takes on this machine in this run: the median of what was seen so far.
class StepDurations {
public:
    void Add(qint64 microseconds) { FSeen.push_back(std::max<qint64>(microseconds, 1)); }
    qint64 Typical() const
    {
        if (FSeen.empty())
            return 1;
        std::vector<qint64> sorted = FSeen;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        return sorted[sorted.size() / 2];
    }
    // A random moment within about one step.
    qint64 RandomDelay() const { return QRandomGenerator::global()->bounded(Typical() + 1); }

private:
    std::vector<qint64> FSeen;
};

// The step runner's output, read a line at a time as it comes.
class RunnerOutput {
public:
    explicit RunnerOutput(QProcess& runner) : FRunner(runner) {}

    // The next line; empty when the runner ended or said nothing for ChildTimeoutMs.
    QByteArray NextLine()
    {
        while (!FRunner.canReadLine())
            if (!FRunner.waitForReadyRead(ChildTimeoutMs))
                return {};
        FLast = FRunner.readLine().trimmed();
        return FLast;
    }
    // Reads up to the line that starts with the word; false when none came.
    bool WaitFor(const QByteArray& word)
    {
        for (QByteArray line = NextLine(); !line.isEmpty(); line = NextLine())
            if (line.startsWith(word))
                return true;
        return false;
    }
    // After the runner ended: whether its last report was a step begun and not answered.
    bool EndedInsideAStep()
    {
        QByteArray last = FLast;
        for (const QByteArray& line : FRunner.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                last = line.trimmed();
        return last.startsWith("STEP");
    }

private:
    QProcess& FRunner;
    QByteArray FLast;   // the last line read
};

using KillTest = DemoServerTest;

TEST_F(KillTest, shouldKeepEveryStepWholeWhenTheProcessRunningStepsIsKilled)
{
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(12, Demo::SwitchDay)).code, 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VQ_PARAM_KEY_FILE"), KeyFilePath());
    StepDurations durations;
    int cutRounds = 0;

    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QProcess runner;
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(STEP_RUNNER_PATH),
                     DatabaseArguments() + QStringList{QString::number(50000 + 1000 * round)});
        RunnerOutput output(runner);
        ASSERT_TRUE(output.WaitFor("READY")) << runner.readAllStandardError().constData();
        // A few steps go through first, timed; the kill comes at a random moment of the last.
        const int steps = 2 + QRandomGenerator::global()->bounded(3);
        ASSERT_TRUE(output.WaitFor("STEP")) << runner.readAllStandardError().constData();
        QElapsedTimer clock;
        clock.start();
        for (int step = 1; step < steps; ++step)
            ASSERT_TRUE(output.WaitFor("STEP")) << runner.readAllStandardError().constData();
        durations.Add(clock.nsecsElapsed() / 1000 / (steps - 1));
        QThread::usleep(static_cast<unsigned long>(durations.RandomDelay()));
        runner.kill();
        ASSERT_TRUE(runner.waitForFinished(ChildTimeoutMs));
        ASSERT_EQ(runner.exitStatus(), QProcess::CrashExit);
        cutRounds += output.EndedInsideAStep() ? 1 : 0;
        const std::string broken = Integrity(Location());
        ASSERT_EQ(broken, "");
    }
    EXPECT_GE(cutRounds * 4, Rounds * LeastCutRoundsInFour)
        << "only " << cutRounds << " of " << Rounds << " kills cut a step under way";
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
        BusinessServer first(OpenStorage(location));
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
                    server = std::make_unique<BusinessServer>(OpenStorage(location));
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
    // Waits until the steps have got `count` more through; false after ChildTimeoutMs.
    const auto waitForSteps = [&succeeded](int count) {
        const int target = succeeded + count;
        QDeadlineTimer deadline(ChildTimeoutMs);
        while (succeeded < target && !deadline.hasExpired())
            QThread::usleep(200);
        return succeeded >= target;
    };

    StepDurations durations;
    int cutRounds = 0;
    for (int round = 0; round < Rounds; ++round) {
        // The steps go on against the (restarted) server, timed; the kill comes at a random
        // moment of the next one.
        QElapsedTimer clock;
        clock.start();
        if (!waitForSteps(2)) {
            ADD_FAILURE() << "round " << round << ": no step got through against the restarted server";
            break;
        }
        durations.Add(clock.nsecsElapsed() / 1000 / 2);
        const int failedBefore = failed;
        QThread::usleep(static_cast<unsigned long>(durations.RandomDelay()));
        try {
            cluster->KillAndRestart();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "round " << round << ": " << error.what();
            break;
        }
        if (!waitForSteps(1)) {
            ADD_FAILURE() << "round " << round << ": no step got through against the restarted server";
            break;
        }
        cutRounds += failed > failedBefore ? 1 : 0;
    }
    stop = true;
    steps.join();

    EXPECT_EQ(Integrity(location), "");
    EXPECT_GE(cutRounds * 4, Rounds * LeastCutRoundsInFour)
        << "only " << cutRounds << " of " << Rounds << " kills cut a step under way (failed " << failed.load() << ")";
}

} // namespace
} // namespace servertest
