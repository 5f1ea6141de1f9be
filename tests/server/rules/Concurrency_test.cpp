// Two hosts on one database file: both work, and neither loses a change.
#include "ServerTestSupport.h"

#include "AuditTrail.h"
#include "DemoDatabase.h"
#include "SwitchInvariants.h"
#include "ServerAdmin.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace servertest {
namespace {

using namespace vqserver;

using ConcurrencyTest = DemoServerTest;

// Drives several connections to the same database from threads of their own, joins the threads,
// and only then checks what was answered and stored. The tests go from writes that do not meet,
// through two hosts after the same switch, to many steps racing on one account set and on several.
// Which host wins is left to timing, so the checks hold for any order: counts of codes, the final
// record, and the audit trail replayed or checked as a chain. Each connection is used by one
// thread only while the threads run.
TEST_F(ConcurrencyTest, shouldKeepEveryChangeOfTwoConnectionsWritingAtOnce)
{
    constexpr int Steps = 60;
    EmbeddedServerConnection first(Location(), Demo::AdminUser);
    EmbeddedServerConnection second(Location(), Demo::ReviewerUser);
    // Each vector is filled by a single thread and read after the join, so neither needs a lock.
    std::vector<int> firstCodes;
    std::vector<int> secondCodes;
    // Each host completes its own days and reads the list in between.
    const auto work = [](EmbeddedServerConnection& host, int firstDay, std::vector<int>& codes) {
        for (int i = 0; i < Steps; ++i) {
            codes.push_back(host.Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(12, firstDay + i)).code);
            codes.push_back(host.Call(QStringLiteral("Quorvantelix_list"), ListRequest(12)).code);
        }
    };

    // The ranges do not overlap: 60 steps from 50000 end at 50059, well below 60000.
    std::thread a([&] { work(first, 50000, firstCodes); });
    std::thread b([&] { work(second, 60000, secondCodes); });
    a.join();
    b.join();

    // Each step makes two calls, so 60 steps must give 120 zeros; a call refused because the other
    // host was writing would lower the count.
    EXPECT_EQ(std::count(firstCodes.begin(), firstCodes.end(), 0), 2 * Steps);
    EXPECT_EQ(std::count(secondCodes.begin(), secondCodes.end(), 0), 2 * Steps);
    // The range also takes in the second host's days, so it is the maker that separates the two.
    EXPECT_EQ(QueryInt(Location(), QStringLiteral("SELECT COUNT(*) FROM switch_records WHERE l_ztbh = 12 AND "
                                                      "d_qhrq >= 50000 AND vc_maker = '1'")),
              Steps);
    EXPECT_EQ(QueryInt(Location(), QStringLiteral("SELECT COUNT(*) FROM switch_records WHERE l_ztbh = 12 AND "
                                                      "d_qhrq >= 60000 AND vc_maker = '3'")),
              Steps);
}

TEST_F(ConcurrencyTest, shouldLetOnlyOneOfTwoHostsConfirmTheSameDay)
{
    // Readies the day, so that a confirmation can succeed at all and the race is about the
    // confirmation alone.
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(12, Demo::SwitchDay)).code, 0);
    EmbeddedServerConnection first(Location(), Demo::AdminUser);
    EmbeddedServerConnection second(Location(), Demo::AdminUser);
    // Starts at a value that is neither 0 nor -5, so a thread that stored no answer fails the
    // checks below.
    int firstCode = 1;
    int secondCode = 1;

    std::thread a([&] { firstCode = first.Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(12, Demo::SwitchDay)).code; });
    std::thread b([&] { secondCode = second.Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(12, Demo::SwitchDay)).code; });
    a.join();
    b.join();

    // The second to take the write lock sees the first one's switch in force.
    EXPECT_EQ(std::min(firstCode, secondCode), -5);
    EXPECT_EQ(std::max(firstCode, secondCode), 0);
    EXPECT_EQ(SwitchRecordText(12, Demo::SwitchDay), "l_ztbh=12 l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=1 l_cxwc=0 VC_MAKER=1");
}

