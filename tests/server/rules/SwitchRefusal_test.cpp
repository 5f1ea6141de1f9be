// Every refusal of the switch checks, once: a table of set-up → step → code and message
// fragments. Each case runs the check method and then the execution method, which must
// refuse the same way and write nothing.
#include "ServerTestSupport.h"

#include "DemoDatabase.h"

#include <functional>
#include <string_view>
#include <ostream>
#include <vector>

namespace servertest {
namespace {

using namespace vqserver;

// The steps depend on each other: Confirm needs the day complete, and Undo needs a confirmed
// switch.
enum class Step { DayComplete, Confirm, Undo };

// Declared ahead because RefusalCase takes the fixture in setUp, while the fixture in turn is
// parameterized by RefusalCase.
class SwitchRefusalTest;

// One row of the table. The codes fall into groups: -3 for an account set that does not exist, -4
// for a missing right, -5 for a state that does not allow the step, and -6 for broken business
// rules, whose message numbers each rule.
struct RefusalCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    // Runs before the database digest is taken, so its own writes do not count as writes of the
    // refused step.
    std::function<void(SwitchRefusalTest&)> setUp;
    Step step;
    int accountSetId;
    int day;
    // The user of the two calls under test; the steps in setUp run as the administrator.
    int userId;
    int code;
    std::vector<const char*> fragments;   // each must appear in the message
};

// GoogleTest finds this by the argument's namespace and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

QString CheckMethod(Step step)
{
    switch (step) {
    case Step::DayComplete: return QStringLiteral("LCCP_DRZWWC_JY");
    case Step::Confirm: return QStringLiteral("LCCP_QRQH_JY");
    case Step::Undo: return QStringLiteral("LCCP_CXQH_JY");
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new Step has no method here.
    return {};
}

// The two methods of a step differ in their suffix, so LCCP_QRQH_JY becomes LCCP_QRQH_ZX. A new
// step must keep this naming.
QString ExecuteMethod(Step step)
{
    QString name = CheckMethod(step);
    return name.replace(QStringLiteral("_JY"), QStringLiteral("_ZX"));
}

// The helpers are public because the set-up lambdas in the table call them from outside the class.
class SwitchRefusalTest : public DemoServerTest, public ::testing::WithParamInterface<RefusalCase> {
public:
    // Writes to the database directly, past the server's checks, to build states that the steps
    // themselves would not produce. The SQL is read as UTF-8 because some rows hold Chinese text.
    void Sql(const char* sql) { ExecSql(Location(), QString::fromUtf8(sql)); }
    void Run(const char* method)
    {
        const BusinessResult result = Call(QString::fromLatin1(method),
                                           SwitchRequest(Demo::SwitchAccountSet, Demo::SwitchDay), Demo::AdminUser);
        ASSERT_EQ(result.code, 0) << method << ": " << result.message.toStdString();
    }
    // Account set 12's 2019-12-01 marked day complete.
    void DayComplete() { Run("LCCP_DRZWWC_ZX"); }
    // ... and switched.
    void Switched()
    {
        // The order matters: confirming a day that is not complete is refused with -5.
        DayComplete();
        Run("LCCP_QRQH_ZX");
    }
};

// Stands in for an empty std::function, which would throw when the test calls it.
void Nothing(SwitchRefusalTest&) {}

constexpr int Set12 = Demo::SwitchAccountSet;
constexpr int Set13 = Demo::RefusalAccountSet;
constexpr int Set14 = Demo::SwitchedAccountSet;
constexpr int Day = Demo::SwitchDay;

// Days are serial numbers: 43800 is 2019-12-01, 43801 is 2019-12-02. A set-up for a confirm rule
// first completes the day, as otherwise the state refusal -5 would come instead of -6. Account set
// 12 starts without a switch, 13 breaks each confirm rule at once, and 14 already has a switch in
// force.
const RefusalCase Cases[] = {
    // Day's accounting complete.
    {"DayCompleteWhileASwitchIsInForce", Nothing, Step::DayComplete, Set14, Day + 1, Demo::AdminUser, -5,
     {"切换日期 2019-12-01", "正在生效", "不能当日账务完成"}},
    {"DayCompleteOnTheSwitchedDay", [](SwitchRefusalTest& t) { t.Switched(); }, Step::DayComplete, Set12, Day,
     Demo::AdminUser, -5, {"正在生效"}},
    {"DayCompleteWithoutItsGrantBit", Nothing, Step::DayComplete, Set12, Day, Demo::ViewerUser, -4,
     {"王查询", "账套 12", "“当日账务完成”权限"}},
    {"DayCompleteOnAnAccountSetTheUserCannotSee", Nothing, Step::DayComplete, Set14, Day, Demo::ClerkUser, -4,
     {"张会计", "无权访问账套 14"}},
    {"DayCompleteOnAnAccountSetThatDoesNotExist", Nothing, Step::DayComplete, 99, Day, Demo::AdminUser, -3,
     {"账套 99 不存在"}},

    // Confirm switch: the state of the day.
    {"ConfirmBeforeDayComplete", Nothing, Step::Confirm, Set12, Day, Demo::AdminUser, -5,
     {"2019-12-01 尚未做当日账务完成"}},
    {"ConfirmWhileASwitchIsInForce", Nothing, Step::Confirm, Set14, Day, Demo::AdminUser, -5,
     {"正在生效", "请先撤销切换"}},
    {"ConfirmWithGrantFiveWhichLacksBitTwo", [](SwitchRefusalTest& t) { t.DayComplete(); }, Step::Confirm, Set12,
     Day, Demo::ReviewerUser, -4, {"李复核", "“确认切换”权限"}},
    // Confirm switch: each rule alone.
    {"ConfirmWithAnUnclassifiedProduct",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         // LC002 counts because account set 12 has held it; the same change to LC003, which it
         // never held, passes in the table further down.
         t.Sql("UPDATE tzqxx SET l_zqlbmx4 = NULL WHERE vc_zqdm = 'LC002'");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"1、", "tzqxx.l_zqlbmx4 为空", "LC002（鑫稳利固收增强）"}},
    // An SQLite column keeps any text; PostgreSQL's integer column refuses it (skipped there).
    {"ConfirmWithAnEmptyClassificationText",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         // Empty text must be treated like NULL. The test body skips this case by its name on
         // PostgreSQL, so a new name must be changed there too.
         t.Sql("UPDATE tzqxx SET l_zqlbmx4 = '' WHERE vc_zqdm = 'LC001'");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"1、", "LC001"}},
    {"ConfirmWithHoldingsAfterTheDay",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         // 43802 is two days after the switch day, hence the earliest date 2019-12-03 in the
         // message.
         t.Sql("INSERT INTO holdings VALUES (12, 43802, 1, 10)");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"2、", "之后（不含当日）", "持仓记录 1 条（最早 2019-12-03）"}},
    {"ConfirmWithVouchersAfterTheDay",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         t.Sql("INSERT INTO vouchers(l_ztbh, d_rq, vc_pzh, l_sh) VALUES (12, 43801, '记-0001', 0)");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"2、", "凭证 1 张（最早 2019-12-02）"}},
    {"ConfirmWithAConfirmedValuationTableAfterTheDay",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         // The last value, 1, marks the table as confirmed; the same row with 0 does not block the
         // switch.
         t.Sql("INSERT INTO valuation_tables VALUES (12, 43801, 1)");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"2、", "已确认估值表 1 张"}},
    {"ConfirmWithAVatLedgerRecordAfterTheDay",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         t.Sql("INSERT INTO vat_ledger(l_ztbh, d_rq, l_zqid, n_je) VALUES (12, 43801, 1, 5)");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"2、", "增值税台账记录 1 条"}},
    {"ConfirmWithAnOldBalanceLeft",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         // A negative balance must count too, so the rule looks for a balance other than zero. The
         // message shows it with two decimals, -12.50.
         t.Sql("UPDATE subject_balances SET n_ye = -12.5 WHERE l_ztbh = 12 AND d_rq = 43800 AND vc_kmdm = '4002.05'");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"3、", "旧分类", "4002.05 资本公积-理财产品 余额 -12.50"}},
    {"ConfirmWithoutTheIncomeSubjectOfAProductHeldTheDayBefore",
     [](SwitchRefusalTest& t) {
         t.DayComplete();
         // Product 2 is LC002. The rule looks at what was held on the day before the switch,
         // 2019-11-30.
         t.Sql("DELETE FROM spv_income_subjects WHERE l_ztbh = 12 AND l_zqid = 2");
     },
     Step::Confirm, Set12, Day, Demo::AdminUser, -6, {"4、", "前一日 2019-11-30", "末级科目", "LC002"}},
    {"ConfirmOnTheRefusalAccountSetBreaksEveryRule", Nothing, Step::Confirm, Set13, Day, Demo::AdminUser, -6,
     {"1、", "LC102", "\n2、", "持仓记录 1 条", "凭证 3 张", "已确认估值表 1 张", "增值税台账记录 1 条", "\n3、", "1101.05",
      "6111.05", "\n4、", "LC103"}},

    // Undo switch: the state.
    {"UndoWithoutASwitchInForce", [](SwitchRefusalTest& t) { t.DayComplete(); }, Step::Undo, Set12, Day,
     Demo::AdminUser, -5, {"没有正在生效的切换"}},
    {"UndoOfAnotherDate", Nothing, Step::Undo, Set14, Day + 1, Demo::AdminUser, -5,
     {"正在生效的切换日期是 2019-12-01，不是 2019-12-02"}},
    {"UndoWithoutASwitchedRecord",
     [](SwitchRefusalTest& t) {
         // Writes the date parameter without running a confirm. The date matches the request, so
         // the refusal must come from the missing record of a completed switch.
         t.Sql("UPDATE account_params SET vc_csz = '2019-12-01' WHERE l_ztbh = 12 AND vc_csdm = 'LCCP_ZGXGFLHSQHRQ'");
     },
     Step::Undo, Set12, Day, Demo::AdminUser, -5, {"没有已完成的切换记录"}},
    {"UndoWithGrantOne", [](SwitchRefusalTest& t) { t.Switched(); }, Step::Undo, Set12, Day, Demo::ClerkUser, -4,
     {"张会计", "“撤销切换”权限"}},
    // Undo switch: each rule alone.
    {"UndoWithBusinessAfterTheDay",
     [](SwitchRefusalTest& t) {
         // The switch goes first, because the rows added next would already make the confirm fail
         // on its rule 2.
         t.Switched();
         t.Sql("INSERT INTO vat_ledger(l_ztbh, d_rq, l_zqid, n_je) VALUES (12, 43801, 1, 5)");
         t.Sql("INSERT INTO valuation_tables VALUES (12, 43801, 1)");
     },
     Step::Undo, Set12, Day, Demo::AdminUser, -6, {"1、", "增值税台账记录 1 条（最早 2019-12-02），已确认估值表 1 张"}},
    {"UndoWithNewBalancesAllZero",
     [](SwitchRefusalTest& t) {
         t.Switched();
         // Must follow the switch, so that it clears the balances of that day as the switch left
         // them.
         t.Sql("UPDATE subject_balances SET n_ye = 0 WHERE l_ztbh = 12 AND d_rq = 43800");
     },
     Step::Undo, Set12, Day, Demo::AdminUser, -6, {"2、", "新分类涉及理财产品的1类、4类、6类科目余额为0"}},
    {"UndoOnTheSwitchedAccountSetBreaksBothRules", Nothing, Step::Undo, Set14, Day, Demo::AdminUser, -6,
     {"1、", "持仓记录 1 条", "\n2、"}},
};

