// vqserver history: a table that fits a terminal, with user names; tab-separated values for
// tools; the filters; and the checks: the replay, the chain (which finds the owner's own later
// changes to the trail, naming the row), and a chain head kept by an auditor.
#include "CliTestSupport.h"

#include "AuditTrail.h"
#include "DemoDatabase.h"
#include "RecordTable.h"

#include <QFile>
#include <QTemporaryDir>

namespace servertest {
namespace {

using namespace vqserver;

constexpr int Set12 = Demo::SwitchAccountSet;
constexpr int Day = Demo::SwitchDay;

class HistoryTest : public AdminCommandTest {
protected:
    // Four rows on account set 12, by the admin and the reviewer, and one on 13.
    void MakeTrail()
    {
        ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
        ASSERT_EQ(Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day), Demo::ReviewerUser).code, -4);
        ASSERT_EQ(Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day)).code, 0);
        ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(13, Day + 1)).code, -9);
        ASSERT_EQ(Call(QStringLiteral("LCCP_CXQH_ZX"), SwitchRequest(Set12, Day), Demo::ReviewerUser).code, 0);
    }
    void TamperAsOwner(const QString& sql) { TamperWithTrailAsOwner(Location(), sql); }
    QList<AuditRow> Rows() { return TrailRows(Location()); }
};

TEST_F(HistoryTest, shouldFitATerminalWithUserNamesBesideIdsAndReportBothChecks)
{
    MakeTrail();

    const CommandOutput history = Run({"history", "DB", "12"});

    EXPECT_EQ(history.status, 0) << history.err.toStdString();
    const QStringList lines = history.out.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_LE(DisplayWidth(line), 160) << line.toStdString();
    EXPECT_TRUE(history.out.contains(QStringLiteral("  1 系统管理员  "))) << history.out.toStdString();
    EXPECT_TRUE(history.out.contains(QStringLiteral("  3 李复核  ")));
    EXPECT_FALSE(history.out.contains(QStringLiteral("2019-12-02")));
    // The records' texts are wrapped, not cut: each of their words is there, a word wider than
    // the narrowest column a wrapped column gets at least starting on its own line.
    for (const QString& word : Rows().last().after.split(u' '))
        EXPECT_TRUE(history.out.contains(word.left(TextTableWriter::MinimumWrapWidth))) << word.toStdString();
    EXPECT_TRUE(history.out.contains(QStringLiteral("(4 行)\n回放核对：4 行轨迹与切换记录一致\n链值核对：1 条链共 4 行链值相连一致\n")))
        << history.out.toStdString();
}

TEST_F(HistoryTest, shouldWriteTabSeparatedValuesAloneOnTheOutput)
{
    MakeTrail();

    const CommandOutput history = Run({"history", "DB", "--format", "tsv"});

    EXPECT_EQ(history.status, 0) << history.err.toStdString();
    const QStringList lines = history.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("l_id\tvc_when\tl_user\tvc_name\tl_ztbh\td_qhrq\tvc_method\tl_code\tvc_message\t"
                                       "vc_before\tvc_after\tvc_chain"));
    const QList<AuditRow> rows = Rows();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        ASSERT_EQ(fields.size(), 12) << lines[i].toStdString();
        EXPECT_EQ(fields[0], QString::number(i));
        EXPECT_EQ(fields[11], rows[i - 1].chain);
    }
    EXPECT_EQ(lines[2].section(u'\t', 2, 3), QStringLiteral("3\t李复核"));
    EXPECT_TRUE(history.err.contains(QStringLiteral("链值核对：2 条链共 5 行链值相连一致"))) << history.err.toStdString();
}

// The filters choose the rows shown; the checks still cover the whole trail.
struct HistoryFilterCase {
    const char* name;
    QStringList options;   // "TODAY" and "YESTERDAY": the rows' own day and the day before
    QStringList ids;
};