// Refusals and changes of one account set racing: the trail keeps the steps in the order they
// held the account set, so it replays; a refused step holds the lock until its row is written.
TEST_F(ConcurrencyTest, shouldKeepTheTrailInStepOrderWhenRefusalsAndChangesRace)
{
    constexpr int Hosts = 4;
    constexpr int Loops = 25;
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(12, Demo::SwitchDay)).code, 0);
    std::vector<std::unique_ptr<EmbeddedServerConnection>> hosts;
    // All connections exist before the first thread starts. The threads hold references into this
    // vector, which growing it would invalidate.
    for (int h = 0; h < Hosts; ++h)
        hosts.push_back(std::make_unique<EmbeddedServerConnection>(Location(), Demo::AdminUser));
    std::vector<std::thread> threads;
    for (auto& host : hosts)
        threads.emplace_back([&host] {
            // The codes are not checked, as timing decides which of these steps are refused.
            for (int i = 0; i < Loops; ++i)
                for (const char* method : {"LCCP_QRQH_ZX", "LCCP_CXQH_ZX"})
                    host->Call(QString::fromLatin1(method), SwitchRequest(12, Demo::SwitchDay));
        });
    for (std::thread& thread : threads)
        thread.join();

    BusinessServer& server = As(Demo::AdminUser).Server();
    QStringList mismatches;
    std::string broken;
    // Both checks run in one read transaction, so they judge the same state of the records and the
    // trail.
    server.InReadTransaction([&] {
        mismatches = AuditTrail(server.Database()).ReplayMismatches();
        broken = BrokenSwitchInvariant(server.Database());
    });
    EXPECT_EQ(mismatches, QStringList());
    EXPECT_EQ(broken, "");
    // Refused steps leave a row too: the setup call and 4 hosts * 2 methods * 25 rounds make 201.
    EXPECT_EQ(QueryInt(Location(), QStringLiteral("SELECT COUNT(*) FROM audit_trail")), 1 + Hosts * 2 * Loops);
}

// Steps on different account sets racing: each row is added after the last one committed of
// its own set, and no set's chain forks.
TEST_F(ConcurrencyTest, shouldChainTheTrailRowsOfStepsOnDifferentAccountSetsRacing)
{
    constexpr int Loops = 30;
    // Kept in ascending order, because the heads are compared with this list by position further
    // down.
    const std::vector<int> accountSets{12, 13, 14};
    std::vector<std::unique_ptr<EmbeddedServerConnection>> hosts;
    for (std::size_t h = 0; h < accountSets.size(); ++h)
        hosts.push_back(std::make_unique<EmbeddedServerConnection>(Location(), Demo::AdminUser));
    std::vector<std::thread> threads;
    // The account set is copied and the host bound by reference to its element; capturing h itself
    // by reference would let a thread read it after the loop moved on.
    for (std::size_t h = 0; h < hosts.size(); ++h)
        threads.emplace_back([&host = *hosts[h], accountSet = accountSets[h]] {
            for (int i = 0; i < Loops; ++i)
                host.Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(accountSet, Demo::SwitchDay));
        });
    for (std::thread& thread : threads)
        thread.join();

    BusinessServer& server = As(Demo::AdminUser).Server();
    ChainCheck chain;
    server.InReadTransaction([&] { chain = AuditTrail(server.Database()).CheckChain(); });
    EXPECT_TRUE(chain.holds) << ChainCheckText(chain).toStdString();
    // Three account sets with 30 steps each give 90 chained rows.
    EXPECT_EQ(chain.chainedRows, static_cast<qint64>(accountSets.size()) * Loops);
    // Stops here on a wrong size, as the loop below indexes heads by position.
    ASSERT_EQ(chain.heads.size(), static_cast<qsizetype>(accountSets.size()));
    // Ids of the three sets interleave, so each head is compared with the highest id within its
    // own set.
    for (std::size_t h = 0; h < accountSets.size(); ++h)
        EXPECT_EQ(chain.heads[static_cast<qsizetype>(h)].row,
                  QueryInt(Location(), QStringLiteral("SELECT MAX(l_id) FROM audit_trail WHERE l_ztbh = %1").arg(accountSets[h])));
}

} // namespace
} // namespace servertest
