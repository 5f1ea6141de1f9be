// Every step of the server that writes, run with I/O faults injected: the Nth write, sync,
// read, lock, shared-memory map or shared-memory lock fails, for N = 1, 2, … until the step
// gets through without meeting one. Each failure must answer as a failure that says why, and
// afterwards the database, read again without faults, must pass its integrity check and hold
// either the whole change (the step succeeded) or none of it (the step failed). And the power
// is cut at the Nth write or sync: every write not synced is dropped, the database is opened
// again, and it holds the whole change exactly when the step answered success.
#include "FaultyVfs.h"
#include "OpenStorage.h"
#include "FaultTestSupport.h"

#include "BusinessServer.h"
#include "ReplyCodes.h"
#include "ServerAdmin.h"
#include "SqliteDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

using faults::FaultPlan;
using faults::FaultyVfs;

// What a step answered: a business method's code and message, or an administration call
// that returned (code 0) or threw (code -1 and the error's text).
struct StepOutcome {
    int code = 0;
    QString message;
    bool Succeeded() const { return code >= 0; }
};

StepOutcome RunMethod(vqserver::BusinessServer& server, const char* method, int accountSet)
{
    const vqserver::ServerReply reply =
        server.Call(QString::fromLatin1(method), faulttest::SwitchRequest(accountSet, faulttest::SwitchDay), 1);
    return {reply.code, reply.message};
}

StepOutcome RunAdmin(const std::function<void()>& call)
{
    try {
        call();
        return {};
    } catch (const vqserver::DatabaseError& error) {
        return {-1, QString::fromUtf8(error.what())};
    } catch (const vqserver::Refusal& refusal) {
        return {refusal.Code(), refusal.Message()};
    }
}

// One step that writes, and the server state it starts from.
struct StepCase {
    const char* name;
    faulttest::Stage stage;                 // the state the step needs
    bool businessMethod;                    // answers a code (else an administration call)
    std::function<StepOutcome(vqserver::BusinessServer&)> run;
};

const StepCase Steps[] = {
    {"DayComplete", faulttest::Stage::Seeded, true,
     [](vqserver::BusinessServer& s) { return RunMethod(s, "LCCP_DRZWWC_ZX", faulttest::SwitchAccountSet); }},
    {"ConfirmSwitch", faulttest::Stage::DayComplete, true,
     [](vqserver::BusinessServer& s) { return RunMethod(s, "LCCP_QRQH_ZX", faulttest::SwitchAccountSet); }},
    {"UndoSwitch", faulttest::Stage::Switched, true,
     [](vqserver::BusinessServer& s) { return RunMethod(s, "LCCP_CXQH_ZX", faulttest::SwitchAccountSet); }},
    {"SetEncipheredParam", faulttest::Stage::Seeded, false,
     [](vqserver::BusinessServer& s) {
         return RunAdmin([&] {
             vqserver::ServerAdmin::SetParam(s, faulttest::SwitchAccountSet, QStringLiteral("ZJJK_ZH"),
                                             QStringLiteral("6222 0000 1111 2222"), 1);
         });
     }},
    {"ReencipherParams", faulttest::Stage::Seeded, false,
     [](vqserver::BusinessServer& s) {
         return RunAdmin([&] { vqserver::ServerAdmin::SetEncryptionMode(s, QStringLiteral("ZJJK_ZH"), 1); });
     }},
};

struct FaultCase {
    const char* name;
    FaultPlan::Call call;
    bool persistent;
    int errorCode;
    bool fromOpen = false;   // armed before the server opens the file (the call happens there)
};

