// The admin command line run in process on the demonstration database: the commands that
// keep account sets, users, grants and the encryption table, what each refuses, and that a
// refused command writes nothing.
#include "CliTestSupport.h"

#include "AdminCommands.h"
#include "DemoDatabase.h"
#include "ParamValueCipher.h"

#include <QFile>

#include <ostream>

namespace servertest {
namespace {

using namespace vqserver;

using AdminCommandsTest = AdminCommandTest;

// Adds account set 21, then changes its name and kind in one command. The listing must show the
// new name in place of the old, and l_kind is read straight from the table because the listing
// checks cover only the name.
TEST_F(AdminCommandsTest, shouldAddChangeAndListAnAccountSet)
{
    ASSERT_EQ(Run({"account-set", "add", "DB", "21", "稳健增利四号基金", "fund"}).status, 0);
    // The expected text includes the padding between the columns, so a change to the table layout
    // fails here too.
    EXPECT_TRUE(Listed({"account-set", "list", "DB"}).contains(QStringLiteral("21      稳健增利四号基金")));

    const CommandOutput changed = Run({"account-set", "change", "DB", "21", "--name", "专户四号", "--kind", "management"});

    ASSERT_EQ(changed.status, 0) << changed.err.toStdString();
    const QString listed = Listed({"account-set", "list", "DB"});
    EXPECT_TRUE(listed.contains(QStringLiteral("专户四号"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("稳健增利四号基金")));
    EXPECT_EQ(QueryInt(Location(), QStringLiteral("SELECT l_kind FROM account_sets WHERE l_ztbh = 21")), 2);
    // The demonstration database starts with three account sets, and number 21 makes four; the
    // change must not have added a row.
    EXPECT_TRUE(listed.contains(QStringLiteral("(4 行)")));
}

// Follows a new user from creation to use: the rename must reach both the user list and the grant
// list, and the grant must take effect in business calls made as that user.
TEST_F(AdminCommandsTest, shouldAddAndRenameAUserWhoThenSeesWhatTheGrantGives)
{
    ASSERT_EQ(Run({"user", "add", "DB", "7", "赵出纳"}).status, 0);
    ASSERT_EQ(Run({"user", "change", "DB", "7", "--name", "赵会计"}).status, 0);
    ASSERT_EQ(Run({"grant", "set", "DB", "7", "13", "1"}).status, 0);

    EXPECT_TRUE(Listed({"user", "list", "DB"}).contains(QStringLiteral("7     赵会计")));
    EXPECT_TRUE(Listed({"grant", "list", "DB", "13"}).contains(QStringLiteral("7       赵会计      1")))
        << Listed({"grant", "list", "DB", "13"}).toStdString();
    EXPECT_EQ(As(7).BookGrant(13), 1);
    // Code -9 is past the grant check: user 1 gets the same answer for this method, account set
    // and day in the history tests. Code -4 on the next line is the refusal for want of a grant,
    // so a grant of 1 opens the first method but not the second.
    EXPECT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(13, Demo::SwitchDay + 1), 7).code, -9);
    EXPECT_EQ(Call(QStringLiteral("LCCP_QRQH_JY"), SwitchRequest(13, Demo::SwitchDay), 7).code, -4);
}

// User 4 is the one listed as 王查询. The word none removes the grant row itself, so the name leaves
// the list for account set 12.
TEST_F(AdminCommandsTest, shouldTakeAGrantAwaySoTheUserNoLongerSeesTheAccountSet)
{
    ASSERT_EQ(Run({"grant", "set", "DB", "4", "12", "none"}).status, 0);

    EXPECT_EQ(Call(QStringLiteral("Quorvantelix_list"), ListRequest(12), 4).code, -4);
    EXPECT_FALSE(Listed({"grant", "list", "DB", "12"}).contains(QStringLiteral("王查询")));
    // The list without an account set still names the user, which shows that grants on other sets
    // were left alone.
    EXPECT_TRUE(Listed({"grant", "list", "DB"}).contains(QStringLiteral("王查询")));
}

TEST_F(AdminCommandsTest, shouldListAParameterAsEncipheredAndEncipherWhatIsStored)
{
    // Stored before the parameter is in the encryption table, so it goes in as plain text and the
    // next command has an existing value to encipher.
    ASSERT_EQ(Run({"set-param", "DB", "12", "TZ_ZH", "托管-001"}).status, 0);

    // Given in lower case on purpose: the entry must be listed as TZ_ZH and must match the value
    // stored under that name.
    ASSERT_EQ(Run({"encryption", "add", "DB", "tz_zh", "2"}).status, 0);

    EXPECT_TRUE(Listed({"encryption", "list", "DB"}).contains(QStringLiteral("TZ_ZH    2")));
    // A value that cannot be deciphered becomes "?", which fails the comparison instead of reading
    // a missing result.
    EXPECT_EQ(ParamValueCipher::Decipher(ParamValue(12, QStringLiteral("TZ_ZH")), KeyText()).value_or("?"),
              QStringLiteral("托管-001"));
    // Mode 0 is accepted by change, though add takes only 1 or 2. It deciphers the stored value
    // back to plain text and takes the parameter off the list.
    ASSERT_EQ(Run({"encryption", "change", "DB", "TZ_ZH", "0"}).status, 0);
    EXPECT_EQ(ParamValue(12, QStringLiteral("TZ_ZH")), QStringLiteral("托管-001"));
    EXPECT_FALSE(Listed({"encryption", "list", "DB"}).contains(QStringLiteral("TZ_ZH")));
}

// A value of the longest length the server takes reads back, enciphered or not.
TEST_F(AdminCommandsTest, shouldReadBackAValueOfTheLongestLength)
{
    // Each of these characters is one UTF-16 unit but three bytes in UTF-8, 765 bytes in all, so a
    // limit counted in bytes anywhere on the way would cut or refuse the value.
    const QString longest = QString(255, QChar(u'税'));
    ASSERT_EQ(Run({"set-param", "DB", "12", "ZJJK_ZH", longest}).status, 0);
    ASSERT_EQ(Run({"set-param", "DB", "12", "PLAIN_NOTE", longest}).status, 0);

    // The enciphered copy is read through Demo::ModeTwoParam() and deciphered, while PLAIN_NOTE is
    // compared exactly as stored.
    EXPECT_EQ(ParamValueCipher::Decipher(ParamValue(12, Demo::ModeTwoParam()), KeyText()).value_or("?"), longest);
    EXPECT_EQ(ParamValue(12, QStringLiteral("PLAIN_NOTE")), longest);
}

TEST_F(AdminCommandsTest, shouldSayInItsHelpThatItIsTheDatabaseOwnersTool)
{
    const CommandOutput help = Run({"--help"});

    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("database owner's tool"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("not a login")));
    // One command from each of the four groups stands for its group; the match is on the exact
    // words of the help text.
    for (const char* command : {"account-set add", "user change", "grant set", "encryption change"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(command))) << command;
}

