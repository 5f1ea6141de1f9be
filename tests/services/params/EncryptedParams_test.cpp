// The table of encrypted parameters: its one successful load, the modes it lists, the
// "QYGMSF" exemption, and loads that fail and are tried again.
#include "ParamsTestSupport.h"

#include "DataErrors.h"

#include <QScopedValueRollback>

namespace {

// Reads parameters through AccountSysParam and GetAccountSysParam and checks which values come
// back deciphered. Each test scripts two answers: paramAnswer holds the value, tableAnswer the
// rows of names and modes. A row's mode selects the user id or the key setting as the key. The
// table is requested until one load succeeds and is then kept, so tests that change tableAnswer
// between reads depend on the order of those reads, and TableRequests shows whether a read caused
// a load.
const QString SwitchDate = QStringLiteral("LCCP_ZGXGFLHSQHRQ");
const QString PlainDate = QStringLiteral("2019-12-01");

enum class Key { User, Setting };

struct ModeCase {
    const char* name;
    QString modeText;
    Key key;              // the key the server enciphered the value with
    bool deciphered;      // false: the value comes as the server gave it
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ListedMode : public ParamsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ListedMode, shouldDecipherWithTheKeyOfItsMode)
{
    const ModeCase& c = GetParam();
    // The key comes from the case and not from its mode, so a mode that must not decipher can be
    // tried against either key, as "-1" is.
    const QString cipher = c.key == Key::User ? UserKeyCipher(PlainDate) : SettingKeyCipher(PlainDate);
    paramAnswer = ParamAnswer(cipher);
    tableAnswer = TableAnswer({{SwitchDate, c.modeText}});

    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), c.deciphered ? PlainDate : cipher);
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(u'\n').toStdString();
}

// A mode text must be a whole number that fits an integer, and then only its low byte counts: 257
// = 256 + 1 acts as 1, 258 as 2, and -1 as 255, which is no enciphering mode. 4294967297 is 2^32 +
// 1 and would also end in 1, but it is too large for the integer and is refused before the cut to
// a byte.
INSTANTIATE_TEST_SUITE_P(
    Table, ListedMode,
    ::testing::Values(ModeCase{"Mode1KeysWithTheUserId", QStringLiteral("1"), Key::User, true},
                      ModeCase{"Mode2KeysWithTheKeySetting", QStringLiteral("2"), Key::Setting, true},
                      ModeCase{"Mode0AsItCame", QStringLiteral("0"), Key::User, false},
                      ModeCase{"Mode3AsItCame", QStringLiteral("3"), Key::Setting, false},
                      ModeCase{"NotANumberAsItCame", QStringLiteral("abc"), Key::User, false},
                      ModeCase{"NumberWithTextAsItCame", QStringLiteral("1x"), Key::User, false},
                      ModeCase{"EmptyModeAsItCame", QString(), Key::User, false},
                      ModeCase{"TooLargeForAnIntegerAsItCame", QStringLiteral("4294967297"), Key::User, false},
                      ModeCase{"Mode257ActsAs1", QStringLiteral("257"), Key::User, true},
                      ModeCase{"Mode258ActsAs2", QStringLiteral("258"), Key::Setting, true},
                      ModeCase{"MinusOneActsAs255", QStringLiteral("-1"), Key::User, false},
                      ModeCase{"MinusOneActsAs255NotAs2", QStringLiteral("-1"), Key::Setting, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamsTest, shouldReadIntegerModesAsTheServerSendsThem)
{
    // Built by hand because TableAnswer takes its modes as text. Here L_JMFS is an integer field
    // holding 2, which must select the key setting just as the text "2" does.
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSDM"), adVarWChar, 0, 0, 64);
    builder.AddField(QStringLiteral("L_JMFS"), adInteger);
    builder.AppendRow({Variant(SwitchDate), Variant(2)});
    tableAnswer = AnswerOf(*builder.Finish());
    paramAnswer = ParamAnswer(SettingKeyCipher(PlainDate));

    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), PlainDate);
}