void PrintTo(const HistoryFilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class HistoryFilterTest : public HistoryTest, public ::testing::WithParamInterface<HistoryFilterCase> {};

TEST_P(HistoryFilterTest, shouldShowTheRowsOfThoseDaysAndThatUser)
{
    MakeTrail();
    ExecSql(Location(), QStringLiteral("INSERT INTO user_logins(vc_login, l_user, vc_hash) VALUES ('li', 3, 'x')"));
    // Rows written around midnight would fall on two days: the filter's days follow the rows'.
    const QList<AuditRow> rows = Rows();
    if (rows.front().when.left(10) != rows.back().when.left(10))
        GTEST_SKIP() << "the trail was written over midnight";
    const QDate today = QDate::fromString(rows.front().when.left(10), Qt::ISODate);
    QStringList words{"history", "DB", "--format", "tsv"};
    for (const QString& option : GetParam().options)
        words.append(option == QStringLiteral("TODAY")       ? today.toString(Qt::ISODate)
                     : option == QStringLiteral("YESTERDAY") ? today.addDays(-1).toString(Qt::ISODate)
                                                             : option);

    const CommandOutput history = Run(words);

    EXPECT_EQ(history.status, 0) << history.err.toStdString();
    QStringList ids;
    for (const QString& line : history.out.split(u'\n', Qt::SkipEmptyParts).mid(1))
        ids.append(line.section(u'\t', 0, 0));
    EXPECT_EQ(ids, GetParam().ids);
    EXPECT_TRUE(history.err.contains(QStringLiteral("回放核对：5 行"))) << history.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Filters, HistoryFilterTest,
    ::testing::Values(HistoryFilterCase{"Login", {"--user", "li"}, {"2", "5"}},
                      HistoryFilterCase{"UserId", {"--user", "1"}, {"1", "3", "4"}},
                      HistoryFilterCase{"ThatDay", {"--from", "TODAY", "--to", "TODAY"}, {"1", "2", "3", "4", "5"}},
                      HistoryFilterCase{"UntilTheDayBefore", {"--to", "YESTERDAY"}, {}},
                      HistoryFilterCase{"FromTheDayBeforeByLogin", {"--from", "YESTERDAY", "--user", "li"}, {"2", "5"}}),
    [](const ::testing::TestParamInfo<HistoryFilterCase>& info) { return std::string(info.param.name); });

// What the owner may do to the trail by hand afterwards; history names the first row where
// the chain no longer holds and answers 2.
struct Tampering {
    const char* name;
    const char* sql;
    const char* found;
};

void PrintTo(const Tampering& c, std::ostream* os)
{
    *os << c.name;
}

class HistoryTamperingTest : public HistoryTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(HistoryTamperingTest, shouldNameTheRowWhereTheChainBreaks)
{
    MakeTrail();
    TamperAsOwner(QString::fromUtf8(GetParam().sql));

    const CommandOutput history = Run({"history", "DB"});

    EXPECT_EQ(history.status, 2) << history.out.toStdString() << history.err.toStdString();
    EXPECT_TRUE(history.out.contains(QString::fromUtf8(GetParam().found))) << history.out.toStdString();
}

// Rows 1, 2, 3 and 5 are account set 12's, row 4 is 13's.
INSTANTIATE_TEST_SUITE_P(
    ByTheOwner, HistoryTamperingTest,
    ::testing::Values(
        Tampering{"FieldChanged", "UPDATE audit_trail SET l_code = 0, vc_message = '' WHERE l_id = 2",
                  "链值核对：账套 12 的链在第 2 行断开：链值不符"},
        Tampering{"RowDeleted", "DELETE FROM audit_trail WHERE l_id = 3", "链值核对：账套 12 的链在第 5 行断开：链值不符"},
        Tampering{"FieldOfTheOtherSetChanged", "UPDATE audit_trail SET vc_message = '' WHERE l_id = 4",
                  "链值核对：账套 13 的链在第 4 行断开：链的首行"},
        Tampering{"RowPlacedBeforeEveryRow",
                  "INSERT INTO audit_trail(l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, "
                  "vc_before, vc_after) SELECT -5, '2019-11-30T00:00:00.000Z', 3, l_ztbh, d_qhrq, vc_method, l_code, "
                  "'forged: placed before every real row', vc_before, vc_after FROM audit_trail WHERE l_id = 1",
                  "链值核对：账套 12 的链在第 1 行断开：链的首行与其前 1 行未入链的行对不上"},
        Tampering{"UnchainedRowAdded",
                  "INSERT INTO audit_trail(l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, "
                  "vc_before, vc_after) VALUES (6, '2030-01-01T00:00:00.000Z', 3, 12, 43800, 'LCCP_QRQH_ZX', 0, "
                  "'forged', '', '')",
                  "链值核对：账套 12 的链在第 6 行断开：此行没有链值"},
        Tampering{"UnchainedRowsOfANewChain",
                  "INSERT INTO audit_trail(l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, "
                  "vc_before, vc_after) VALUES (7, '2030-01-01T00:00:00.000Z', 3, 14, 43800, 'LCCP_QRQH_ZX', 0, "
                  "'forged', '', ''), (8, '2030-01-01T00:00:01.000Z', 3, 14, 43800, 'LCCP_CXQH_ZX', 0, 'forged', '', '')",
                  "链值核对：账套 14 的链在第 7 行断开：此链没有一行有链值"}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.name); });