struct RefusedCommand {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // The command line as Run takes it, with "DB" standing for the database's own arguments.
    QStringList words;
    const char* fragment;   // in what the command writes to its error stream
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const RefusedCommand& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedCommandTest : public AdminCommandsTest, public ::testing::WithParamInterface<RefusedCommand> {};

// Takes a digest of the database before and after the command, so a write shows up without the
// case having to say which table to look at.
TEST_P(RefusedCommandTest, shouldSayWhyAndWriteNothing)
{
    const RefusedCommand& c = GetParam();
    const QString before = DatabaseDigest(Location());

    const CommandOutput result = Run(c.words);

    // Status 1 is a refused command. It is distinct from 2, which history answers when it ran but
    // one of its checks failed.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.fragment))) << result.err.toStdString();
    EXPECT_EQ(DatabaseDigest(Location()), before);
}

// Built from a QChar because a NUL inside a string literal would end the text there. Joined
// between two names it stays an ordinary character of the string.
const QString Nul = QString(QChar(0));

// Several cases sit just past a limit: 256 characters where 255 are allowed, and grant 8 where 7
// is the highest. Positions in messages count from 1, so in 甲, NUL, 乙 the bad character is the
// second. A line break in an unknown command must come back escaped as \x0a, keeping the message
// on one line. HeadOfAnEmptyTrail relies on a database where no switch step has been called yet.
// The expected fragments are exact pieces of the messages, so rewording a message means changing
// its case here.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedCommandTest,
    ::testing::Values(
        RefusedCommand{"AccountSetTaken", {"account-set", "add", "DB", "12", "重名", "fund"}, "账套 12 已存在"},
        RefusedCommand{"AccountSetOfNoKind", {"account-set", "add", "DB", "30", "新账套", "bond"}, "fund or management"},
        RefusedCommand{"AccountSetWithoutName", {"account-set", "add", "DB", "30", "  ", "fund"}, "账套名称不能为空"},
        RefusedCommand{"AccountSetNameWithNul", {"account-set", "add", "DB", "30", "甲" + Nul + "乙", "fund"},
                       "账套名称的第 2 个字符（U+0000）无法保存"},
        RefusedCommand{"AccountSetNameWithAControlCharacter", {"account-set", "change", "DB", "12", "--name", "A\x01"},
                       "U+0001"},
        RefusedCommand{"AccountSetNameWithALoneSurrogate",
                       {"account-set", "change", "DB", "12", "--name", QString(QChar(0xD800))}, "U+D800"},
        RefusedCommand{"ChangeOfNothing", {"account-set", "change", "DB", "12"}, "needs --name NAME or --kind"},
        RefusedCommand{"ChangeOfAMissingAccountSet", {"account-set", "change", "DB", "99", "--kind", "fund"}, "账套 99 不存在"},
        RefusedCommand{"UserTaken", {"user", "add", "DB", "1", "重名"}, "用户 1 已存在"},
        RefusedCommand{"UserNameTooLong", {"user", "add", "DB", "9", QString(101, u'名')}, "用户名过长"},
        RefusedCommand{"UserChangeWithoutName", {"user", "change", "DB", "2"}, "needs --name"},
        RefusedCommand{"GrantOfAMissingUser", {"grant", "set", "DB", "9", "12", "1"}, "用户 9 不存在"},
        RefusedCommand{"GrantOnAMissingAccountSet", {"grant", "set", "DB", "1", "99", "1"}, "账套 99 不存在"},
        RefusedCommand{"GrantBitsBeyondSeven", {"grant", "set", "DB", "2", "12", "8"}, "0 to 7, or none"},
        RefusedCommand{"EncryptionListedAlready", {"encryption", "add", "DB", "ZJJK_ZH", "1"}, "已在加密表中"},
        RefusedCommand{"EncryptionOfModeThree", {"encryption", "add", "DB", "NEW_ZH", "3"}, "1 or 2"},
        RefusedCommand{"EncryptionChangeOfAnUnlisted", {"encryption", "change", "DB", "NEW_ZH", "1"}, "不在加密表中"},
        RefusedCommand{"ParamValueTooLong", {"set-param", "DB", "12", "NOTE", QString(256, u'x')},
                       "参数 NOTE 的值过长：256 个字符，最多 255 个"},
        RefusedCommand{"ModeTwoValueTooLong", {"set-param", "DB", "12", "ZJJK_ZH", QString(300, u'x')}, "过长"},
        RefusedCommand{"ParamValueWithNul", {"set-param", "DB", "12", "NOTE", "ab" + Nul}, "U+0000"},
        RefusedCommand{"ParamValueWithFormFeed", {"set-param", "DB", "12", "NOTE", "a\fb"}, "U+000C"},
        RefusedCommand{"DateBeforeTheFirstDay", {"set-date", "DB", "1800-01-01"}, "the date must be"},
        RefusedCommand{"DateAfterTheLastDay", {"set-date", "DB", "+10000-01-01T00:00"}, "the date must be"},
        RefusedCommand{"ParamNameEndingInALineBreak", {"set-param", "DB", "12", "NOTE\n", "v"}, "参数名“NOTE\n”无效"},
        RefusedCommand{"UnknownCommandWithALineBreak", {"list\nx", "DB"}, "unknown command list\\x0ax\n"},
        RefusedCommand{"UnknownOption", {"list", "DB", "12", "--pause-before-commit"}, "unknown option --pause-before-commit"},
        RefusedCommand{"OptionOfAnotherCommand", {"user", "list", "DB", "--xml"}, "--xml does not apply to user list"},
        RefusedCommand{"UnknownCommandOfAGroup", {"user", "remove", "DB", "2"}, "user takes list, add, change, passwd, grant, revoke-sessions"},
        RefusedCommand{"GroupWithoutCommand", {"grant"}, "grant needs a command"},
        RefusedCommand{"TooFewArguments", {"user", "add", "DB", "7"}, "user add takes DATABASE ID NAME"},
        RefusedCommand{"UserIdNotANumber", {"list", "DB", "12", "--user", "1x"}, "--user needs a user id"},
        RefusedCommand{"IdWithASign", {"user", "add", "DB", "+7", "某人"}, "must be a positive whole number"},
        RefusedCommand{"HistoryFromNoDate", {"history", "DB", "--from", "2019-13-01"}, "--from needs a date yyyy-MM-dd"},
        RefusedCommand{"HistoryFromAfterTo", {"history", "DB", "--from", "2019-12-02", "--to", "2019-12-01"},
                       "--from is after --to"},
        RefusedCommand{"HistoryOfNoLogin", {"history", "DB", "--user", "nobody"}, "no login or user nobody"},
        RefusedCommand{"HistoryInAnotherFormat", {"history", "DB", "--format", "csv"}, "--format is table or tsv"},
        RefusedCommand{"HistoryOfAHeadWithoutValue", {"history", "DB", "--since-head", "12 3"},
                       "--since-head needs a file of chain heads, or the lines"},
        RefusedCommand{"HistoryOfAHeadWithoutAccountSet",
                       {"history", "DB", "--since-head", "3:" + QString(64, u'a')},
                       "line 1 is not one"},
        RefusedCommand{"HistoryOfNoHead", {"history", "DB", "--since-head", "\n"}, "was given no chain head"},
        RefusedCommand{"HistoryHeadOfADay", {"history", "DB", "12", "--head", "--from", "2019-12-01"},
                       "--head takes the database and an account set, nothing more"},
        RefusedCommand{"HeadOfAnEmptyTrail", {"history", "DB", "--head"}, "no chained row yet"}),
    [](const ::testing::TestParamInfo<RefusedCommand>& info) { return std::string(info.param.name); });