struct LookupCase {
    const char* name;
    // The order of the rows matters, since the first one whose name matches decides.
    std::vector<std::pair<QString, QString>> table;
    QString asked;
    bool deciphered;
};

void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << c.name;
}

class TableLookup : public ParamsTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(TableLookup, shouldFindTheFirstEntryOfTheNameIgnoringCase)
{
    const LookupCase& c = GetParam();
    // The user's key fits every row with mode 1, so the result tells which row was used:
    // deciphered for "1", unchanged for "0" or for no row.
    const QString cipher = UserKeyCipher(PlainDate);
    paramAnswer = ParamAnswer(cipher);
    tableAnswer = TableAnswer(c.table);

    EXPECT_EQ(AccountSysParam(12, c.asked, QString()), c.deciphered ? PlainDate : cipher);
}

// An exact match gets no preference: asked for "p", the rows P=0, p=1 give mode 0 because P comes
// first. The whole name has to match, so LCCP_XY does not find LCCP_X.
INSTANTIATE_TEST_SUITE_P(
    Table, TableLookup,
    ::testing::Values(
        LookupCase{"LowerCaseNameFindsItsEntry", {{QStringLiteral("LCCP_X"), QStringLiteral("1")}},
                   QStringLiteral("lccp_x"), true},
        LookupCase{"LowerCaseEntryFindsItsName", {{QStringLiteral("lccp_x"), QStringLiteral("1")}},
                   QStringLiteral("LCCP_X"), true},
        LookupCase{"MixedCaseOnBothSides", {{QStringLiteral("Lccp_X"), QStringLiteral("1")}},
                   QStringLiteral("lCCP_x"), true},
        LookupCase{"OtherNamesUnlisted", {{QStringLiteral("LCCP_X"), QStringLiteral("1")}},
                   QStringLiteral("LCCP_XY"), false},
        LookupCase{"FirstEntryCountsWhenPlain",
                   {{QStringLiteral("P"), QStringLiteral("0")}, {QStringLiteral("p"), QStringLiteral("1")}},
                   QStringLiteral("p"), false},
        LookupCase{"FirstEntryCountsWhenEncrypted",
                   {{QStringLiteral("p"), QStringLiteral("1")}, {QStringLiteral("P"), QStringLiteral("0")}},
                   QStringLiteral("P"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamsTest, shouldNeverLookUpQygmsf)
{
    const QString cipher = UserKeyCipher(QStringLiteral("1"));
    paramAnswer = ParamAnswer(cipher);
    // The row and the cipher text fit together, so any lookup of this name would show as a
    // deciphered "1".
    tableAnswer = TableAnswer({{QStringLiteral("QYGMSF"), QStringLiteral("1")}});

    EXPECT_FALSE(LoadEncryptedParams(QStringLiteral("QYGMSF")));
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("QYGMSF"), QString()), cipher);
    EXPECT_EQ(TableRequests(), 0);
}

TEST_F(ParamsTest, shouldTreatLowerCaseQygmsfAsAnyOtherName)
{
    paramAnswer = ParamAnswer(UserKeyCipher(QStringLiteral("1")));
    tableAnswer = TableAnswer({{QStringLiteral("QYGMSF"), QStringLiteral("1")}});

    // The exemption compares case exactly while the table lookup does not, so "qygmsf" loads the
    // table and finds the row QYGMSF.
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("qygmsf"), QString()), QStringLiteral("1"));
    EXPECT_EQ(TableRequests(), 1);
    EXPECT_TRUE(LoadEncryptedParams(QStringLiteral("qygmsf")));
}

