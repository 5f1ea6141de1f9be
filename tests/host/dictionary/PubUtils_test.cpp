// vqPubUtils: dictionary lists with the show-key option, the database date and the account
// date, against a scripted sibling library.
#include "LibProcAddress.h"
#include "ScriptedServerConnection.h"
#include "SiblingLibrary.h"
#include "Vqiniutils.h"
#include "vqDateUtils.h"
#include "vqPubUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// What the scripted sibling library holds and answers.
struct ScriptedSibling {
    // Entry i of codes belongs to entry i of captions; a test may make the lists differ in length
    // on purpose.
    QStringList codes;
    QStringList captions;
    std::optional<int> answeredCount;   // nullopt: the number of entries it put in
    bool offersFill = true;
    bool offersDate = true;
    double databaseDate = 0;
    // The bytes as they were handed over, not decoded, so that a test can check the encoding
    // itself.
    QByteArray askedName;
};

// Global because the resolver hands out plain function pointers, which can carry no state of their
// own. The fixture's constructor resets it, so nothing set by one test reaches the next.
ScriptedSibling sibling;

int32_t ScriptedFill(const char* name, QStringList* codes, QStringList* captions)
{
    // The assignment copies up to the terminating zero, so the name stays readable after the
    // caller's buffer is gone.
    sibling.askedName = name;
    // Entries are added behind those already there, and a null list is passed over, as the tests
    // of the real library expect of it.
    if (codes)
        *codes << sibling.codes;
    if (captions)
        *captions << sibling.captions;
    // Without a scripted count the captions are counted, even when codes is shorter or a list is
    // null: one code and two captions still answer 2.
    return sibling.answeredCount.value_or(static_cast<int>(sibling.captions.size()));
}

double ScriptedDatabaseDate()
{
    return sibling.databaseDate;
}

// Answers for the sibling library's name alone. With offersFill or offersDate off it returns null,
// which to the caller looks like a library that lacks that function.
QFunctionPointer ResolveScripted(const QString& lib, const QString& proc)
{
    if (lib != QString::fromLatin1(SiblingLibraryName))
        return nullptr;
    if (proc == QString::fromLatin1(FillDictionaryToItemsName) && sibling.offersFill)
        return reinterpret_cast<QFunctionPointer>(&ScriptedFill);
    if (proc == QString::fromLatin1(GetDatabaseDateName) && sibling.offersDate)
        return reinterpret_cast<QFunctionPointer>(&ScriptedDatabaseDate);
    return nullptr;
}

class WithScriptedSibling : public ::testing::Test {
protected:
    // The reset is done here and not in SetUp, so that a derived fixture's constructor, which runs
    // afterwards, can change the script without having its values wiped.
    WithScriptedSibling()
    {
        sibling = ScriptedSibling{};
        sibling.codes = {QStringLiteral("12"), QStringLiteral("15")};
        sibling.captions = {QStringLiteral("基金A"), QStringLiteral("基金B")};
        SetLibProcResolver(&ResolveScripted);
    }
    // Takes the scripted resolver away again; the test at the end of this file needs the real
    // sibling library.
    ~WithScriptedSibling() override { SetLibProcResolver(nullptr); }

    // "count: codes / captions" of one fill.
    static QString Filled(const QString& name, std::optional<bool> showKey)
    {
        QStringList codes;
        QStringList captions;
        // nullopt calls the form without the option, so that FillDictionary itself decides from
        // the name; passing false instead would hide that decision.
        const int count = showKey ? FillDictionary(name, &codes, &captions, *showKey)
                                  : FillDictionary(name, &codes, &captions);
        // The two lists go in with one arg call, which replaces both markers in a single pass, so
        // a percent sign in a code would not be taken for a marker.
        return QStringLiteral("%1: %2 / %3").arg(count).arg(codes.join(u','), captions.join(u','));
    }
};

// ---- Show-key option ----