// Every command but create-demo works on an existing database only: a mistyped path makes no file.
TEST_F(AdminCommandsTest, shouldAnswerNoSuchDatabaseForAMissingPath)
{
    const QString typo = TempPath(QStringLiteral("typo.db"));
    // Covers a plain command, a command of a group and one that would write. They name the path
    // themselves, so Run has no "DB" to replace.
    for (const QStringList& words : {QStringList{"list", typo, "12"}, QStringList{"user", "list", typo},
                                     QStringList{"set-date", typo, "clock"}}) {
        const CommandOutput result = Run(words);
        EXPECT_EQ(result.status, 1) << words.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("no such database"))) << result.err.toStdString();
    }
    // SQLite by default creates a missing file when it is opened, so a command that opened the
    // path before checking it would leave one behind.
    EXPECT_FALSE(QFile::exists(typo));
    // Succeeds on the very path refused above, which shows that only the missing file was the
    // reason and not the path.
    EXPECT_EQ(Run({"create-demo", typo}).status, 0);
    EXPECT_TRUE(Listed({"account-set", "list", typo}).contains(QStringLiteral("(3 行)")));
}

// Words after "--" are arguments even when they look like options.
TEST_F(AdminCommandsTest, shouldTakeAValueThatLooksLikeAnOptionAfterTheEndOfOptions)
{
    // Without the "--" before it, "--x" would be read as an option, and an unknown option is
    // refused. The separator itself must not become part of the stored value.
    ASSERT_EQ(Run({"set-param", "DB", "12", "NOTE", "--", "--x"}).status, 0);

    EXPECT_EQ(ParamValue(12, QStringLiteral("NOTE")), QStringLiteral("--x"));
}

} // namespace
} // namespace servertest
