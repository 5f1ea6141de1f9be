// The audit trail: one row per switch step whatever it answers, in the step's own transaction;
// append-only, numbered, dated and chained by the database; and it replays to the switch
// records.
#include "ServerTestSupport.h"
#include "OpenStorage.h"

#include "AuditTrail.h"
#include "DemoDatabase.h"
#include "Schema.h"
#include "ServerDates.h"

#include <QDateTime>

#include <functional>
#include <limits>
#include <map>

namespace servertest {
namespace {

using namespace vqserver;

constexpr int Set12 = Demo::SwitchAccountSet;
constexpr int Day = Demo::SwitchDay;

class AuditTrailTest : public DemoServerTest {
protected:
    QList<AuditRow> Rows(std::optional<int64_t> accountSet = std::nullopt) { return TrailRows(Location(), accountSet); }
    QStringList Mismatches()
    {
        QStringList mismatches;
        Server().InReadTransaction([&] { mismatches = AuditTrail(Server().Database()).ReplayMismatches(); });
        return mismatches;
    }
    BusinessServer& Server() { return As(Demo::AdminUser).Server(); }
    // "METHOD CODE user=U set=S day=D" for each row.
    QString Summary(const QList<AuditRow>& rows)
    {
        QStringList lines;
        for (const AuditRow& row : rows)
            lines.append(QStringLiteral("%1 %2 user=%3 set=%4 day=%5")
                             .arg(row.method)
                             .arg(row.code)
                             .arg(row.userId)
                             .arg(row.accountSetId ? QString::number(*row.accountSetId) : QStringLiteral("-"))
                             .arg(row.day ? QString::number(*row.day) : QStringLiteral("-")));
        return lines.join(QStringLiteral(" | "));
    }
};

TEST_F(AuditTrailTest, shouldAppendOneRowForEveryStepCheckRefusalAndExecutionAlike)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);

    Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day));
    Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day));
    Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day), Demo::ViewerUser);
    Call(QStringLiteral("LCCP_QRQH_JY"), QStringLiteral("<Param l_ztbh=\"x\"/>"));
    Call(QStringLiteral("Quorvantelix_list"), ListRequest(Set12));

    const QList<AuditRow> rows = Rows();
    EXPECT_EQ(Summary(rows), "LCCP_DRZWWC_JY 0 user=1 set=12 day=43800 | LCCP_DRZWWC_ZX 0 user=1 set=12 day=43800 | "
                             "LCCP_QRQH_ZX -4 user=4 set=12 day=43800 | LCCP_QRQH_JY -1 user=1 set=- day=-");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].message, QStringLiteral("校验通过"));
    EXPECT_TRUE(rows[0].before.isEmpty() && rows[0].after.isEmpty()) << rows[0].after.toStdString();
    EXPECT_TRUE(rows[1].before.isEmpty());
    EXPECT_TRUE(rows[1].after.startsWith(QStringLiteral("l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=0 l_cxwc=0 vc_maker=1 d_sjc=")))
        << rows[1].after.toStdString();
    EXPECT_EQ(rows[2].before, rows[1].after);
    EXPECT_EQ(rows[2].after, rows[1].after);
    EXPECT_TRUE(rows[2].message.contains(QStringLiteral("“确认切换”权限")));
    const QDateTime when = QDateTime::fromString(rows[1].when, Qt::ISODateWithMs);
    EXPECT_TRUE(when.isValid() && when >= start && when <= QDateTime::currentDateTimeUtc()) << rows[1].when.toStdString();
}

TEST_F(AuditTrailTest, shouldReplayTheWholeSwitchAndFindARecordChangedBehindItsBack)
{
    for (const char* method : {"LCCP_DRZWWC_ZX", "LCCP_QRQH_ZX", "LCCP_CXQH_ZX", "LCCP_QRQH_ZX"})
        ASSERT_EQ(Call(QString::fromLatin1(method), SwitchRequest(Set12, Day)).code, 0) << method;
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(13, Day + 1)).code, 0);
    EXPECT_EQ(Mismatches(), QStringList());
    EXPECT_EQ(Rows(13).size(), 1);

    ExecSql(Location(), QStringLiteral("UPDATE switch_records SET l_qhwc = 0 WHERE l_ztbh = 12 AND d_qhrq = 43800"));

    const QStringList mismatches = Mismatches();
    ASSERT_EQ(mismatches.size(), 1);
    EXPECT_TRUE(mismatches[0].contains(QStringLiteral("账套 12 在 2019-12-01"))) << mismatches[0].toStdString();

    // The record as it stands is named as the trail would keep it, whatever the maker's script.
    ExecSql(Location(), QStringLiteral("UPDATE switch_records SET vc_maker = '张三' WHERE l_ztbh = 13"));
    const QStringList changed = Mismatches();
    ASSERT_EQ(changed.size(), 2);
    EXPECT_TRUE(changed[1].startsWith(QStringLiteral("账套 13 在 2019-12-02 的切换记录为“l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=0 "
                                                     "l_cxwc=0 vc_maker=张三 d_sjc=")))
        << changed[1].toStdString();
}