TEST_P(SwitchRefusalTest, shouldRefuseInTheCheckAndAgainInTheExecution)
{
    const RefusalCase& c = GetParam();
    // The skip comes before setUp, whose SQL PostgreSQL would reject.
    if (std::string_view(c.name) == "ConfirmWithAnEmptyClassificationText")
        SKIP_ON_POSTGRES("an integer column of PostgreSQL holds no empty text");
    c.setUp(*this);
    const QString request = SwitchRequest(c.accountSetId, c.day);
    // Taken after the set-up and compared once after both calls, so a write by the check or by the
    // execution changes the result.
    const QString before = DatabaseDigest(Location());

    const BusinessResult checked = Call(CheckMethod(c.step), request, c.userId);
    const BusinessResult executed = Call(ExecuteMethod(c.step), request, c.userId);

    EXPECT_EQ(checked.code, c.code) << checked.message.toStdString();
    for (const char* fragment : c.fragments)
        EXPECT_TRUE(checked.message.contains(QString::fromUtf8(fragment)))
            << "missing “" << fragment << "” in: " << checked.message.toStdString();
    // Compared with the check's own answer, so the whole message must match and not just the
    // listed fragments.
    EXPECT_EQ(executed.code, checked.code);
    EXPECT_EQ(executed.message, checked.message);
    EXPECT_EQ(DatabaseDigest(Location()), before);
}

