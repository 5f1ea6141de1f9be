// The three switch steps on the demonstration's account set 12 and 2019-12-01: day's
// accounting complete, confirm, undo; the switch record, the VAT ledger and the switch-date
// parameter after each. And the question (-9) that the user may accept.
#include "ServerTestSupport.h"
#include "OpenStorage.h"

#include "AccountParams.h"
#include "DemoDatabase.h"
#include "ServerDates.h"

#include "RecordSetXml.h"
#include "SwitchInvariants.h"

namespace servertest {
namespace {

using namespace vqserver;

// The first switch invariant the database breaks, empty when all hold.
std::string BrokenInvariantOf(const StorageLocation& location)
{
    // Each check opens a server of its own on the location. The lambda hands its finding out
    // through the captured string, as nothing comes back from the transaction call here.
    BusinessServer server(OpenStorage(location));
    std::string broken;
    server.InReadTransaction([&] { broken = BrokenSwitchInvariant(server.Database()); });
    return broken;
}

// Undo, confirm and day complete all run on this one set and day. The SQL in this file writes them
// out as 12 and 43800, so a change here must be made there too.
constexpr int Set12 = Demo::SwitchAccountSet;
constexpr int Day = Demo::SwitchDay;

// Drives the steps through Call, as a client would, and then looks at the stored result by direct
// queries and by the list method.
class SwitchTransitionTest : public DemoServerTest {
protected:
    std::string BrokenInvariant() { return BrokenInvariantOf(Location()); }
    // Runs a step's check and execution; both must pass.
    void RunStep(const char* check, const char* execute, int userId = Demo::AdminUser)
    {
        // An ASSERT in this helper leaves the helper alone: a refused check skips the execution,
        // but the calling test goes on with its own expectations.
        const BusinessResult checked = Call(QString::fromLatin1(check), SwitchRequest(Set12, Day), userId);
        ASSERT_EQ(checked.code, 0) << checked.message.toStdString();
        const BusinessResult executed = Call(QString::fromLatin1(execute), SwitchRequest(Set12, Day), userId);
        ASSERT_EQ(executed.code, 0) << executed.message.toStdString();
        // Checked after each executed step, so a state that breaks an invariant between two steps
        // is caught even if a later step would mend it.
        EXPECT_EQ(BrokenInvariant(), "") << "after " << execute;
    }
    // The VAT ledger's new-classification marks of account set 12: before the day, on it.
    QString VatMarks()
    {
        // Sums the marks instead of counting rows, so "day=2" means that the marks dated 43800 add
        // up to 2. The sum before the day shows whether a step reached back into earlier entries.
        return QStringLiteral("before=%1 day=%2")
            .arg(QueryInt(Location(), QStringLiteral("SELECT SUM(l_xfl) FROM vat_ledger WHERE l_ztbh = 12 AND d_rq < 43800")))
            .arg(QueryInt(Location(), QStringLiteral("SELECT SUM(l_xfl) FROM vat_ledger WHERE l_ztbh = 12 AND d_rq = 43800")));
    }
    // d_sjc of the day's record, as the list answers it.
    double ChangeTime()
    {
        // Answers 0 when the list cannot be read or has no record of the day. As a date, 0 lies
        // far before any test run, so the caller's lower bound fails then.
        const BusinessResult listed = Call(QStringLiteral("Quorvantelix_list"), ListRequest(Set12));
        const RecordSetLoadResult loaded = ReadRecordSetXml(listed.data);
        if (!loaded)
            return 0;
        Recordset& records = *loaded.recordset;
        // This is the index of the d_qhrq column, not a day; the day sought is the constant Day.
        const int day = records.FindColumn(QStringLiteral("d_qhrq"));
        // Record positions start at 1 and include RecordCount(), unlike the field indexes, which
        // start at 0.
        for (int position = 1; position <= records.RecordCount(); ++position)
            if (static_cast<int>(records.ValueAt(day, position).ToDouble()) == Day)
                return records.ValueAt(records.FindColumn(QStringLiteral("d_sjc")), position).ToDouble();
        return 0;
    }
};

TEST_F(SwitchTransitionTest, shouldRunDayCompleteConfirmAndUndoInOrder)
{
    // Given: no record of the day and no switch in force.
    ASSERT_EQ(SwitchRecordText(Set12, Day), QString());
    ASSERT_EQ(ParamValue(Set12, SwitchDateParam()), QString());

    // The clock is read on both sides of the step, so the record's change time must fall between
    // the two readings.
    const double before = OleDate::Now();
    RunStep("LCCP_DRZWWC_JY", "LCCP_DRZWWC_ZX");
    const double after = OleDate::Now();
    EXPECT_EQ(SwitchRecordText(Set12, Day), "l_ztbh=12 l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=0 l_cxwc=0 VC_MAKER=1");
    // These dates count days, so a second is 1/86400, about 0.0000116. Widening both bounds by it
    // lets a time kept to the whole second pass.
    const double second = 1.0 / 86400;
    EXPECT_GE(ChangeTime(), before - second);
    EXPECT_LE(ChangeTime(), after + second);
    // Day complete alone puts nothing in force: the parameter stays empty and no ledger entry is
    // marked until the confirm.
    EXPECT_EQ(ParamValue(Set12, SwitchDateParam()), QString());
    EXPECT_EQ(VatMarks(), "before=0 day=0");

    RunStep("LCCP_QRQH_JY", "LCCP_QRQH_ZX");
    EXPECT_EQ(SwitchRecordText(Set12, Day), "l_ztbh=12 l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=1 l_cxwc=0 VC_MAKER=1");
    EXPECT_EQ(ParamValue(Set12, SwitchDateParam()), "2019-12-01");
    // The confirm marks entries of the switch day and leaves the earlier ones alone.
    EXPECT_EQ(VatMarks(), "before=0 day=2");

    // Another user undoes the switch, so VC_MAKER going from 1 to 3 shows that the record takes
    // the user of the latest step.
    RunStep("LCCP_CXQH_JY", "LCCP_CXQH_ZX", Demo::ReviewerUser);
    // The undo clears l_qhwc and sets l_cxwc but keeps l_drzwwc, which is why a new confirm needs
    // no second day complete.
    EXPECT_EQ(SwitchRecordText(Set12, Day), "l_ztbh=12 l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=0 l_cxwc=1 VC_MAKER=3");
    EXPECT_EQ(ParamValue(Set12, SwitchDateParam()), QString());
    EXPECT_EQ(VatMarks(), "before=0 day=0");
}

TEST_F(SwitchTransitionTest, shouldOfferOnlyUndoWhileTheSwitchIsInForce)
{
    RunStep("LCCP_DRZWWC_JY", "LCCP_DRZWWC_ZX");
    RunStep("LCCP_QRQH_JY", "LCCP_QRQH_ZX");

    EXPECT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day)).code, -5);
    // Calls the execution without its check, to show that it refuses by itself and does not rely
    // on the client having asked first.
    EXPECT_EQ(Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day)).code, -5);
    EXPECT_EQ(Call(QStringLiteral("LCCP_CXQH_JY"), SwitchRequest(Set12, Day)).code, 0);
}

