// Requests the server must refuse without writing anything: malformed XML, unknown methods,
// missing or non-numeric attributes, ids that do not exist, quotes and markup in values.
#include "ServerTestSupport.h"

#include "DemoDatabase.h"

#include <ostream>

namespace servertest {
namespace {

// Runs each row of Cases through one parameterised test: digest the demonstration database, send
// the method and request, check the answer, then digest again to see that nothing moved. A row
// states the whole expectation, so another refusal needs a row and no code. Three further tests
// stand on their own. Two cover a user id that is missing, when connecting and after it; the last
// sends a request that must be accepted, so that strict parsing does not start refusing ordinary
// XML.
struct BadRequestCase {
    const char* name;
    const char* method;
    const char* request;
    // Must match exactly: in these rows -1 is a request that cannot be read or holds a bad value,
    // -2 an unknown method, -3 an account set that does not exist.
    int code;
    // Substring looked for in the message. Many rows share the code -1, so the code alone does not
    // say which check refused.
    const char* fragment;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure prints the raw bytes of the struct.
void PrintTo(const BadRequestCase& c, std::ostream* os)
{
    *os << c.name;
}

// The twenty-digit number does not fit 64 bits and is answered as not an integer, while -12 parses
// and fails the range check instead. The XML parser turns &quot; into a real quote before the
// value is checked. Names become test names, so they must be unique and made of letters, digits or
// underscores.
const BadRequestCase Cases[] = {
    {"UnknownMethod", "LCCP_DROP_TABLES", R"(<Param l_ztbh="12" d_rq="43800"/>)", -2, "未知的业务方法：LCCP_DROP_TABLES"},
    {"MethodNameInOtherCase", "lccp_qrqh_zx", R"(<Param l_ztbh="12" d_rq="43800"/>)", -2, "未知的业务方法"},
    {"EmptyRequest", "LCCP_QRQH_ZX", "", -1, "不是有效的XML"},
    {"MalformedXml", "LCCP_QRQH_ZX", R"(<Param l_ztbh="12" d_rq="43800">)", -1, "不是有效的XML"},
    {"TruncatedAttribute", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="12)", -1, "不是有效的XML"},
    {"WrongRootElement", "LCCP_DRZWWC_ZX", R"(<Params l_ztbh="12" d_rq="43800"/>)", -1, "根元素应为 <Param>"},
    {"ListWithSwitchRoot", "Quorvantelix_list", R"(<Param FundID="12" Verify="0"/>)", -1, "根元素应为 <Params>"},
    {"MissingAccountSet", "LCCP_DRZWWC_ZX", R"(<Param d_rq="43800"/>)", -1, "缺少属性 l_ztbh"},
    {"MissingDate", "LCCP_QRQH_ZX", R"(<Param l_ztbh="12"/>)", -1, "缺少属性 d_rq"},
    {"NonNumericAccountSet", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="twelve" d_rq="43800"/>)", -1, "l_ztbh 应为整数"},
    {"FractionalDate", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="12" d_rq="43800.5"/>)", -1, "d_rq 应为整数"},
    {"NumberWithSpaces", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh=" 12" d_rq="43800"/>)", -1, "l_ztbh 应为整数"},
    {"HugeNumber", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="99999999999999999999" d_rq="43800"/>)", -1, "l_ztbh 应为整数"},
    {"NegativeAccountSet", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="-12" d_rq="43800"/>)", -1, "l_ztbh 超出范围"},
    {"DateBeforeTheFirstDay", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="12" d_rq="0"/>)", -1, "d_rq 超出范围"},
    {"QuoteInjectedIntoTheAccountSet", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="12&quot; OR 1=1 --" d_rq="43800"/>)", -1,
     "l_ztbh 应为整数"},
    {"SqlInTheAccountSet", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="12; DELETE FROM switch_records" d_rq="43800"/>)", -1,
     "l_ztbh 应为整数"},
    {"AccountSetThatDoesNotExist", "LCCP_DRZWWC_ZX", R"(<Param l_ztbh="77" d_rq="43800"/>)", -3, "账套 77 不存在"},
    {"ListOfAnAccountSetThatDoesNotExist", "Quorvantelix_list", R"(<Params FundID="77" Verify="0"/>)", -3,
     "账套 77 不存在"},
    {"ListWithoutVerify", "Quorvantelix_list", R"(<Params FundID="12"/>)", -1, "缺少属性 Verify"},
    {"ListWithVerifyTwo", "Quorvantelix_list", R"(<Params FundID="12" Verify="2"/>)", -1, "Verify 超出范围"},
    {"HistoryOfAnAccountSetThatDoesNotExist", "Quorvantelix_history", R"(<Params FundID="77"/>)", -3, "账套 77 不存在"},
    {"HistoryWithoutFundID", "Quorvantelix_history", R"(<Params/>)", -1, "缺少属性 FundID"},
    {"HistoryWithATextDate", "Quorvantelix_history", R"(<Params FundID="12" DateFrom="2019-12-01"/>)", -1,
     "DateFrom 应为整数"},
    {"HistoryEndingBeforeItStarts", "Quorvantelix_history", R"(<Params FundID="12" DateFrom="43801" DateTo="43800"/>)",
     -1, "DateFrom 晚于截止日期 DateTo"},
    {"ParamWithAQuoteInTheDefault", "Get_Account_SysParam",
     R"(<Param FundID="12" Param="LCCP_ZGXGFLHSQHRQ" Default="x&quot;y" Desc=""/>)", -1, "Default 含有不允许的字符"},
    {"ParamWithMarkupInTheName", "Get_Account_SysParam", R"(<Param FundID="12" Param="&lt;b&gt;" Default="" Desc=""/>)",
     -1, "Param 含有不允许的字符"},
    {"ParamWithAnApostropheInTheName", "Get_Account_SysParam", R"(<Param FundID="12" Param="A'B" Default="" Desc=""/>)",
     -1, "Param 含有不允许的字符"},
    {"ParamNameWithSpaces", "Get_Account_SysParam", R"(<Param FundID="12" Param="A B" Default="" Desc=""/>)", -1,
     "参数名“A B”无效"},
    {"ParamWithoutDefault", "Get_Account_SysParam", R"(<Param FundID="12" Param="LCCP_ZGXGFLHSQHRQ"/>)", -1,
     "缺少属性 Default"},
    {"ParamOfAnAccountSetThatDoesNotExist", "Get_Account_SysParam",
     R"(<Param FundID="5" Param="LCCP_ZGXGFLHSQHRQ" Default="" Desc=""/>)", -3, "账套 5 不存在"},
    {"AccountSetTwice", "LCCP_QRQH_ZX", R"(<Param l_ztbh="12" l_ztbh="14" d_rq="43800"/>)", -1, "属性 l_ztbh 出现了不止一次"},
    {"ListFundTwice", "Quorvantelix_list", R"(<Params FundID="13" Verify="0" FundID="12"/>)", -1, "属性 FundID 出现了不止一次"},
    {"UnreadAttributeTwice", "LCCP_DRZWWC_JY", R"(<Param l_ztbh="12" d_rq="43800" x="1" x="2"/>)", -1, "属性 x 出现了不止一次"},
    {"DoctypeWithAnEntity", "LCCP_DRZWWC_ZX",
     R"(<!DOCTYPE Param [<!ENTITY x "12">]><Param l_ztbh="&x;" d_rq="43800"/>)", -1, ""},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class BadRequestTest : public DemoServerTest, public ::testing::WithParamInterface<BadRequestCase> {};

TEST_P(BadRequestTest, shouldRefuseAndWriteNothing)
{
    const BadRequestCase& c = GetParam();
    // Must be taken before the call, as it is the state the last check compares with.
    const QString before = DatabaseDigest(Location());

    const BusinessResult result = Call(QString::fromUtf8(c.method), QString::fromUtf8(c.request));

    EXPECT_EQ(result.code, c.code) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.fragment))) << result.message.toStdString();
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_TRUE(result.data.isEmpty());
    EXPECT_EQ(DatabaseDigest(Location()), before);
}