struct ShowKeyCase {
    // Becomes the end of the test's name, so it has to be unique in its table and made of plain
    // letters and digits.
    const char* name;
    QString dictionary;
    std::optional<bool> showKey;
    const char* expected;
};

class FillDictionaryShowKey : public WithScriptedSibling, public ::testing::WithParamInterface<ShowKeyCase> {};

TEST_P(FillDictionaryShowKey, shouldPutCodesInFrontOfCaptionsWhenInForce)
{
    EXPECT_EQ(Filled(GetParam().dictionary, GetParam().showKey), QString::fromUtf8(GetParam().expected));
}

// The scripted library gives the same two entries for whatever name it is asked, so the
// differences come from FillDictionary alone. Three names get the codes by default: "12" and "基金A"
// become "12_基金A". The leading blank in NameComparedExactly is not trimmed, so that name misses
// the default. An option that is given wins over the default in both directions.
INSTANTIATE_TEST_SUITE_P(
    Table, FillDictionaryShowKey,
    ::testing::Values(
        ShowKeyCase{"UserAccountSetsByDefault", QStringLiteral("用户账套"), std::nullopt, "2: 12,15 / 12_基金A,15_基金B"},
        ShowKeyCase{"FundAccountSetsByDefault", QStringLiteral("基金账套"), std::nullopt, "2: 12,15 / 12_基金A,15_基金B"},
        ShowKeyCase{"ManagementAccountSetsByDefault", QStringLiteral("管理账套"), std::nullopt,
                    "2: 12,15 / 12_基金A,15_基金B"},
        ShowKeyCase{"UserListByDefault", QStringLiteral("用户列表"), std::nullopt, "2: 12,15 / 基金A,基金B"},
        ShowKeyCase{"NameComparedExactly", QStringLiteral(" 用户账套"), std::nullopt, "2: 12,15 / 基金A,基金B"},
        ShowKeyCase{"UserListWithOptionTrue", QStringLiteral("用户列表"), true, "2: 12,15 / 12_基金A,15_基金B"},
        ShowKeyCase{"AccountSetsWithOptionFalse", QStringLiteral("用户账套"), false, "2: 12,15 / 基金A,基金B"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The name the sibling library is asked for ----

struct AskedNameCase {
    const char* name;
    QString dictionary;
    const char* askedHex;   // nullptr: the sibling library is not asked, nothing is filled
};

// Found by googletest through the argument's type; a failure then shows the case's name instead of
// a dump of the structure's bytes.
void PrintTo(const AskedNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class FillDictionaryAskedName : public WithScriptedSibling, public ::testing::WithParamInterface<AskedNameCase> {};

TEST_P(FillDictionaryAskedName, shouldHandTheNameOverAsGbk)
{
    // A mark no real name equals, so that "not called" can be told from "called with an empty
    // name". The option is passed as false to make the expected captions the same for every name,
    // including the one that shows codes by default.
    sibling.askedName = "<not asked>";
    const QString filled = Filled(GetParam().dictionary, false);
    if (GetParam().askedHex) {
        // toHex writes lower-case digits without separators, so the table has to be written the
        // same way.
        EXPECT_EQ(sibling.askedName.toHex(), GetParam().askedHex);
        EXPECT_EQ(filled, QStringLiteral("2: 12,15 / 基金A,基金B"));
    } else {
        EXPECT_EQ(sibling.askedName, "<not asked>");
        // Two blanks follow the colon because the joined codes between them are empty.
        EXPECT_EQ(filled, QStringLiteral("0:  / "));
    }
}

// A Chinese character takes two bytes here and an ASCII one a single byte. The last two names
// cannot be handed over faithfully: the emoji has no GBK form, and a zero character would end the
// zero-terminated name early, asking for "用户" instead. Both are refused before the library is
// called.
INSTANTIATE_TEST_SUITE_P(
    Table, FillDictionaryAskedName,
    ::testing::Values(AskedNameCase{"UserAccountSets", QStringLiteral("用户账套"), "d3c3bba7d5cbccd7"},
                      AskedNameCase{"UserList", QStringLiteral("用户列表"), "d3c3bba7c1d0b1ed"},
                      AskedNameCase{"Ascii", QStringLiteral("VQ_USERS"), "56515f5553455253"},
                      AskedNameCase{"CharacterOutsideGbk", QStringLiteral("用户😀"), nullptr},
                      AskedNameCase{"ZeroCharacter", QStringLiteral("用户") + QChar(u'\0') + QStringLiteral("账套"),
                                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Counts the sibling library answers ----

struct CountCase {
    const char* name;
    int answeredCount;
    const char* expected;
};

class FillDictionaryCount : public WithScriptedSibling, public ::testing::WithParamInterface<CountCase> {};

// The answered count goes back to the caller unchanged, but it must not be trusted as an index
// limit when the captions are rewritten.
TEST_P(FillDictionaryCount, shouldRewriteOnlyEntriesThatExist)
{
    sibling.answeredCount = GetParam().answeredCount;
    EXPECT_EQ(Filled(QStringLiteral("用户账套"), std::nullopt), QString::fromUtf8(GetParam().expected));
}

// Each list holds two entries. A count of 5 rewrites both and stops at the end of the lists, 1
// rewrites the first caption only, and 0 or -3 rewrites none, although the entries were added.
INSTANTIATE_TEST_SUITE_P(
    Table, FillDictionaryCount,
    ::testing::Values(CountCase{"LargerThanTheLists", 5, "5: 12,15 / 12_基金A,15_基金B"},
                      CountCase{"SmallerThanTheLists", 1, "1: 12,15 / 12_基金A,基金B"},
                      CountCase{"Zero", 0, "0: 12,15 / 基金A,基金B"},
                      CountCase{"Negative", -3, "-3: 12,15 / 基金A,基金B"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WithScriptedSibling, shouldStopAtTheShorterList)
{
    // The scripted answer still counts the two captions. Only index 0 has a code to put in front,
    // so the second caption stays as it is and no code is read past the end.
    sibling.codes = {QStringLiteral("12")};
    EXPECT_EQ(Filled(QStringLiteral("用户账套"), std::nullopt), QStringLiteral("2: 12 / 12_基金A,基金B"));
}

TEST_F(WithScriptedSibling, shouldFillAMissingListsPartnerWithoutRewriting)
{
    QStringList captions;
    // This name shows codes by default, but with no code list there is nothing to put in front, so
    // the captions stay plain.
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), nullptr, &captions), 2);
    EXPECT_EQ(captions.join(u','), QStringLiteral("基金A,基金B"));
}

TEST_F(WithScriptedSibling, shouldLeaveTheListsAloneWithoutTheFunction)
{
    // The resolver now returns null, which differs from a function that answers 0: nothing is
    // called at all.
    sibling.offersFill = false;
    QStringList codes{QStringLiteral("kept")};
    QStringList captions{QStringLiteral("kept")};
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &codes, &captions), 0);
    // Even with the option on, entries held before the call stay untouched; a rewrite would show
    // here as "kept_kept".
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &codes, &captions, true), 0);
    EXPECT_EQ(codes.join(u',') + u'/' + captions.join(u','), QStringLiteral("kept/kept"));
}

// ---- Database date and account date ----

TEST_F(WithScriptedSibling, shouldAnswerTheDatabaseDateOfTheSibling)
{
    sibling.databaseDate = 43801 + 9.5 / 24;
    EXPECT_DOUBLE_EQ(DatabaseDate(), 43801 + 9.5 / 24);
}

TEST_F(WithScriptedSibling, shouldAnswerTheLocalClockWithoutGetDatabaseDate)
{
    // With the function missing the answer comes from the local clock, so it is held between two
    // readings.
    sibling.offersDate = false;
    const double before = QDateTimeToOleDate(QDateTime::currentDateTime());
    const double answered = DatabaseDate();
    EXPECT_GE(answered, before);
    EXPECT_LE(answered, QDateTimeToOleDate(QDateTime::currentDateTime()));
}

// Gives each test its own directory as the host's place, so that the ini file read for the account
// date is one the test wrote itself, or none.
class AccountDate : public WithScriptedSibling {
protected:
    AccountDate()
    {
        // Only the path counts: no executable is created there. The ini file is looked for beside
        // it under the same base name, which is why GivenIni writes vqhost.ini.
        SetHostExecutablePath(dir.filePath(QStringLiteral("vqhost")));
        sibling.databaseDate = 43801 + 9.5 / 24;   // 2019-12-02 09:30
    }
    // This body runs before the members are destroyed, so the path is cleared while the directory
    // still exists.
    ~AccountDate() override { SetHostExecutablePath(QString()); }

    // ASSERT_TRUE leaves only this helper and needs it to return void. The file is closed when the
    // function ends, so the content is on disk before the date is asked for.
    void GivenIni(const QByteArray& content) const
    {
        QFile file(dir.filePath(QStringLiteral("vqhost.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
};

struct StepCase {
    const char* name;
    std::optional<QByteArray> ini;   // nullopt: no ini file
    const char* expected;
};

class AccountDateStep : public AccountDate, public ::testing::WithParamInterface<StepCase> {};

TEST_P(AccountDateStep, shouldMoveTheDatabaseDateByTheStep)
{
    if (GetParam().ini)
        GivenIni(*GetParam().ini);
    const double date = CurrentAccountDate();
    // The database date carries 9.5 / 24 of a day; the account date has to drop it, whatever the
    // step is.
    EXPECT_EQ(date, std::trunc(date)) << "a whole day";
    EXPECT_EQ(vqDateToStr(date), QString::fromUtf8(GetParam().expected));
}

// The database day is 43801, which is 2019-12-02. A step of -1 gives 43800, the day before, and 2
// gives 43803, which is 2019-12-04. A missing key, a missing file and a text that is no number all
// count as step 0.
INSTANTIATE_TEST_SUITE_P(
    Table, AccountDateStep,
    ::testing::Values(StepCase{"StepMinusOne", "[SysInfo]\nAccountDateStep=-1\n", "2019-12-01"},
                      StepCase{"StepPlusTwo", "[SysInfo]\nAccountDateStep=2\n", "2019-12-04"},
                      StepCase{"KeyMissing", "[SysInfo]\nOther=1\n", "2019-12-02"},
                      StepCase{"NoIniFile", std::nullopt, "2019-12-02"},
                      StepCase{"StepNotANumber", "[SysInfo]\nAccountDateStep=x\n", "2019-12-02"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountDate, shouldUseTheLocalDateWithoutGetDatabaseDate)
{
    sibling.offersDate = false;
    // No ini file is written, so the step is 0. Both values are whole days, which doubles hold
    // exactly, so comparing with == is sound.
    const double today = QDateToOleDate(QDate::currentDate());
    const double date = CurrentAccountDate();
    // Midnight may pass between the two readings.
    EXPECT_TRUE(date == today || date == today + 1) << date;
}

// ---- Through the real sibling library ----

TEST(FillDictionaryThroughTheSibling, shouldShowTheUsersAccountSetsWithTheirCodes)
{
    // No fixture sets a resolver here, so FillDictionary goes through the real library to this
    // server. The second fill adds to the same lists, and the default is decided for each name:
    // the account set gets its code in front, the user does not.
    ScriptedServerConnection server;
    server.dictionaries.insert(QStringLiteral("用户账套"), {{QStringLiteral("12"), QStringLiteral("基金A")}});
    server.dictionaries.insert(QStringLiteral("用户列表"), {{QStringLiteral("7"), QStringLiteral("张三")}});
    QStringList codes;
    QStringList captions;
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &codes, &captions), 1);
    EXPECT_EQ(FillDictionary(QStringLiteral("用户列表"), &codes, &captions), 1);
    EXPECT_EQ(codes.join(u',') + u'/' + captions.join(u','), QStringLiteral("12,7/12_基金A,张三"));
}

}  // namespace