TEST_F(ParamsTest, shouldLoadTheTableOnceForManyReads)
{
    tableAnswer = TableAnswer({{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")}});
    paramAnswer = ParamAnswer(UserKeyCipher(QStringLiteral("a")));
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("A"), QString()), QStringLiteral("a"));
    paramAnswer = ParamAnswer(SettingKeyCipher(QStringLiteral("b")));
    // Another first argument and another key, yet the rows from the first read still serve; "b"
    // finds row B with mode 2.
    EXPECT_EQ(AccountSysParam(15, QStringLiteral("b"), QString()), QStringLiteral("b"));

    EXPECT_EQ(TableRequests(), 1);
    // True means that the table is loaded, not that the name is listed: C has no row.
    EXPECT_TRUE(LoadEncryptedParams(QStringLiteral("C")));
    EXPECT_EQ(TableRequests(), 1);
}

TEST_F(ParamsTest, shouldKeepAnEmptyTableAsLoaded)
{
    const QString cipher = UserKeyCipher(PlainDate);
    paramAnswer = ParamAnswer(cipher);
    // No table answer is set here, so the fixture's own one applies. A load without rows counts as
    // a success; if emptiness were taken for "not loaded", the second read would send a second
    // request.
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), cipher);
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), cipher);
    EXPECT_EQ(TableRequests(), 1);
}

struct NoValueCase {
    const char* name;
    BusinessResult answer;
};

void PrintTo(const NoValueCase& c, std::ostream* out)
{
    *out << c.name;
}

class AnswerWithoutValue : public ParamsTest, public ::testing::WithParamInterface<NoValueCase> {};

TEST_P(AnswerWithoutValue, shouldDecipherTheDefault)
{
    paramAnswer = GetParam().answer;
    tableAnswer = TableAnswer({{SwitchDate, QStringLiteral("1")}});
    QString value;

    // The default is handed in as cipher text and goes through the same deciphering as a value
    // from the server. The code returned is the answer's own, 1 in the case
    // NoDataWithPositiveCode.
    EXPECT_EQ(GetAccountSysParam(12, SwitchDate, UserKeyCipher(PlainDate), value), GetParam().answer.code);
    EXPECT_EQ(value, PlainDate);
    EXPECT_EQ(TableRequests(), 1);
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerWithoutValue,
                         ::testing::Values(NoValueCase{"NoRecord", NoRecordAnswer()},
                                           NoValueCase{"NoData", BusinessResult{}},
                                           NoValueCase{"NoDataWithPositiveCode", BusinessResult{1, QByteArray(), QString()}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamsTest, shouldLeaveAValueThatDoesNotDecipher)
{
    // Listed with mode 1 but sent as plain text: the failed deciphering must hand back the date
    // itself, not an empty value.
    paramAnswer = ParamAnswer(QStringLiteral("2019-12-01"));
    tableAnswer = TableAnswer({{SwitchDate, QStringLiteral("1")}});
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), QStringLiteral("2019-12-01"));
}

struct FailedLoadCase {
    const char* name;
    BusinessResult failure;
    QString expectedBox;   // "caption|text|0xflags"; a text ending in "…" is a prefix
};

void PrintTo(const FailedLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedTableLoad : public ParamsTest, public ::testing::WithParamInterface<FailedLoadCase> {
protected:
    // An expected text ending in "…" loses that character and is compared with the start of the
    // box only, so the detail and the flags behind it go unchecked. Other texts must match in
    // full, flags included.
    static bool BoxMatches(const QString& shown, const QString& expected)
    {
        return expected.endsWith(u'…') ? shown.startsWith(expected.chopped(1)) : shown == expected;
    }
};

TEST_P(FailedTableLoad, shouldShowItsBoxAndTryAgainAtTheNextRead)
{
    // Given a table answer that fails twice, then succeeds.
    const FailedLoadCase& c = GetParam();
    const QString cipher = UserKeyCipher(PlainDate);
    paramAnswer = ParamAnswer(cipher);
    tableAnswer = c.failure;

    // Then every failed load shows its box, and the value stays as it came.
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), cipher);
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), cipher);
    // One request for each read: a failed load must not be remembered as an empty table, or the
    // parameter would stay enciphered until the program ends.
    EXPECT_EQ(TableRequests(), 2);
    ASSERT_EQ(boxes.Count(), 2);
    for (const MessageBoxCall& call : boxes.Calls())
        EXPECT_TRUE(BoxMatches(call.ToString(), c.expectedBox)) << call.ToString().toStdString();

    // And the first load that succeeds is kept.
    tableAnswer = TableAnswer({{SwitchDate, QStringLiteral("1")}});
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), PlainDate);
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), PlainDate);
    // Two failures and one success make three requests; the fourth read uses the table that was
    // kept.
    EXPECT_EQ(TableRequests(), 3);
    EXPECT_EQ(boxes.Count(), 2);
}