TEST_F(SwitchTransitionTest, shouldConfirmAgainAfterAnUndo)
{
    RunStep("LCCP_DRZWWC_JY", "LCCP_DRZWWC_ZX");
    RunStep("LCCP_QRQH_JY", "LCCP_QRQH_ZX");
    RunStep("LCCP_CXQH_JY", "LCCP_CXQH_ZX");

    RunStep("LCCP_QRQH_JY", "LCCP_QRQH_ZX");

    // The second confirm sets l_cxwc back to 0; with both flags at 1 the record would count as
    // switched and undone at once.
    EXPECT_EQ(SwitchRecordText(Set12, Day), "l_ztbh=12 l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=1 l_cxwc=0 VC_MAKER=1");
    EXPECT_EQ(ParamValue(Set12, SwitchDateParam()), "2019-12-01");
}

TEST_F(SwitchTransitionTest, shouldMarkTheVouchersNotDoneWhileOldBalancesRemain)
{
    // Leaves a balance of 15 on subject 6111.05 on the switch day. Day complete must still pass,
    // but with l_lccpqhpzwc at 0 where the untouched data gives 1.
    ExecSql(Location(), QStringLiteral("UPDATE subject_balances SET n_ye = 15 WHERE l_ztbh = 12 AND d_rq = 43800 "
                                           "AND vc_kmdm = '6111.05'"));

    RunStep("LCCP_DRZWWC_JY", "LCCP_DRZWWC_ZX");

    EXPECT_EQ(SwitchRecordText(Set12, Day), "l_ztbh=12 l_drzwwc=1 l_lccpqhpzwc=0 l_qhwc=0 l_cxwc=0 VC_MAKER=1");
}

