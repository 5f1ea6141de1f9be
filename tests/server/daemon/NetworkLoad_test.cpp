// Load on the loopback address: two vqserverd instances on one database, 16 clients running
// the switch steps at once on 4 account sets (4 clients on each). Every answer is a business
// answer (done, or refused because another client changed the state first); what the clients
// saw done agrees with the switch records; every step has its row in the audit trail, and the
// trail replays to the records.
#include "DaemonProcess.h"
#include "SwitchStepLoop.h"
#include "OpenStorage.h"

#include "AuditTrail.h"
#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "ReplyCodes.h"
#include "Statement.h"
#include "Storage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace vqserver;
using namespace vqtest;

constexpr int Clients = 16;
constexpr int AccountSets = 4;
constexpr int FirstAccountSet = 201;
constexpr int Rounds = 5;

// What the clients of one account set were answered.
struct Tally {
    int calls = 0;
    std::map<QString, int> done;   // executions answered with success, by method
    QStringList unexpected;
};

TEST(NetworkLoad, sixteenClientsOnTwoInstancesLoseNothingAndTheTrailReplays)
{
    qputenv("VQ_PARAM_KEY", "network-load-16c");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TlsFiles tls = MakeTlsFiles(dir.filePath(QStringLiteral("tls")));
    DemoNetworkDatabase database(dir.path(), QStringLiteral("load.sqlite"));
    for (int i = 0; i < AccountSets; ++i)
        CloneAccountSet(database.Location(), Demo::SwitchAccountSet, FirstAccountSet + i, QStringLiteral("负载"));
    DaemonProcess first(database, tls);
    DaemonProcess second(database, tls);
    ASSERT_TRUE(first.Start()) << first.Output().toStdString();
    ASSERT_TRUE(second.Start()) << second.Output().toStdString();

    std::array<Tally, AccountSets> tallies;
    std::mutex mutex;
    std::vector<std::thread> clients;
    for (int client = 0; client < Clients; ++client) {
        clients.emplace_back([&, client] {
            const int accountSet = FirstAccountSet + client % AccountSets;
            // Half the clients start at one instance, half at the other.
            const QStringList targets = client % 2 ? QStringList{second.Target(), first.Target()}
                                                   : QStringList{first.Target(), second.Target()};
            QString error;
            const auto connection = LogInAs(Demo::AdminUser, tls, targets, &error);
            Tally mine;
            if (!connection) {
                mine.unexpected.append(QStringLiteral("login: ") + error);
            } else {
                int checks = 0;
                RunSwitchSteps(*connection, accountSet, [&](const StepCall& call) {
                    ++mine.calls;
                    if (call.code >= 0 && call.execution)
                        ++mine.done[call.method];
                    else if (call.code < 0 && call.code != ReplyCode::WrongState)
                        mine.unexpected.append(QStringLiteral("%1: %2 %3").arg(call.method).arg(call.code).arg(call.message));
                    checks += call.execution ? 0 : 1;
                    // A round is each step's check, and its execution when the check passed.
                    const bool stepEnded = call.execution || call.code < 0;
                    return !stepEnded || checks < Rounds * 3;
                });
            }
            std::lock_guard lock(mutex);
            Tally& total = tallies[client % AccountSets];
            total.calls += mine.calls;
            for (const auto& [method, count] : mine.done)
                total.done[method] += count;
            total.unexpected += mine.unexpected;
        });
    }
    for (std::thread& client : clients)
        client.join();

    BusinessServer server(OpenStorage(database.Location()));
    AuditTrail trail(server.Database());
    // The rows of each account set, added side by side with the others', make its chain.
    const ChainCheck chain = trail.CheckChain();
    EXPECT_TRUE(chain.holds) << ChainCheckText(chain).toStdString();
    EXPECT_GE(chain.heads.size(), AccountSets);
    for (int i = 0; i < AccountSets; ++i) {
        const int accountSet = FirstAccountSet + i;
        SCOPED_TRACE(accountSet);
        const Tally& tally = tallies[i];
        EXPECT_TRUE(tally.unexpected.isEmpty()) << tally.unexpected.join(u'\n').toStdString();
        EXPECT_GE(tally.calls, Clients / AccountSets * Rounds * 3) << "every check was answered";
        EXPECT_GT(tally.done.count(QStringLiteral("LCCP_QRQH_ZX")), 0u) << "some switch was confirmed";

        // Confirmations and undos alternate on one record: the last one decides its state.
        const int confirmed = tally.done.count(QStringLiteral("LCCP_QRQH_ZX")) ? tally.done.at(QStringLiteral("LCCP_QRQH_ZX")) : 0;
        const int undone = tally.done.count(QStringLiteral("LCCP_CXQH_ZX")) ? tally.done.at(QStringLiteral("LCCP_CXQH_ZX")) : 0;
        EXPECT_TRUE(confirmed - undone == 0 || confirmed - undone == 1) << confirmed << " " << undone;
        int switched = -1;
        server.InReadTransaction([&] {
            switched = static_cast<int>(server.Database()
                                            .Prepare("SELECT l_qhwc FROM switch_records WHERE l_ztbh = ?1 AND d_qhrq = ?2")
                                            .Bind(1, accountSet)
                                            .Bind(2, Demo::SwitchDay)
                                            .ScalarInt64()
                                            .value_or(-1));
        });
        EXPECT_EQ(switched, confirmed - undone);

        // Every call answered has its row, and the rows agree with the answers.
        const QList<AuditRow> rows = trail.Rows(accountSet);
        EXPECT_EQ(rows.size(), tally.calls);
        std::map<QString, int> doneInTrail;
        for (const AuditRow& row : rows)
            if (row.method.endsWith(QLatin1String("_ZX")) && row.code >= 0)
                ++doneInTrail[row.method];
        EXPECT_EQ(doneInTrail, tally.done);
        EXPECT_TRUE(trail.ReplayMismatches(accountSet).isEmpty()) << trail.ReplayMismatches(accountSet).join(u'\n').toStdString();
    }
}

} // namespace
