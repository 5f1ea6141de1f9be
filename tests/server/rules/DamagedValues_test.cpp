// Values a damaged database holds: the list and parameter methods answer a clear error that
// names the table, the row and the field, instead of showing a changed value.
#include "ServerTestSupport.h"

#include "DemoDatabase.h"

#include <map>
#include <ostream>
#include <string>

namespace servertest {
namespace {

using namespace vqserver;

// Writes one damaged value straight into the demonstration database with SQL, calls a method that
// reads it, and expects an error in place of data. Each case pairs the damage with the method, the
// request and the pieces of text the message must hold. On PostgreSQL the case's name looks up
// another statement for the same damage, and a case with no entry is skipped. The last test stands
// apart: there the overlong value comes from the caller, so the answer is a bad request.
struct DamagedCase {
    const char* name;
    const char* damage;    // SQL run on the demonstration database
    const char* method;
    QString request;
    QStringList fragments;   // all in the answer's message
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedValueTest : public DemoServerTest, public ::testing::WithParamInterface<DamagedCase> {};

// Limits the damage to one row, so the message has a single row to name. The leading blank
// matters, as this is appended directly to a SET clause.
const char* const FirstRecordOf12 = " WHERE l_id = (SELECT MIN(l_id) FROM switch_records WHERE l_ztbh = 12)";

// The damages as PostgreSQL's SQL writes them. The others cannot be stored in its typed
// columns at all (a text in an integer column, a NUL, bytes that are not UTF-8).
const std::map<std::string, std::string> PgDamages = {
    {"DateOutOfRange", std::string("UPDATE switch_records SET d_qhrq = -5") + FirstRecordOf12},
    {"FlagTwo", std::string("UPDATE switch_records SET l_qhwc = 2") + FirstRecordOf12},
    {"MakerWithEscape", std::string("UPDATE switch_records SET vc_maker = chr(27) || '[31m'") + FirstRecordOf12},
    {"MakerWiderThanItsField", std::string("UPDATE switch_records SET vc_maker = lpad('1', 40, '0')") + FirstRecordOf12},
    {"ParamValueWiderThanTheAnswer",
     "INSERT INTO account_params(l_ztbh, vc_csdm, vc_csz) VALUES (12, 'NOTE', lpad('1', 700, '0'))"},
    {"CodeWithAControlCharacter", "INSERT INTO param_encryption(vc_csdm, l_jmfs) VALUES ('A' || chr(1), 1)"},
    {"CipherOfBytesThatAreNoText",
     "UPDATE account_params SET vc_csz = 'aVdB+bCszDn496ktPcEvUg==', l_keyuser = 2 WHERE vc_csdm = 'TGH_ZH'"},
};

TEST_P(DamagedValueTest, shouldAnswerAnErrorNamingTheRowAndTheField)
{
    const DamagedCase& c = GetParam();
    // A copy, since the PostgreSQL statement may replace it below.
    std::string damage = c.damage;
    if (OnPostgres()) {
        // The name is the link between the two lists: renaming a case without its entry in
        // PgDamages turns it into a skipped test there.
        const auto found = PgDamages.find(c.name);
        if (found == PgDamages.end())
            GTEST_SKIP() << "PostgreSQL's typed columns cannot hold this damage";
        damage = found->second;
    }
    // Written past the server's methods, so none of their checks on input get in the way of the
    // damage.
    ExecSql(Location(), QString::fromStdString(damage));

    const BusinessResult result = Call(QString::fromLatin1(c.method), c.request);

    EXPECT_EQ(result.code, -11) << result.message.toStdString();
    // One bad value withholds the whole answer; the intact rows are not returned beside the error.
    EXPECT_TRUE(result.data.isEmpty());
    for (const QString& fragment : c.fragments)
        EXPECT_TRUE(result.message.contains(fragment)) << fragment.toStdString() << " in " << result.message.toStdString();
}

const char* const List = "Quorvantelix_list";
const char* const Param = "Get_Account_SysParam";
const char* const Table = "Get_SysParam_Encrypt";
// Builds the whole statement from one assignment: "l_qhwc = 2" becomes "UPDATE switch_records SET
// l_qhwc = 2 WHERE l_id = (...)".
std::string Damage(const char* set)
{
    return std::string("UPDATE switch_records SET ") + set + FirstRecordOf12;
}

// These strings are named constants because the cases keep only their c_str() pointers; a
// temporary would be gone before the test runs.
const std::string TextDate = Damage("d_qhrq = 'abc'");
// The column keeps the half day as it is; cutting it to 43770 would show a plausible but wrong
// date.
const std::string FractionalDate = Damage("d_qhrq = 43770.5");
const std::string DateOutOfRange = Damage("d_qhrq = -5");
const std::string FlagText = Damage("l_drzwwc = 'x'");
const std::string FlagTwo = Damage("l_qhwc = 2");
const std::string MomentText = Damage("d_sjc = 'yesterday'");
// The NUL sits in the middle, so code that reads the value as a C string would see just "1" and
// miss the rest.
const std::string MakerWithNul = Damage("vc_maker = '1' || char(0) || '2'");
// Character 27 is ESC, the U+001B in the expected message; followed by "[31m" it would switch a
// terminal's text to red.
const std::string MakerWithEscape = Damage("vc_maker = char(27) || '[31m'");
// Pads the 1 with 39 zeros to 40 characters, the width the expected message has to mention.
const std::string MakerTooWide = Damage("vc_maker = printf('%040d', 1)");
// C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte (80 to BF), so the text
// cannot be decoded.
const std::string MakerNotUtf8 = Damage("vc_maker = CAST(x'C328' AS TEXT)");

// Where a row can be told by its key, the fragments include it, as in "l_ztbh=12, vc_csdm=NOTE".
// The damaged l_jmfs is tried twice, through the method that answers the whole table and through
// the one that asks for that parameter, since both have to notice it.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedValueTest,
    ::testing::Values(
        DamagedCase{"DateAsText", TextDate.c_str(), List, ListRequest(12), {"switch_records", "l_id=", "d_qhrq", "abc"}},
        DamagedCase{"DateWithAFraction", FractionalDate.c_str(), List, ListRequest(12), {"d_qhrq", "不是有效的日期"}},
        DamagedCase{"DateOutOfRange", DateOutOfRange.c_str(), List, ListRequest(12), {"d_qhrq"}},
        DamagedCase{"FlagAsText", FlagText.c_str(), List, ListRequest(12), {"l_drzwwc", "不是 0 或 1", "x"}},
        DamagedCase{"FlagTwo", FlagTwo.c_str(), List, ListRequest(12), {"l_qhwc"}},
        DamagedCase{"TimeAsText", MomentText.c_str(), List, ListRequest(12), {"d_sjc", "yesterday"}},
        DamagedCase{"MakerWithNul", MakerWithNul.c_str(), List, ListRequest(12), {"switch_records", "vc_maker", "U+0000"}},
        DamagedCase{"MakerWithEscape", MakerWithEscape.c_str(), List, ListRequest(12), {"vc_maker", "U+001B"}},
        DamagedCase{"MakerWiderThanItsField", MakerTooWide.c_str(), List, ListRequest(12), {"vc_maker", "40"}},
        DamagedCase{"MakerNotUtf8", MakerNotUtf8.c_str(), List, ListRequest(12), {"vc_maker", "UTF-8"}},
        DamagedCase{"ParamValueWithNul",
                    "INSERT INTO account_params(l_ztbh, vc_csdm, vc_csz) VALUES (12, 'NOTE', 'a' || char(0) || 'b')", Param,
                    ParamRequest(12, QStringLiteral("NOTE")), {"account_params", "l_ztbh=12, vc_csdm=NOTE", "vc_csz", "U+0000"}},
        DamagedCase{"ParamValueWiderThanTheAnswer",
                    "INSERT INTO account_params(l_ztbh, vc_csdm, vc_csz) VALUES (12, 'NOTE', printf('%0700d', 1))", Param,
                    ParamRequest(12, QStringLiteral("NOTE")), {"vc_csz", "700"}},
        DamagedCase{"CipherOfBytesThatAreNoText",
                    "UPDATE account_params SET vc_csz = 'aVdB+bCszDn496ktPcEvUg==', l_keyuser = 2 WHERE vc_csdm = 'TGH_ZH'",
                    Param, ParamRequest(12, QStringLiteral("TGH_ZH")), {"TGH_ZH", "解密后不是有效的文本"}},
        DamagedCase{"KeyUserAsText", "UPDATE account_params SET l_keyuser = 'admin' WHERE vc_csdm = 'TGH_ZH'", Param,
                    ParamRequest(12, QStringLiteral("TGH_ZH")), {"account_params", "l_keyuser"}},
        DamagedCase{"ModeAsText", "UPDATE param_encryption SET l_jmfs = 'two' WHERE vc_csdm = 'ZJJK_ZH'", Table,
                    QString(), {"param_encryption", "vc_csdm=ZJJK_ZH", "l_jmfs"}},
        DamagedCase{"ModeOfTheAskedParamAsText", "UPDATE param_encryption SET l_jmfs = 'two' WHERE vc_csdm = 'ZJJK_ZH'",
                    Param, ParamRequest(12, QStringLiteral("ZJJK_ZH")), {"param_encryption", "l_jmfs"}},
        DamagedCase{"CodeWithAControlCharacter", "INSERT INTO param_encryption(vc_csdm, l_jmfs) VALUES ('A' || char(1), 1)",
                    Table, QString(), {"param_encryption", "vc_csdm", "U+0001"}}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Uses the fixture without a parameter, as no stored value is damaged here.
TEST_F(DemoServerTest, shouldRefuseADefaultLongerThanAnyValueAsABadRequest)
{
    // The third argument is the Default, here 256 characters long; the parameter name itself is an
    // ordinary one.
    const BusinessResult result =
        Call(QStringLiteral("Get_Account_SysParam"), ParamRequest(12, QStringLiteral("NOTE"), QString(256, u'x')));

    // Code -1 and not -11: the caller can correct this value, whereas -11 reports one held in the
    // database.
    EXPECT_EQ(result.code, -1) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("Default 过长")));
}

} // namespace
} // namespace servertest