// Names each test after its row instead of its index, so a filter for one case still works when
// rows are added above it.
INSTANTIATE_TEST_SUITE_P(Requests, BadRequestTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<BadRequestCase>& info) { return std::string(info.param.name); });

using ConnectionGateTest = DemoServerTest;

TEST_F(ConnectionGateTest, shouldRefuseAConnectionForAUserThatDoesNotExist)
{
    // The id 42 must stay unused in the demonstration data, or the constructor would succeed and
    // nothing would be thrown.
    EXPECT_THROW(EmbeddedServerConnection(Location(), 42), std::runtime_error);
}

TEST_F(ConnectionGateTest, shouldRefuseEveryMethodForAUserRemovedAfterLogin)
{
    // Connect before the user is deleted: a connection for a missing user is already refused in
    // the constructor, as the test above shows.
    EmbeddedServerConnection& viewer = As(vqserver::Demo::ViewerUser);
    // Grants go first, so that no grant is left pointing at a removed user. The literal 4 is the
    // id of Demo::ViewerUser and must follow it.
    ExecSql(Location(), QStringLiteral("DELETE FROM grants WHERE l_user = 4; DELETE FROM users WHERE l_id = 4"));

    const BusinessResult result = viewer.Call(QStringLiteral("Get_SysParam_Encrypt"), QString());

    EXPECT_EQ(result.code, -3);
    // Code -3 also stands for a missing account set, so the text is needed to show that the user
    // was the reason.
    EXPECT_TRUE(result.message.contains(QStringLiteral("用户 4 不存在")));
}

TEST_F(ConnectionGateTest, shouldAcceptARequestWithAnXmlDeclarationAndWhitespace)
{
    // The declaration has to be the first thing in the text, as XML allows nothing before it; the
    // line break and blanks come after it, around the root element.
    const BusinessResult result =
        Call(QStringLiteral("LCCP_DRZWWC_JY"),
             QStringLiteral("<?xml version=\"1.0\"?>\n  <Param l_ztbh=\"12\" d_rq=\"43800\" />\n"));

    EXPECT_EQ(result.code, 0) << result.message.toStdString();
}

} // namespace
} // namespace servertest