const FaultCase Faults[] = {
    {"WriteFailsOnce", FaultPlan::Call::Write, false, SQLITE_IOERR_WRITE},
    {"WritesFailFromThenOn", FaultPlan::Call::Write, true, SQLITE_IOERR_WRITE},
    {"SyncFailsOnce", FaultPlan::Call::Sync, false, SQLITE_IOERR_FSYNC},
    {"SyncsFailFromThenOn", FaultPlan::Call::Sync, true, SQLITE_IOERR_FSYNC},
    {"DiskFull", FaultPlan::Call::Write, true, SQLITE_FULL},
    {"ReadFailsOnce", FaultPlan::Call::Read, false, SQLITE_IOERR_READ},
    {"ReadsFailFromThenOn", FaultPlan::Call::Read, true, SQLITE_IOERR_READ},
    {"LockFailsOnce", FaultPlan::Call::Lock, false, SQLITE_IOERR_LOCK},
    {"SharedMemoryMapFailsOnce", FaultPlan::Call::ShmMap, false, SQLITE_IOERR_SHMMAP, true},
    {"SharedMemoryLockFailsOnce", FaultPlan::Call::ShmLock, false, SQLITE_IOERR_SHMLOCK},
};

// No step needs more writes and syncs than this; a loop that reaches it has gone wrong.
constexpr int MostFaults = 400;

class ServerFaults : public ::testing::TestWithParam<std::tuple<StepCase, FaultCase>> {
protected:
    static void SetUpTestSuite()
    {
        FaultyVfs::Installed();
        Key = std::make_unique<faulttest::ParamKeyScope>();
    }
    static void TearDownTestSuite() { Key.reset(); }

    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    // A copy of the stage's database to run one step on.
    QString FreshCopy(const QString& name)
    {
        const QString path = Dir.filePath(name);
        faulttest::CopyDatabase(faulttest::StageDatabase(std::get<0>(GetParam()).stage), path);
        return path;
    }

    // Runs the step on a copy with the plan armed from the first call of the step until its
    // server has closed the file.
    StepOutcome RunWithFault(const QString& path, const FaultPlan* plan)
    {
        const bool fromOpen = std::get<1>(GetParam()).fromOpen;
        if (plan && fromOpen)
            FaultyVfs::Installed().Arm(*plan);
        std::unique_ptr<vqserver::BusinessServer> server;
        try {
            server = std::make_unique<vqserver::BusinessServer>(vqserver::OpenStorage(path));
        } catch (const vqserver::DatabaseError& error) {
            // The server could not open the file: the step did not start.
            OpenFailed = true;
            return {-1, QString::fromUtf8(error.what())};
        }
        if (plan && !fromOpen)
            FaultyVfs::Installed().Arm(*plan);
        const StepOutcome outcome = std::get<0>(GetParam()).run(*server);
        server.reset();
        return outcome;
    }
    bool OpenFailed = false;

    static std::unique_ptr<faulttest::ParamKeyScope> Key;
    QTemporaryDir Dir;
};

std::unique_ptr<faulttest::ParamKeyScope> ServerFaults::Key;

TEST_P(ServerFaults, shouldAnswerEveryFaultAsAFailureAndKeepTheDatabaseWholeAndUnchanged)
{
    const auto& [step, fault] = GetParam();
    const QString before = faulttest::Digest(faulttest::StageDatabase(step.stage));
    const QString cleanRun = FreshCopy(QStringLiteral("clean.db"));
    const StepOutcome clean = RunWithFault(cleanRun, nullptr);
    ASSERT_TRUE(clean.Succeeded()) << clean.message.toStdString();
    const QString after = faulttest::Digest(cleanRun);
    ASSERT_NE(after, before) << "the step must change something";

    const QByteArray reason = sqlite3_errstr(fault.errorCode);
    int injected = 0;
    int survived = 0;
    int n = 1;
    for (; n <= MostFaults; ++n) {
        SCOPED_TRACE(testing::Message() << "fault at call " << n);
        const QString path = FreshCopy(QStringLiteral("run%1.db").arg(n));
        const FaultPlan plan{fault.call, n, fault.persistent, fault.errorCode};
        OpenFailed = false;
        const StepOutcome outcome = RunWithFault(path, &plan);
        const bool fired = FaultyVfs::Installed().Fired();
        FaultyVfs::Installed().Disarm();

        EXPECT_EQ(faulttest::IntegrityCheck(path), "ok");
        const QString now = faulttest::Digest(path);
        if (outcome.Succeeded()) {
            EXPECT_EQ(now, after) << "the step answered success, so the whole change must be there";
        } else {
            EXPECT_EQ(now, before) << "the step answered " << outcome.code << " ("
                                   << outcome.message.toStdString() << "), so nothing may be changed";
            EXPECT_TRUE(outcome.message.contains(QString::fromUtf8(reason)))
                << "the failure must say why: " << outcome.message.toStdString();
            if (step.businessMethod && !OpenFailed) {
                EXPECT_EQ(outcome.code, vqserver::ReplyCode::ServerFault) << outcome.message.toStdString();
            }
        }
        if (!fired) {
            EXPECT_TRUE(outcome.Succeeded()) << "without a fault the step gets through: "
                                             << outcome.message.toStdString();
            break;
        }
        ++injected;
        if (HasFailure())
            break;
        ++survived;
    }
    EXPECT_LT(n, MostFaults) << "the step never got through";
    EXPECT_GT(injected, 0) << "no fault met the step";
    RecordProperty("faults_injected", injected);
    std::cout << "faults " << step.name << ' ' << fault.name << " injected " << injected << " survived "
              << survived << '\n';
}