// A trail longer than the batches it is read in: every row comes once, in order, and the
// replay still finds a record changed behind its back among them.
TEST_F(AuditTrailTest, shouldReadALongTrailWholeAndInOrder)
{
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    ExecSql(Location(), QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
                            "INSERT INTO audit_trail(l_user, vc_method, l_code, vc_message, vc_before, vc_after) "
                            "SELECT 1, 'SOMETHING_ELSE', 0, '', '', '' FROM n"));
    ASSERT_EQ(Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day)).code, 0);
    const qint64 stored = QueryInt(Location(), QStringLiteral("SELECT COUNT(*) FROM audit_trail"));
    ASSERT_GT(stored, 9000);

    qint64 seen = 0;
    qint64 previous = std::numeric_limits<qint64>::min();
    bool ascending = true;
    BusinessServer server(OpenStorage(Location()));
    server.InReadTransaction([&] {
        AuditTrail(server.Database()).ForEachRow(std::nullopt, [&](const AuditRow& row) {
            ascending = ascending && row.id > previous;
            previous = row.id;
            ++seen;
        });
    });
    EXPECT_EQ(seen, stored);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(Mismatches(), QStringList());
    ExecSql(Location(), QStringLiteral("UPDATE switch_records SET l_qhwc = 0 WHERE l_ztbh = 12 AND d_qhrq = 43800"));
    EXPECT_EQ(Mismatches().size(), 1);
}

// A trail over more switch records than one read of them takes, in two account sets: it holds
// while the records are as it left them, and names exactly the one changed and the one removed
// behind its back, whatever batch they fall in.
TEST_F(AuditTrailTest, shouldReplayManyRecordsAndNameEachOneChangedOrRemoved)
{
    ExecSql(Location(), QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 6000) "
                            "INSERT INTO switch_records(l_ztbh, d_qhrq, vc_maker, d_sjc) "
                            "SELECT CASE WHEN i < 5000 THEN 13 ELSE 12 END, 50000 + i, '1', NULL FROM n"));
    ExecSql(Location(), QStringLiteral(
                            "INSERT INTO audit_trail(l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after) "
                            "SELECT 1, l_ztbh, d_qhrq, 'LCCP_DRZWWC_ZX', 0, '', '', "
                            "'l_drzwwc=0 l_lccpqhpzwc=0 l_qhwc=0 l_cxwc=0 vc_maker=1 d_sjc=NULL' "
                            "FROM switch_records WHERE d_qhrq >= 50000 ORDER BY l_ztbh DESC, d_qhrq"));
    ASSERT_EQ(Mismatches(), QStringList());

    ExecSql(Location(), QStringLiteral("UPDATE switch_records SET l_qhwc = 1 WHERE l_ztbh = 13 AND d_qhrq = 54500"));
    ExecSql(Location(), QStringLiteral("DELETE FROM switch_records WHERE l_ztbh = 12 AND d_qhrq = 55999"));

    const QStringList mismatches = Mismatches();
    ASSERT_EQ(mismatches.size(), 2) << mismatches.join(u'\n').toStdString();
    EXPECT_TRUE(mismatches[0].startsWith(QStringLiteral("账套 12 在 %1 的切换记录为“”").arg(OleDate::DayText(55999))))
        << mismatches[0].toStdString();
    EXPECT_TRUE(mismatches[1].startsWith(QStringLiteral("账套 13 在 %1 的切换记录为“l_drzwwc=0 l_lccpqhpzwc=0 l_qhwc=1 ")
                                             .arg(OleDate::DayText(54500))))
        << mismatches[1].toStdString();
}

// One account set's rows among another's, more of them than a batch: that set's rows come
// alone, each once and in order, and all sets' rows come together in order.
TEST_F(AuditTrailTest, shouldReadOneAccountSetsRowsAloneAndAllSetsRowsTogether)
{
    ExecSql(Location(), QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
                            "INSERT INTO audit_trail(l_user, l_ztbh, vc_method, l_code, vc_message, vc_before, vc_after) "
                            "SELECT 1, CASE WHEN i % 3 = 0 THEN 13 ELSE 12 END, 'SOMETHING_ELSE', i, '', '', '' "
                            "FROM n"));
    const auto read = [&](std::optional<int64_t> accountSet) {
        QList<int> codes;
        BusinessServer server(OpenStorage(Location()));
        server.InReadTransaction([&] {
            AuditTrail(server.Database()).ForEachRow(accountSet, [&](const AuditRow& row) {
                if (accountSet && row.accountSetId != accountSet)
                    codes.append(-1);
                else
                    codes.append(row.code);
            });
        });
        return codes;
    };
    const auto expected = [](std::function<bool(int)> wanted) {
        QList<int> codes;
        for (int i = 1; i <= 9000; ++i)
            if (wanted(i))
                codes.append(i);
        return codes;
    };

    EXPECT_EQ(read(13), expected([](int i) { return i % 3 == 0; }));
    EXPECT_EQ(read(12), expected([](int i) { return i % 3 != 0; }));
    EXPECT_EQ(read(std::nullopt), expected([](int) { return true; }));
    EXPECT_TRUE(read(14).isEmpty());
}

