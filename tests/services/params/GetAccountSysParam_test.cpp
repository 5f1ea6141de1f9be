// Reading an account system parameter: the request text, the value taken from the answer,
// and a failed request.
#include "ParamsTestSupport.h"

#include <QXmlStreamReader>

namespace {

// One read and the request it must cause, seen from both sides: expectedRequest is the raw text
// with its escapes, expectedParamAttribute the name after an XML reader has undone them. For the
// name a&b the first would hold A&amp;B and the second A&B.
struct RequestCase {
    const char* name;
    int accountSetId;
    QString param;
    QString defaultValue;
    QString expectedRequest;
    QString expectedParamAttribute;   // what a server's XML reader finds in Param
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// RequestCase; without it a failure would print the struct's raw bytes.
void PrintTo(const RequestCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParamRequestText : public ParamsTest, public ::testing::WithParamInterface<RequestCase> {};

// "FundID|Param|Default|Desc" as an XML reader finds them in a request.
QString AttributesRead(const QString& request)
{
    QXmlStreamReader reader(request);
    // Steps over the document start to the first element. atEnd() also turns true on a parse
    // error, so a malformed request ends the loop instead of spinning.
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList values;
    // The order is fixed because the result is compared as one text. An absent attribute joins as
    // nothing, just like an empty one; the exact-text test is what tells the two apart.
    for (const char* name : {"FundID", "Param", "Default", "Desc"})
        values << attributes.value(QLatin1StringView(name)).toString();
    return values.join(u'|');
}

TEST_P(ParamRequestText, shouldSendTheRequestTextExactly)
{
    const RequestCase& c = GetParam();
    QString value;
    // No answer is scripted here: the fixture's initial paramAnswer, one record with an empty
    // text, lets the read finish normally.
    GetAccountSysParam(c.accountSetId, c.param, c.defaultValue, value);
    // An assertion that stops the test, since front() on an empty list is undefined.
    ASSERT_EQ(ParamRequests().size(), 1);
    EXPECT_EQ(ParamRequests().front(), c.expectedRequest);
}

TEST_P(ParamRequestText, shouldLetTheServerReadBackTheNameAndDefault)
{
    const RequestCase& c = GetParam();
    QString value;
    GetAccountSysParam(c.accountSetId, c.param, c.defaultValue, value);
    ASSERT_EQ(ParamRequests().size(), 1);
    // The number is filled in first, then both texts in a single arg() call. Chained calls would
    // substitute inside inserted text: in PlaceholdersStayText the default "%2%3" must come out as
    // it is, giving "1|P%1|%2%3|". The closing bar stands before the empty Desc.
    EXPECT_EQ(AttributesRead(ParamRequests().front()),
              QStringLiteral("%1|%2|%3|").arg(c.accountSetId).arg(c.expectedParamAttribute, c.defaultValue));
}

// The markup cases also pin the order of the steps: the name is capitalised before it is escaped,
// otherwise &amp; would go out as &AMP;, which is no XML entity. The default is escaped but keeps
// its case. Text that already looks escaped is escaped once more, so "&amp;" travels as
// "&amp;amp;" and reads back as "&amp;". The lambda makes each name part of the test's name, so
// names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamRequestText,
    ::testing::Values(
        RequestCase{"LowerCaseNameSentInCapitals", 12, QStringLiteral("lccp_zgxgflhsqhrq"), QString(),
                    QStringLiteral(R"(<Param FundID="12" Param="LCCP_ZGXGFLHSQHRQ" Default="" Desc=""/>)"),
                    QStringLiteral("LCCP_ZGXGFLHSQHRQ")},
        RequestCase{"DefaultSentUnchanged", 7, QStringLiteral("Lccp_Rq2"), QStringLiteral("2019-12-01 abc"),
                    QStringLiteral(R"(<Param FundID="7" Param="LCCP_RQ2" Default="2019-12-01 abc" Desc=""/>)"),
                    QStringLiteral("LCCP_RQ2")},
        RequestCase{"NegativeAccountSetInDecimal", -3, QStringLiteral("X"), QStringLiteral("0"),
                    QStringLiteral(R"(<Param FundID="-3" Param="X" Default="0" Desc=""/>)"), QStringLiteral("X")},
        RequestCase{"OnlyAsciiLettersCapitalised", 1, QStringLiteral("ab_é中z9"), QStringLiteral("é"),
                    QStringLiteral(R"(<Param FundID="1" Param="AB_é中Z9" Default="é" Desc=""/>)"),
                    QStringLiteral("AB_é中Z9")},
        RequestCase{"PlaceholdersStayText", 1, QStringLiteral("P%1"), QStringLiteral("%2%3"),
                    QStringLiteral(R"(<Param FundID="1" Param="P%1" Default="%2%3" Desc=""/>)"),
                    QStringLiteral("P%1")},
        RequestCase{"MarkupInNameEscaped", 1, QStringLiteral(R"(a&b<c>"d'e)"), QString(),
                    QStringLiteral(R"(<Param FundID="1" Param="A&amp;B&lt;C&gt;&quot;D&apos;E" Default="" Desc=""/>)"),
                    QStringLiteral(R"(A&B<C>"D'E)")},
        RequestCase{"MarkupInDefaultEscaped", 1, QStringLiteral("p"), QStringLiteral(R"(x&y<z>"'w)"),
                    QStringLiteral(R"(<Param FundID="1" Param="P" Default="x&amp;y&lt;z&gt;&quot;&apos;w" Desc=""/>)"),
                    QStringLiteral("P")},
        RequestCase{"EscapedTextEscapedAgain", 1, QStringLiteral("p"), QStringLiteral("&amp;"),
                    QStringLiteral(R"(<Param FundID="1" Param="P" Default="&amp;amp;" Desc=""/>)"),
                    QStringLiteral("P")},
        RequestCase{"AttributeBreakoutStaysInside", 1, QStringLiteral(R"(p" Default="x)"), QString(),
                    QStringLiteral(R"(<Param FundID="1" Param="P&quot; DEFAULT=&quot;X" Default="" Desc=""/>)"),
                    QStringLiteral(R"(P" DEFAULT="X)")}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    BusinessResult answer;
    QString expectedValue;   // with the default "默认"
    // Read only by ParamAnswerValue. The unreadable cases put 0 here, while their test expects
    // ParamAnswerUnreadable for all of them.
    int expectedCode;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParamAnswerValue : public ParamsTest, public ::testing::WithParamInterface<AnswerCase> {};

// Only the first cell holds "第一"; a read that took the wrong record would show "第二", one that took
// the wrong field "说明".
BusinessResult TwoByTwoAnswer()
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSZ"), adVarWChar, 0, 0, 20);
    builder.AddField(QStringLiteral("VC_SM"), adVarWChar, 0, 0, 20);
    builder.AppendRow({Variant(QStringLiteral("第一")), Variant(QStringLiteral("说明"))});
    builder.AppendRow({Variant(QStringLiteral("第二")), Variant(QStringLiteral("说明"))});
    return AnswerOf(*builder.Finish());
}

BusinessResult IntegerAnswer(int value)
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("L_CSZ"), adInteger);
    builder.AppendRow({Variant(value)});
    return AnswerOf(*builder.Finish());
}

// ParamAnswer builds its answers with code 0; this changes the code on a copy, so that data and a
// positive code can be combined.
BusinessResult WithCode(BusinessResult answer, int code)
{
    answer.code = code;
    return answer;
}

TEST_P(ParamAnswerValue, shouldTakeTheFirstFieldOfTheFirstRecordOrTheDefault)
{
    const AnswerCase& c = GetParam();
    // The fixture's server callback looks at paramAnswer when a call arrives, so setting it here
    // serves both reads below.
    paramAnswer = c.answer;
    // A leftover text in the output shows that it is overwritten in every case, even where the
    // result is empty.
    QString value = QStringLiteral("stale");
    EXPECT_EQ(GetAccountSysParam(12, QStringLiteral("LCCP_ZGXGFLHSQHRQ"), QStringLiteral("默认"), value),
              c.expectedCode);
    EXPECT_EQ(value, c.expectedValue);
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_ZGXGFLHSQHRQ"), QStringLiteral("默认")), c.expectedValue);
    // This covers NoDataWithMessageGivesDefault too: a message that comes with code 0 opens no
    // box.
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(u'\n').toStdString();
}

// A record that exists decides the value even when its field is null or empty; the default steps
// in only when there is no record or no data. Positive codes are handed back unchanged, 3 with a
// value and 2 with the default.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamAnswerValue,
    ::testing::Values(
        AnswerCase{"FirstFieldOfFirstRecord", TwoByTwoAnswer(), QStringLiteral("第一"), 0},
        AnswerCase{"NullFieldIsEmptyText", ParamAnswer(Variant::Null()), QString(), 0},
        AnswerCase{"EmptyTextStaysEmpty", ParamAnswer(QString()), QString(), 0},
        AnswerCase{"NumberAsText", IntegerAnswer(42), QStringLiteral("42"), 0},
        AnswerCase{"PositiveCodeIsSuccess", WithCode(ParamAnswer(QStringLiteral("20191201")), 3),
                   QStringLiteral("20191201"), 3},
        AnswerCase{"NoRecordGivesDefault", NoRecordAnswer(), QStringLiteral("默认"), 0},
        AnswerCase{"NoDataGivesDefault", BusinessResult{}, QStringLiteral("默认"), 0},
        AnswerCase{"NoDataWithPositiveCodeGivesDefault", BusinessResult{2, QByteArray(), QString()},
                   QStringLiteral("默认"), 2},
        AnswerCase{"NoDataWithMessageGivesDefault", BusinessResult{0, QByteArray(), QStringLiteral("未设置")},
                   QStringLiteral("默认"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

class UnreadableParamAnswer : public ParamsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UnreadableParamAnswer, shouldBeAFailureWithTheDefaultAndTheReason)
{
    paramAnswer = GetParam().answer;
    // Lists the parameter as enciphered under mode 1, so that a read which went on to decipher
    // would have an entry to act on.
    tableAnswer = TableAnswer({{QStringLiteral("LCCP_ZGXGFLHSQHRQ"), QStringLiteral("1")}});
    QString value = QStringLiteral("stale");

    EXPECT_EQ(GetAccountSysParam(12, QStringLiteral("lccp_zgxgflhsqhrq"), QStringLiteral("默认"), value),
              ParamAnswerUnreadable);
    // Keeps the constant on the failing side of zero, like the server's own negative codes, for
    // callers that test the sign.
    EXPECT_LT(ParamAnswerUnreadable, 0);
    EXPECT_EQ(value, GetParam().expectedValue);
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_ZGXGFLHSQHRQ"), QStringLiteral("默认")), GetParam().expectedValue);

    // Stops the test if a box is missing, because the checks below look at the last one, which
    // belongs to the AccountSysParam read.
    ASSERT_EQ(boxes.Count(), 2) << "one warning for each read";
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("获取参数"));
    EXPECT_EQ(boxes.Last().Flags, 0x30);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("参数 LCCP_ZGXGFLHSQHRQ 的应答无法读取：")))
        << boxes.Last().Text.toStdString();
    // The prefix alone would satisfy the check above; the greater length shows that a reason
    // follows, without fixing its wording.
    EXPECT_GT(boxes.Last().Text.size(), QStringLiteral("参数 LCCP_ZGXGFLHSQHRQ 的应答无法读取：").size())
        << "the reason follows";
    EXPECT_EQ(TableRequests(), 0) << "nothing is deciphered";
}

// All of these carry data that holds no readable record set. White space counts as data, so it
// fails, whereas an answer with no bytes gives the default with code 0. In PositiveCode the
// server's 2 does not rescue the text: the result is still ParamAnswerUnreadable.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableParamAnswer,
    ::testing::Values(
        AnswerCase{"OnlyWhiteSpace", BusinessResult{0, QByteArrayLiteral(" \r\n"), QString()},
                   QStringLiteral("默认"), 0},
        AnswerCase{"MalformedXml", BusinessResult{0, ParamAnswer(QStringLiteral("x")).data.left(80), QString()},
                   QStringLiteral("默认"), 0},
        AnswerCase{"OtherDocument", BusinessResult{0, QByteArrayLiteral("<Param Value=\"1\"/>"), QString()},
                   QStringLiteral("默认"), 0},
        AnswerCase{"PlainText", BusinessResult{0, QByteArrayLiteral("20191201"), QString()}, QStringLiteral("默认"), 0},
        AnswerCase{"PositiveCode", BusinessResult{2, QByteArrayLiteral("20191201"), QString()}, QStringLiteral("默认"),
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    QString message;
    // Lines in the form Boxes() gives them, "caption|text|0xflags".
    QStringList expectedBoxes;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedParamRequest : public ParamsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedParamRequest, shouldGiveTheDefaultAndTheCode)
{
    const FailureCase& c = GetParam();
    paramAnswer = Failure(-5, c.message);
    // Failure() leaves the data empty. A readable, enciphered value is put in so that a read which
    // used it despite the code would be noticed.
    paramAnswer.data = ParamAnswer(UserKeyCipher(QStringLiteral("ignored"))).data;
    tableAnswer = TableAnswer({{QStringLiteral("LCCP_ZGXGFLHSQHRQ"), QStringLiteral("1")}});
    // The default is itself a valid mode 1 cipher text: were it deciphered on the way out, the
    // result would be 2019-12-01 and the comparison would fail.
    const QString defaultValue = UserKeyCipher(QStringLiteral("2019-12-01"));
    QString value;

    EXPECT_EQ(GetAccountSysParam(12, QStringLiteral("LCCP_ZGXGFLHSQHRQ"), defaultValue, value), -5);

    EXPECT_EQ(value, defaultValue) << "neither the answer's data nor deciphering";
    EXPECT_EQ(Boxes(), c.expectedBoxes);
    // The fixture forgets the table before each test, so 0 means that it was not asked for, not
    // that an earlier test had loaded it.
    EXPECT_EQ(TableRequests(), 0) << "the table loads only after a parameter request succeeded";
}

TEST_P(FailedParamRequest, shouldAnswerTheDefaultWithoutTheCode)
{
    paramAnswer = Failure(-5, GetParam().message);
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_ZGXGFLHSQHRQ"), QStringLiteral("2000-01-01")),
              QStringLiteral("2000-01-01"));
    // The caller gets no code from this form of the read, yet the warning is still shown when the
    // server sent a message.
    EXPECT_EQ(Boxes(), GetParam().expectedBoxes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedParamRequest,
    ::testing::Values(FailureCase{"MessageShownAsWarning", QStringLiteral("账套不存在"),
                                  {QStringLiteral("获取参数|账套不存在|0x30")}},
                      FailureCase{"EmptyMessageShowsNothing", QString(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both reads use the same account set, name and default, so a remembered first answer would give
// "A" again and leave only one request.
TEST_F(ParamsTest, shouldAskTheServerAtEveryRead)
{
    paramAnswer = ParamAnswer(QStringLiteral("A"));
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("P"), QString()), QStringLiteral("A"));
    paramAnswer = ParamAnswer(QStringLiteral("B"));
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("P"), QString()), QStringLiteral("B"));
    EXPECT_EQ(ParamRequests().size(), 2);
}

}  // namespace