class PowerLoss : public ::testing::TestWithParam<StepCase> {
protected:
    static void SetUpTestSuite()
    {
        FaultyVfs::Installed();
        Key = std::make_unique<faulttest::ParamKeyScope>();
    }
    static void TearDownTestSuite() { Key.reset(); }
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    static std::unique_ptr<faulttest::ParamKeyScope> Key;
    QTemporaryDir Dir;
};

std::unique_ptr<faulttest::ParamKeyScope> PowerLoss::Key;

TEST_P(PowerLoss, shouldLeaveTheStepWhollyAppliedExactlyWhenItAnsweredSuccess)
{
    const StepCase& step = GetParam();
    const QString before = faulttest::Digest(faulttest::StageDatabase(step.stage));
    const QString cleanRun = Dir.filePath(QStringLiteral("clean.db"));
    faulttest::CopyDatabase(faulttest::StageDatabase(step.stage), cleanRun);
    StepOutcome clean;
    {
        vqserver::BusinessServer server(vqserver::OpenStorage(cleanRun));
        clean = step.run(server);
    }
    ASSERT_TRUE(clean.Succeeded()) << clean.message.toStdString();
    const QString after = faulttest::Digest(cleanRun);

    int injected = 0;
    int survived = 0;
    int n = 1;
    for (; n <= MostFaults; ++n) {
        SCOPED_TRACE(testing::Message() << "power cut at write or sync " << n);
        const QString path = Dir.filePath(QStringLiteral("run%1.db").arg(n));
        faulttest::CopyDatabase(faulttest::StageDatabase(step.stage), path);
        StepOutcome outcome;
        {
            vqserver::BusinessServer server(vqserver::OpenStorage(path));
            FaultyVfs::Installed().Arm({FaultPlan::Call::PowerCut, n, false, SQLITE_IOERR});
            outcome = step.run(server);
        }
        const bool fired = FaultyVfs::Installed().Fired();
        FaultyVfs::Installed().PowerLoss();

        EXPECT_EQ(faulttest::IntegrityCheck(path), "ok");
        EXPECT_EQ(faulttest::Digest(path), outcome.Succeeded() ? after : before)
            << "the step answered " << outcome.code << " (" << outcome.message.toStdString() << ")";
        if (!fired)
            break;
        ++injected;
        if (HasFailure())
            break;
        ++survived;
    }
    EXPECT_LT(n, MostFaults) << "the step never got through";
    EXPECT_GT(injected, 0) << "no power cut met the step";
    std::cout << "faults " << step.name << " PowerLoss injected " << injected << " survived " << survived << '\n';
}

INSTANTIATE_TEST_SUITE_P(Steps, PowerLoss, ::testing::ValuesIn(Steps),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

std::string CaseName(const testing::TestParamInfo<std::tuple<StepCase, FaultCase>>& info)
{
    return std::string(std::get<0>(info.param).name) + '_' + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(StepsAndFaults, ServerFaults,
                         ::testing::Combine(::testing::ValuesIn(Steps), ::testing::ValuesIn(Faults)), CaseName);

} // namespace