// What the database itself refuses, whoever asks: a change or removal of a row (the trail is
// append-only), and a row that names its own time or chain value (whoever writes the table gives
// only a step's fields). The one row there stays, its chain holding.
struct RefusedWrite {
    const char* name;
    const char* sql;
    const char* reason;   // a word of the database's refusal
};

void PrintTo(const RefusedWrite& c, std::ostream* os)
{
    *os << c.name;
}

class AuditTrailRefusedWriteTest : public AuditTrailTest, public ::testing::WithParamInterface<RefusedWrite> {};

TEST_P(AuditTrailRefusedWriteTest, shouldRefuseTheWriteAndKeepTheRow)
{
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    const std::unique_ptr<Storage> side = OpenStorage(Location()).storage;

    try {
        side->Exec(GetParam().sql);
        ADD_FAILURE() << "the trail took " << GetParam().sql;
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(std::string(error.what()).find(GetParam().reason) != std::string::npos) << error.what();
    }

    const QList<AuditRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].code, 0);
    EXPECT_EQ(Mismatches(), QStringList());
    EXPECT_TRUE(AuditTrail(*side).CheckChain().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, AuditTrailRefusedWriteTest,
    ::testing::Values(
        RefusedWrite{"Update", "UPDATE audit_trail SET l_code = -1", "append-only"},
        RefusedWrite{"Delete", "DELETE FROM audit_trail", "append-only"},
        RefusedWrite{"When", "INSERT INTO audit_trail(vc_when, l_user, vc_method, l_code, vc_message, vc_before, vc_after) "
                             "VALUES ('2019-11-30T00:00:00.000Z', 3, 'LCCP_QRQH_ZX', 0, 'forged', '', '')", "sets"},
        RefusedWrite{"Chain", "INSERT INTO audit_trail(l_user, vc_method, l_code, vc_message, vc_before, vc_after, vc_chain) "
                              "VALUES (3, 'LCCP_QRQH_ZX', 0, 'forged', '', '', 'ab')", "sets"}),
    [](const ::testing::TestParamInfo<RefusedWrite>& info) { return std::string(info.param.name); });

TEST_F(AuditTrailTest, shouldKeepNoRowOfAStepWhoseTransactionFailed)
{
    // A table the day-complete check reads is gone: the step fails as a whole, its trail row too.
    ExecSql(Location(), QStringLiteral("DROP TABLE vouchers"));

    const BusinessResult result = Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day));

    EXPECT_EQ(result.code, -11) << result.message.toStdString();
    EXPECT_TRUE(Rows().isEmpty());
}

// The database numbers, dates and chains each row: numbers that rise, times of the database
// clock in order, and one chain for each account set (and one for the rows without one), each
// row chained after the last of its own set; the checker finds them whole, all or one.
TEST_F(AuditTrailTest, shouldNumberDateAndChainEveryRowAfterTheLastOfItsAccountSet)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(13, Day + 1)).code, -9);
    Call(QStringLiteral("LCCP_QRQH_JY"), QStringLiteral("<Param l_ztbh=\"x\"/>"));
    ASSERT_EQ(Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day)).code, 0);
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(13, Day + 1)).code, -9);

    const QList<AuditRow> rows = Rows();
    ASSERT_EQ(rows.size(), 5);
    std::map<std::optional<int64_t>, QString> previous;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(i == 0 || rows[i].id > rows[i - 1].id) << rows[i].id;
        const auto last = previous.find(rows[i].accountSetId);
        EXPECT_EQ(rows[i].chain, TrailChainValue(last == previous.end() ? QStringLiteral("0") : last->second, rows[i]))
            << rows[i].id;
        previous[rows[i].accountSetId] = rows[i].chain;
        const QDateTime when = QDateTime::fromString(rows[i].when, Qt::ISODateWithMs);
        EXPECT_TRUE(when.isValid() && when >= start && when <= QDateTime::currentDateTimeUtc()) << rows[i].when.toStdString();
        EXPECT_TRUE(i == 0 || rows[i].when >= rows[i - 1].when) << rows[i].when.toStdString();
    }
    ChainCheck whole;
    ChainCheck ofSet13;
    Server().InReadTransaction([&] {
        whole = AuditTrail(Server().Database()).CheckChain();
        ofSet13 = AuditTrail(Server().Database()).CheckChain(13);
    });
    EXPECT_EQ(ChainCheckText(whole), QStringLiteral("链值核对：3 条链共 5 行链值相连一致"));
    const auto headText = [](std::optional<int64_t> set, int64_t row, const QString& value) {
        return QStringLiteral("%1 %2:%3").arg(set ? QString::number(*set) : QStringLiteral("-")).arg(row).arg(value);
    };
    QStringList heads;
    for (const ChainHead& head : whole.heads)
        heads.append(headText(head.accountSetId, head.row, head.value));
    EXPECT_EQ(heads, QStringList({headText(std::nullopt, rows[2].id, rows[2].chain),
                                  headText(Set12, rows[3].id, rows[3].chain), headText(13, rows[4].id, rows[4].chain)}));
    EXPECT_EQ(ChainCheckText(ofSet13), QStringLiteral("链值核对：1 条链共 2 行链值相连一致"));
}