// A negative code shows the server's message, even when that is empty. Code 0 without a record set
// is a failure as well, with a box text made on this side.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedTableLoad,
    ::testing::Values(
        FailedLoadCase{"NegativeCodeWithMessage", Failure(-3, QStringLiteral("加密表不可用")),
                       QStringLiteral("|加密表不可用|0x0")},
        FailedLoadCase{"NegativeCodeWithoutMessage", Failure(-3, QString()), QStringLiteral("||0x0")},
        FailedLoadCase{"NoRecordSet", BusinessResult{0, QByteArrayLiteral("<table/>"), QString()},
                       QStringLiteral("|加密参数表无法读取：…")},
        FailedLoadCase{"NoData", BusinessResult{}, QStringLiteral("|加密参数表无法读取：…")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamsTest, shouldPassAReadErrorOnAndTryAgainAtTheNextRead)
{
    // The rows lack the L_JMFS field, so the request itself succeeds and the error arises only
    // when the mode is read.
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSDM"), adVarWChar, 0, 0, 64);
    builder.AppendRow({Variant(SwitchDate)});
    tableAnswer = AnswerOf(*builder.Finish());
    paramAnswer = ParamAnswer(UserKeyCipher(PlainDate));

    // The exception reaches the caller. It must leave the table marked neither as loaded nor as
    // loading, or the read below would not send its second request.
    EXPECT_THROW(AccountSysParam(12, SwitchDate, QString()), EDatabaseError);

    tableAnswer = TableAnswer({{SwitchDate, QStringLiteral("1")}});
    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), PlainDate);
    EXPECT_EQ(TableRequests(), 2);
}

// A box that reads a parameter while it is shown, as an idle update could (boxes that this
// read shows read nothing themselves).
class ReadingMessageBoxes : public ScriptedMessageBoxes {
public:
    QStringList readWhileShown;
    int Show(const QString& text, const QString& caption, int flags) override
    {
        // Only the outermost box reads. Without this guard, a nested load that failed would show a
        // box, which would read again, without end; with it, such a load shows up as a wrong
        // count.
        if (!reading) {
            // Puts the flag back when the block ends, also when the read throws.
            const QScopedValueRollback<bool> nested(reading, true);
            readWhileShown << AccountSysParam(12, SwitchDate, QString());
        }
        // Called after the nested read, so a box raised by that read is recorded before this one.
        return ScriptedMessageBoxes::Show(text, caption, flags);
    }

private:
    bool reading = false;
};

TEST_F(ParamsTest, shouldNotStartASecondLoadWhileTheFailureBoxIsShown)
{
    ReadingMessageBoxes readingBoxes;
    // Declared after readingBoxes and so destroyed before it, which keeps the installed service
    // from outliving its object.
    const TScopedMessageBoxService installed(&readingBoxes);
    const QString cipher = UserKeyCipher(PlainDate);
    paramAnswer = ParamAnswer(cipher);
    tableAnswer = Failure(-3, QStringLiteral("加密表不可用"));

    EXPECT_EQ(AccountSysParam(12, SwitchDate, QString()), cipher);

    // The nested read comes while the first load is still unfinished. It must take its value as it
    // came, without a request or a box of its own.
    EXPECT_EQ(TableRequests(), 1);
    EXPECT_EQ(readingBoxes.Count(), 1);
    EXPECT_EQ(readingBoxes.readWhileShown, QStringList{cipher});
}

}  // namespace