TEST_F(SwitchTransitionTest, shouldAskAboutUnauditedVouchersAndStillExecuteWhenAccepted)
{
    constexpr int Set13 = Demo::RefusalAccountSet;
    // Day + 1 is 43801, 2019-12-02. RunStep does not fit here, because it demands code 0 from the
    // check and this one answers with a question.
    const BusinessResult checked = Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set13, Day + 1));
    EXPECT_EQ(checked.code, -9);
    EXPECT_TRUE(checked.message.contains(QStringLiteral("2 张凭证尚未审核：记-0002、记-0003")))
        << checked.message.toStdString();
    EXPECT_TRUE(checked.message.contains(QStringLiteral("确定要完成当日账务吗")));
    // The check has written nothing: while the question is open there is no record of the day.
    EXPECT_EQ(SwitchRecordText(Set13, Day + 1), QString());

    // Accepting needs no extra flag: the client sends the same request to the execution, which
    // does not ask again.
    const BusinessResult executed = Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set13, Day + 1));

    EXPECT_EQ(executed.code, 0) << executed.message.toStdString();
    EXPECT_EQ(SwitchRecordText(Set13, Day + 1), "l_ztbh=13 l_drzwwc=1 l_lccpqhpzwc=1 l_qhwc=0 l_cxwc=0 VC_MAKER=1");
}

TEST_F(SwitchTransitionTest, shouldNotAskWhenTheDaysVouchersAreAudited)
{
    // Audits every voucher of the set, which removes the reason for the question in the test
    // above.
    ExecSql(Location(), QStringLiteral("UPDATE vouchers SET l_sh = 1 WHERE l_ztbh = 13"));

    EXPECT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Demo::RefusalAccountSet, Day + 1)).code, 0);
}

TEST_F(SwitchTransitionTest, shouldListTheSwitchRecordsOfOneAccountSetWithTheirFieldTypes)
{
    const BusinessResult listed = Call(QStringLiteral("Quorvantelix_list"), ListRequest(Set12));
    ASSERT_EQ(listed.code, 0);
    const RecordSetLoadResult loaded = ReadRecordSetXml(listed.data);
    ASSERT_TRUE(loaded.Ok()) << loaded.description.toStdString();
    Recordset& records = *loaded.recordset;

    QStringList fields;
    for (int c = 0; c < records.FieldCount(); ++c)
        fields.append(records.Fields().Item(c).Name());
    // Compares names and order together, so adding, renaming or moving a field fails here.
    EXPECT_EQ(fields.join(u','), "l_id,l_ztbh,d_qhrq,l_drzwwc,l_lccpqhpzwc,l_qhwc,l_cxwc,VC_MAKER,d_sjc");
    // The two seeded records lie on other days than 2019-12-01, so the step tests can start
    // without a record of their day.
    EXPECT_EQ(FlattenRecords(listed.data, {"l_ztbh", "d_qhrq", "l_drzwwc", "l_qhwc", "l_cxwc", "VC_MAKER"}),
              "l_ztbh=12 d_qhrq=2019-10-31 l_drzwwc=1 l_qhwc=0 l_cxwc=0 VC_MAKER=1 | "
              "l_ztbh=12 d_qhrq=2019-11-15 l_drzwwc=1 l_qhwc=0 l_cxwc=1 VC_MAKER=3");
    // The types are read back from the XML, so this shows that dates arrive as dates and not as
    // bare numbers.
    EXPECT_EQ(records.ValueAt(records.FindColumn(QStringLiteral("d_qhrq")), 1).Type(), VarType::DateTime);
    EXPECT_EQ(records.ValueAt(records.FindColumn(QStringLiteral("d_sjc")), 1).Type(), VarType::DateTime);
    EXPECT_EQ(records.ValueAt(records.FindColumn(QStringLiteral("l_id")), 1).Type(), VarType::Integer);
    EXPECT_EQ(records.ValueAt(records.FindColumn(QStringLiteral("VC_MAKER")), 1).Type(), VarType::String);
}