TEST_F(AuditTrailTest, shouldAddARowAfterTheLastWhateverNumberTheInsertGives)
{
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    const std::unique_ptr<Storage> side = OpenStorage(Location()).storage;
    bool refused = false;
    try {
        side->Exec("INSERT INTO audit_trail(l_id, l_user, vc_method, l_code, vc_message, vc_before, vc_after) "
                   "VALUES (-5, 3, 'LCCP_QRQH_ZX', 0, 'placed first', '', '')");
    } catch (const DatabaseError&) {
        refused = true;
    }

    // PostgreSQL refuses the number outright; SQLite's trigger cannot tell it and numbers the row.
    EXPECT_EQ(refused, OnPostgres());
    const QList<AuditRow> rows = Rows();
    ASSERT_EQ(rows.size(), refused ? 1 : 2);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows.back().id, rows.size());
    EXPECT_TRUE(AuditTrail(*side).CheckChain().holds);
}

// A trail written before the chain: its rows stay as they were, not chained, and each account
// set's chain starts at that set's last row.
TEST(AuditTrailMigrationTest, shouldChainAnOlderTrailFromEachAccountSetsLastRowOn)
{
    QTemporaryDir dir;
    TestDatabase database(dir.path());
    {
        const std::unique_ptr<Storage> old = OpenStorage(database.Location(), SqliteOpen::CreateIfMissing).storage;
        Schema::Migrate(*old, 5);
        old->Exec("INSERT INTO audit_trail(vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, "
                  "vc_after) VALUES ('2019-12-01T01:00:00.000Z', 1, 12, 43800, 'LCCP_DRZWWC_JY', 0, '校验通过', '', ''), "
                  "('2019-12-01T02:00:00.000Z', 2, 12, 43800, 'LCCP_DRZWWC_JY', -9, '凭证未审核', '', ''), "
                  "('2019-12-01T03:00:00.000Z', 3, NULL, NULL, 'LCCP_QRQH_JY', -1, '请求不全', '', ''), "
                  "('2019-12-01T04:00:00.000Z', 2, 12, 43800, 'LCCP_DRZWWC_JY', -9, '凭证未审核', '', '')");
    }
    BusinessServer server{OpenStorage(database.Location())};
    ASSERT_EQ(server.Database().SchemaVersion(), Schema::LatestVersion);
    ChainCheck chain;
    QList<AuditRow> rows;
    server.InReadTransaction([&] {
        AuditTrail trail(server.Database());
        chain = trail.CheckChain();
        rows = trail.Rows();
    });
    EXPECT_EQ(ChainCheckText(chain), QStringLiteral("链值核对：2 条链共 2 行链值相连一致；其前 2 行写于链值之前，未入链"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].chain.isEmpty() && rows[1].chain.isEmpty());
    EXPECT_EQ(rows[3].chain, TrailChainValue(QStringLiteral("2"), rows[3]));
    EXPECT_EQ(rows[2].chain, TrailChainValue(QStringLiteral("0"), rows[2]));
    EXPECT_EQ(rows[2].when, QStringLiteral("2019-12-01T03:00:00.000Z"));

    server.Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(12, Day), 1);

    server.InReadTransaction([&] { chain = AuditTrail(server.Database()).CheckChain(12); });
    EXPECT_EQ(ChainCheckText(chain), QStringLiteral("链值核对：1 条链共 2 行链值相连一致；其前 2 行写于链值之前，未入链"));
    ASSERT_EQ(chain.heads.size(), 1);
    EXPECT_EQ(chain.heads[0].row, 5);
}

} // namespace
} // namespace servertest
