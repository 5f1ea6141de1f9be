/*
 * Tests the accounting rules with read-only queries on one account set and day. Each rule method
 * returns an empty string when its rule is met, or one finished line for the user; ConfirmBreaks
 * and UndoBreaks run their rules and collect the lines that are not empty. An empty list therefore
 * means the step may go on. OldBalancesCleared reuses a confirm rule as a yes/no answer, and
 * UnauditedVouchers gives raw voucher numbers for a question to the user.
 */
#include "SwitchStateRules.h"

#include "ServerDates.h"
#include "Statement.h"

namespace vqserver {

namespace {

QString Money(double value)
{
    return QString::number(value, 'f', 2);
}

// Count and first day of the rows of one kind after the switch day.
struct LaterRows {
    int64_t count = 0;
    int64_t firstDay = 0;
};

// The query must take the account set as ?1 and the day as ?2, and give a count and a minimum day
// in that order.
LaterRows CountAfter(Statement& query, int64_t accountSet, int64_t day)
{
    query.Bind(1, accountSet).Bind(2, day);
    LaterRows rows;
    if (query.Step()) {
        rows.count = query.Int64(0);
        // COUNT and MIN without GROUP BY give one row even when nothing matches, with a NULL
        // minimum. The 0 used for it is not shown, because a kind with count 0 is left out of the
        // message.
        rows.firstDay = query.IsNull(1) ? 0 : query.Int64(1);
    }
    query.Reset();
    return rows;
}

} // namespace

QString ListItems(const QStringList& items, int shown)
{
    if (items.size() <= shown)
        return items.join(QStringLiteral("、"));
    // The total counts all items, not the hidden ones: 12 items with `shown` 5 give the first five
    // and then "等共12项". Exactly five items are listed without a total.
    return items.mid(0, shown).join(QStringLiteral("、")) + QStringLiteral("等共%1项").arg(items.size());
}

QStringList SwitchRules::ConfirmBreaks()
{
    QStringList broken;
    // The rules are all evaluated before the loop starts, so one broken rule does not hide the
    // next and the user gets them together. The shared rule takes its number as an argument
    // because it is 2 here and 1 for undo; the others have theirs fixed in their text.
    for (const QString& line : {UnclassifiedProducts(), BusinessAfterDay("2", false), OldBalancesLeft(),
                                MissingIncomeSubjects()})
        if (!line.isEmpty())
            broken.append(line);
    return broken;
}

QStringList SwitchRules::UndoBreaks()
{
    QStringList broken;
    for (const QString& line : {BusinessAfterDay("1", true), NewBalancesEmpty()})
        if (!line.isEmpty())
            broken.append(line);
    return broken;
}

QString SwitchRules::UnclassifiedProducts()
{
    // No date condition: a product held once, long ago, still counts. DISTINCT reduces its many
    // holding rows to one entry, and the cast lets an empty text count as missing just like NULL.
    Statement& query = FDb.Prepare(
        "SELECT DISTINCT z.vc_zqdm, z.vc_zqmc FROM holdings h JOIN tzqxx z ON z.l_zqid = h.l_zqid "
        "WHERE h.l_ztbh = ?1 AND (z.l_zqlbmx4 IS NULL OR CAST(z.l_zqlbmx4 AS TEXT) = '') ORDER BY z.vc_zqdm");
    query.Bind(1, FAccountSet);
    QStringList products;
    while (query.Step())
        products.append(QStringLiteral("%1（%2）").arg(query.Text(0), query.Text(1)));
    if (products.isEmpty())
        return {};
    return QStringLiteral("1、账套持有过的理财产品的分类字段 tzqxx.l_zqlbmx4 为空：%1").arg(ListItems(products));
}

// Shared by confirm and undo. The comparison is strictly later, so rows dated on the switch day
// itself do not break the rule, and valuation tables count only when l_qr is 1.
QString SwitchRules::BusinessAfterDay(const char* ruleNumber, bool vatBeforeValuation)
{
    const LaterRows holdings = CountAfter(
        FDb.Prepare("SELECT COUNT(*), MIN(d_rq) FROM holdings WHERE l_ztbh = ?1 AND d_rq > ?2"), FAccountSet, FDay);
    const LaterRows vouchers = CountAfter(
        FDb.Prepare("SELECT COUNT(*), MIN(d_rq) FROM vouchers WHERE l_ztbh = ?1 AND d_rq > ?2"), FAccountSet, FDay);
    const LaterRows valuations = CountAfter(
        FDb.Prepare("SELECT COUNT(*), MIN(d_rq) FROM valuation_tables WHERE l_ztbh = ?1 AND d_rq > ?2 AND l_qr = 1"),
        FAccountSet, FDay);
    const LaterRows vat = CountAfter(
        FDb.Prepare("SELECT COUNT(*), MIN(d_rq) FROM vat_ledger WHERE l_ztbh = ?1 AND d_rq > ?2"), FAccountSet, FDay);

    QStringList found;
    // A kind without later rows adds nothing; three later vouchers add "凭证 3 张" with the earliest
    // day in brackets.
    const auto add = [&found](const LaterRows& rows, const QString& what, const QString& unit) {
        if (rows.count > 0)
            found.append(QStringLiteral("%1 %2 %3（最早 %4）")
                             .arg(what)
                             .arg(rows.count)
                             .arg(unit, OleDate::DayText(rows.firstDay)));
    };
    add(holdings, QStringLiteral("持仓记录"), QStringLiteral("条"));
    add(vouchers, QStringLiteral("凭证"), QStringLiteral("张"));
    // The flag changes only the order in which the kinds are named, not what is checked.
    if (vatBeforeValuation) {
        add(vat, QStringLiteral("增值税台账记录"), QStringLiteral("条"));
        add(valuations, QStringLiteral("已确认估值表"), QStringLiteral("张"));
    } else {
        add(valuations, QStringLiteral("已确认估值表"), QStringLiteral("张"));
        add(vat, QStringLiteral("增值税台账记录"), QStringLiteral("条"));
    }
    if (found.isEmpty())
        return {};
    return QStringLiteral("%1、切换日期 %2 之后（不含当日）存在业务数据：%3")
        .arg(QString::fromLatin1(ruleNumber), OleDate::DayText(FDay), found.join(QStringLiteral("，")));
}

QString SwitchRules::OldBalancesLeft()
{
    // Only rows of the switch day with l_xfl 0 (old classification) and l_lccp 1 are read.
    // Negative balances count as well, since the test is "not 0".
    Statement& query = FDb.Prepare(
        "SELECT vc_kmdm, vc_kmmc, n_ye FROM subject_balances WHERE l_ztbh = ?1 AND d_rq = ?2 AND l_xfl = 0 "
        "AND l_lccp = 1 AND l_kmlb IN (1, 4, 6) AND n_ye <> 0 ORDER BY vc_kmdm");
    query.Bind(1, FAccountSet).Bind(2, FDay);
    QStringList subjects;
    while (query.Step())
        subjects.append(QStringLiteral("%1 %2 余额 %3").arg(query.Text(0), query.Text(1), Money(query.Double(2))));
    if (subjects.isEmpty())
        return {};
    return QStringLiteral("3、切换日 %1 旧分类涉及理财产品的资产类、资本公积类、损益类科目余额不为0：%2")
        .arg(OleDate::DayText(FDay), ListItems(subjects));
}

QString SwitchRules::MissingIncomeSubjects()
{
    Statement& query = FDb.Prepare(
        "SELECT z.vc_zqdm, z.vc_zqmc FROM holdings h JOIN tzqxx z ON z.l_zqid = h.l_zqid "
        "WHERE h.l_ztbh = ?1 AND h.d_rq = ?2 AND NOT EXISTS (SELECT 1 FROM spv_income_subjects s "
        "WHERE s.l_ztbh = h.l_ztbh AND s.l_zqid = h.l_zqid) ORDER BY z.vc_zqdm");
    // Holdings are taken from the day before the switch: for day 45000, those of 44999. One row in
    // spv_income_subjects for the account set and product is enough to satisfy the rule.
    query.Bind(1, FAccountSet).Bind(2, FDay - 1);
    QStringList products;
    while (query.Step())
        products.append(QStringLiteral("%1（%2）").arg(query.Text(0), query.Text(1)));
    if (products.isEmpty())
        return {};
    return QStringLiteral("4、切换日前一日 %1 持有的理财产品没有特殊目的载体分类下6类收益科目的末级科目：%2")
        .arg(OleDate::DayText(FDay - 1), ListItems(products));
}

QString SwitchRules::NewBalancesEmpty()
{
    // The reverse of the old-balance rule: here balances must exist. One row that is not 0
    // satisfies it, while no rows at all breaks it just as zero balances do.
    const int64_t nonZero =
        FDb.Prepare("SELECT COUNT(*) FROM subject_balances WHERE l_ztbh = ?1 AND d_rq = ?2 AND l_xfl = 1 "
                    "AND l_lccp = 1 AND l_kmlb IN (1, 4, 6) AND n_ye <> 0")
            .Bind(1, FAccountSet)
            .Bind(2, FDay)
            .ScalarInt64()
            .value_or(0);
    if (nonZero > 0)
        return {};
    return QStringLiteral("2、切换日 %1 新分类涉及理财产品的1类、4类、6类科目余额为0").arg(OleDate::DayText(FDay));
}

bool SwitchRules::OldBalancesCleared()
{
    // Built on confirm rule 3, so the flag stored at day complete and the later check use the same
    // definition of a leftover balance.
    return OldBalancesLeft().isEmpty();
}

QStringList SwitchRules::UnauditedVouchers()
{
    // Looks at the switch day only; unaudited vouchers of earlier days are not listed.
    Statement& query =
        FDb.Prepare("SELECT vc_pzh FROM vouchers WHERE l_ztbh = ?1 AND d_rq = ?2 AND l_sh = 0 ORDER BY vc_pzh");
    query.Bind(1, FAccountSet).Bind(2, FDay);
    QStringList numbers;
    while (query.Step())
        numbers.append(query.Text(0));
    return numbers;
}

} // namespace vqserver