TEST_F(SwitchTransitionTest, shouldAnswerAnEmptyRecordSetForAnAccountSetWithoutRecords)
{
    ExecSql(Location(), QStringLiteral("DELETE FROM switch_records WHERE l_ztbh = 12"));

    const BusinessResult listed = Call(QStringLiteral("Quorvantelix_list"), ListRequest(Set12));

    ASSERT_EQ(listed.code, 0);
    const RecordSetLoadResult loaded = ReadRecordSetXml(listed.data);
    ASSERT_TRUE(loaded.Ok());
    EXPECT_EQ(loaded.recordset->RecordCount(), 0);
    // The nine fields must come through even without a row, so that a client can still set up its
    // columns.
    EXPECT_EQ(loaded.recordset->FieldCount(), 9);
}

// The invariants hold on the demonstration, and each one can fail.
struct BrokenState {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* damage;
    const char* broken;   // in the description
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const BrokenState& c, std::ostream* os)
{
    *os << c.name;
}

class SwitchInvariantTest : public DemoServerTest, public ::testing::WithParamInterface<BrokenState> {};

TEST_P(SwitchInvariantTest, shouldNameWhatIsBroken)
{
    // The database must be sound before the damage, or the finding below could have another cause.
    ASSERT_EQ(BrokenInvariantOf(Location()), "");
    ExecSql(Location(), QString::fromUtf8(GetParam().damage));

    const std::string broken = BrokenInvariantOf(Location());

    EXPECT_NE(broken.find(GetParam().broken), std::string::npos) << broken;
}

// Each case does one piece of damage. Most use set 14, which has a switched record to contradict;
// SwitchDateWithoutRecord needs set 12, which has none.
INSTANTIATE_TEST_SUITE_P(
    States, SwitchInvariantTest,
    ::testing::Values(
        BrokenState{"FlagTwo", "UPDATE switch_records SET l_cxwc = 2 WHERE l_ztbh = 12", "neither 0 nor 1"},
        BrokenState{"SwitchedAndUndone", "UPDATE switch_records SET l_cxwc = 1 WHERE l_ztbh = 14", "switched but"},
        BrokenState{"TwoSwitched",
                    "INSERT INTO switch_records(l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc) VALUES (14, 43801, 1, 1, 1)",
                    "more than one"},
        BrokenState{"SwitchDateWithoutRecord",
                    "UPDATE account_params SET vc_csz = '2019-12-01' WHERE l_ztbh = 12 AND vc_csdm = 'LCCP_ZGXGFLHSQHRQ'",
                    "without a switched record"},
        BrokenState{"SwitchDateOfAnotherDay",
                    "UPDATE account_params SET vc_csz = '2019-12-02' WHERE l_ztbh = 14 AND vc_csdm = 'LCCP_ZGXGFLHSQHRQ'",
                    "is not the switched record's date"},
        BrokenState{"VatNotCarried", "UPDATE vat_ledger SET l_xfl = 0 WHERE l_ztbh = 14 AND d_rq = 43800", "VAT ledger"}),
    [](const ::testing::TestParamInfo<BrokenState>& info) { return std::string(info.param.name); });

} // namespace
} // namespace servertest