// A row slipped in between two, its chain value made right by someone who knows how: the
// row after it no longer agrees.
TEST_F(HistoryTest, shouldFindARowSlippedInBetweenTwoWithAWellMadeChainValue)
{
    MakeTrail();
    AuditRow forged = Rows()[1];
    const QString previous = Rows()[0].chain;
    forged.id = 2;
    forged.message = QStringLiteral("forged");
    TamperAsOwner(QStringLiteral("UPDATE audit_trail SET l_id = l_id + 100 WHERE l_id >= 2; "
                                 "UPDATE audit_trail SET l_id = l_id - 99 WHERE l_id >= 100; "
                                 "INSERT INTO audit_trail(l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, "
                                 "vc_message, vc_before, vc_after, vc_chain) SELECT 2, vc_when, l_user, l_ztbh, d_qhrq, "
                                 "vc_method, l_code, 'forged', vc_before, vc_after, '%1' FROM audit_trail WHERE l_id = 3")
                      .arg(TrailChainValue(previous, forged)));

    const CommandOutput history = Run({"history", "DB"});

    EXPECT_EQ(history.status, 2);
    EXPECT_TRUE(history.out.contains(QStringLiteral("链值核对：账套 12 的链在第 3 行断开：链值不符"))) << history.out.toStdString();
}

// The heads an auditor kept, one a chain: still there while the trail only grows; changed
// where the owner rewrote a set's chain from an earlier row on, which the chain alone cannot see.
TEST_F(HistoryTest, shouldCheckKeptHeadsAgainstAChainRewrittenWholeByItsOwner)
{
    MakeTrail();
    const CommandOutput head = Run({"history", "DB", "--head"});
    ASSERT_EQ(head.status, 0) << head.err.toStdString();
    QList<AuditRow> rows = Rows();
    EXPECT_EQ(head.out, QStringLiteral("12 5:%1\n13 4:%2\n").arg(rows[4].chain, rows[3].chain));
    EXPECT_EQ(Run({"history", "DB", "13", "--head"}).out, QStringLiteral("13 4:%1\n").arg(rows[3].chain));
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day + 1)).code, 0);

    const CommandOutput grown = Run({"history", "DB", "--since-head", head.out});
    EXPECT_EQ(grown.status, 0) << grown.out.toStdString() << grown.err.toStdString();
    EXPECT_TRUE(grown.out.contains(QStringLiteral("链头核对：所记 2 个链头的链值都与所记一致"))) << grown.out.toStdString();

    // The owner changes row 2 and makes every chain value of set 12 from there on right again.
    rows = Rows();
    rows[1].message = QStringLiteral("rewritten");
    QStringList updates{QStringLiteral("UPDATE audit_trail SET vc_message = 'rewritten' WHERE l_id = 2")};
    QString previous = rows[0].chain;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        AuditRow& row = rows[i];
        if (row.accountSetId != Set12)
            continue;
        row.chain = TrailChainValue(previous, row);
        previous = row.chain;
        updates.append(QStringLiteral("UPDATE audit_trail SET vc_chain = '%1' WHERE l_id = %2").arg(row.chain).arg(row.id));
    }
    TamperAsOwner(updates.join(QStringLiteral("; ")));
    QTemporaryDir dir;
    QFile kept(dir.filePath(QStringLiteral("heads")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write(head.out.toUtf8());
    kept.close();

    const CommandOutput rewritten = Run({"history", "DB", "--since-head", kept.fileName()});
    EXPECT_EQ(rewritten.status, 2);
    EXPECT_TRUE(rewritten.out.contains(QStringLiteral("链值核对：2 条链共 6 行链值相连一致"))) << rewritten.out.toStdString();
    EXPECT_TRUE(rewritten.out.contains(QStringLiteral("链头核对：账套 12 的链头第 5 行的链值已不是所记的值，为 ") +
                                       rows[4].chain))
        << rewritten.out.toStdString();
    EXPECT_FALSE(rewritten.out.contains(QStringLiteral("账套 13 的链头"))) << rewritten.out.toStdString();
}

} // namespace
} // namespace servertest