INSTANTIATE_TEST_SUITE_P(Rules, SwitchRefusalTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Facts that look like a broken rule but are not one.
struct PassingCase {
    const char* name;
    const char* sql;
};

void PrintTo(const PassingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The counterpart of the refusals: each fact lies just outside a confirm rule, so a rule made too
// broad fails here.
class SwitchRulePassTest : public DemoServerTest, public ::testing::WithParamInterface<PassingCase> {};

// Each row changes one detail of a refused case: an unconfirmed table, the switch day 43800 in
// place of a later one, a bank subject, account set 13, or a product not held.
const PassingCase Passing[] = {
    {"AnUnconfirmedValuationTableAfterTheDay", "INSERT INTO valuation_tables VALUES (12, 43801, 0)"},
    {"BusinessOnTheSwitchDayItself", "INSERT INTO vouchers(l_ztbh, d_rq, vc_pzh, l_sh) VALUES (12, 43800, '记-0009', 1)"},
    {"AnOldBalanceOfASubjectThatConcernsNoProduct",
     "INSERT INTO subject_balances VALUES (12, 43800, '1002', '银行存款', 0, 1, 0, 900)"},
    {"BusinessAfterTheDayOfAnotherAccountSet", "INSERT INTO holdings VALUES (13, 43900, 4, 1)"},
    {"AnUnclassifiedProductTheAccountSetNeverHeld", "UPDATE tzqxx SET l_zqlbmx4 = NULL WHERE vc_zqdm = 'LC003'"},
};

TEST_P(SwitchRulePassTest, shouldConfirm)
{
    // The day is completed before the fact is added, the same order as in the refusal set-ups.
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    ExecSql(Location(), QString::fromUtf8(GetParam().sql));

    // Only the check method runs, so the switch itself is not carried out here.
    const BusinessResult checked = Call(QStringLiteral("LCCP_QRQH_JY"), SwitchRequest(Set12, Day));

    EXPECT_EQ(checked.code, 0) << checked.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rules, SwitchRulePassTest, ::testing::ValuesIn(Passing),
                         [](const ::testing::TestParamInfo<PassingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace servertest
