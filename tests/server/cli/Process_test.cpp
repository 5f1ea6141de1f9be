// The admin command line as a child process: killed in the middle of an execution method's
// transaction it leaves the database as it was; and its commands print what they did.
#include "ServerTestSupport.h"

#include "DemoDatabase.h"
#include "ParamKeyCreation.h"
#include "ParamValueCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

namespace servertest {
namespace {

using namespace vqserver;

// Generous: the child only has to start and open a small database.
constexpr int ChildTimeoutMs = 60000;

// Starts the vqserver binary as a separate process and checks its exit code and text. The database
// is then read from the test process, so what a command stored is judged apart from what it
// printed.
class ProcessTest : public DemoServerTest {
protected:
    // The child's environment: the same key setting as the test.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited VQ_PARAM_KEY must not reach the child, so that the file named next is its
        // one key setting. Tests that need another file replace or remove that variable in a copy.
        environment.remove(QStringLiteral("VQ_PARAM_KEY"));
        environment.insert(QStringLiteral("VQ_PARAM_KEY_FILE"), KeyFilePath());
        return environment;
    }
    // Runs vqserver to its end; answers its exit code and fills its output.
    int Run(const QStringList& arguments, QString* output, const QProcessEnvironment* environment = nullptr)
    {
        QProcess child;
        child.setProcessEnvironment(environment ? *environment : Environment());
        child.start(QStringLiteral(VQSERVER_PATH), arguments);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and so do not compile in a method that returns int.
        EXPECT_TRUE(child.waitForFinished(ChildTimeoutMs));
        *output = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        // A child ended by a signal gives -1, which matches none of the codes 0, 1 and 2 the tests
        // ask for, so a crash can't pass for a refusal.
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }
};

// One method to interrupt, with the calls that must have been committed before it. The flags are
// applied in the order of the fields: first the day's completion, then the switch.
struct KilledStep {
    const char* name;
    const char* method;
    bool dayCompleteFirst;
    bool switchedFirst;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes, pointer values included.
void PrintTo(const KilledStep& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface is added instead of deriving from TestWithParam, which would bring in a
// second ::testing::Test base beside the fixture's own.
class KilledTransactionTest : public ProcessTest, public ::testing::WithParamInterface<KilledStep> {};

TEST_P(KilledTransactionTest, shouldLeaveTheDatabaseAsItWasBeforeTheMethod)
{
    // Given: account set 12's switch day in the state the step starts from.
    const KilledStep& step = GetParam();
    const QString request = SwitchRequest(12, Demo::SwitchDay);
    if (step.dayCompleteFirst) {
        ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), request).code, 0);
    }
    if (step.switchedFirst) {
        ASSERT_EQ(Call(QStringLiteral("LCCP_QRQH_ZX"), request).code, 0);
    }
    const QString recordBefore = SwitchRecordText(12, Demo::SwitchDay);
    const QString paramBefore = ParamValue(12, QStringLiteral("LCCP_ZGXGFLHSQHRQ"));
    // Taken after the preparing calls, so their committed changes belong to the state that must
    // survive. In the Undo case that is both the completed day and the confirmed switch.
    const QString before = DatabaseDigest(Location());

    // When: the child has made its changes and stops before its commit, and is killed.
    QProcess child;
    child.setProcessEnvironment(Environment());
    // The arguments follow pausing_call's order: database, method, request. No user is given, so
    // the tool calls the method as user 1.
    child.start(QStringLiteral(PAUSING_CALL_PATH),
                DatabaseArguments() + QStringList{QString::fromLatin1(step.method), request});
    ASSERT_TRUE(child.waitForStarted(ChildTimeoutMs));
    QByteArray output;
    // The word may arrive in pieces, so each piece is appended and the whole buffer searched
    // again: "PAU" followed by "SED" is still found. The wait fails on a timeout or when the child
    // ends, which stops the loop; the timeout counts anew for each wait.
    while (!output.contains("PAUSED") && child.waitForReadyRead(ChildTimeoutMs))
        output += child.readAllStandardOutput();
    // Fatal, because killing a child that never reached the hook would say nothing about an open
    // transaction. The output and error text show why it didn't pause.
    ASSERT_TRUE(output.contains("PAUSED")) << output.constData() << child.readAllStandardError().constData();
    // Meanwhile another host still reads the committed state.
    EXPECT_EQ(SwitchRecordText(12, Demo::SwitchDay), recordBefore);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(ChildTimeoutMs));
    // Shows that the signal ended the child. A child that had got past the hook and exited by
    // itself would report NormalExit, and the comparison below would test something else.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Then: nothing of the method remains, and the next host can write.
    EXPECT_EQ(DatabaseDigest(Location()), before);
    EmbeddedServerConnection next(Location(), Demo::AdminUser);
    EXPECT_EQ(SwitchRecordText(12, Demo::SwitchDay), recordBefore);
    EXPECT_EQ(ParamValue(12, QStringLiteral("LCCP_ZGXGFLHSQHRQ")), paramBefore);
    // The same request is repeated through a new connection. Code 0 shows that the killed process
    // left neither a lock nor a half-made state in the way of a later writer.
    const BusinessResult retried = next.Call(QString::fromLatin1(step.method), request);
    EXPECT_EQ(retried.code, 0) << retried.message.toStdString();
    // The counterpart of the comparison above: the completed method does change the digest, so the
    // equality after the kill was not that of a method without effect.
    EXPECT_NE(DatabaseDigest(Location()), before);
}

// Confirm starts from a completed day and Undo from a completed and confirmed one. The names
// become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Steps, KilledTransactionTest,
                         ::testing::Values(KilledStep{"DayComplete", "LCCP_DRZWWC_ZX", false, false},
                                           KilledStep{"Confirm", "LCCP_QRQH_ZX", true, false},
                                           KilledStep{"Undo", "LCCP_CXQH_ZX", true, true}),
                         [](const ::testing::TestParamInfo<KilledStep>& info) { return std::string(info.param.name); });

// The new key's place and its mode as written: a private folder's key is the owner's (0600); a
// folder root gave to a service's group gets the key as 0640 of that group, and the output says so.
struct NewKeyFolder {
    const char* name;
    gid_t folderGroup;             // the folder's group, root's own for a private folder
    unsigned expectedMode;
    const char* expectedModeText;
};

class NewKeyTest : public ProcessTest, public ::testing::WithParamInterface<NewKeyFolder> {};

TEST_P(NewKeyTest, shouldCreateTheDemoDatabaseAndSayWhereTheNewKeyIsAndItsMode)
{
    // Group 0 means that the folder keeps the caller's own group, so the private case also runs
    // for an ordinary user and just the service group's case needs root.
    if (GetParam().folderGroup != 0 && ::geteuid() != 0)
        GTEST_SKIP() << "only root gives files to a group";
    const QString folder = TempPath(QStringLiteral("fresh"));
    QDir().mkpath(folder);
    // The owner stays the same. For the private case the group is the process's effective one, a
    // change any user may make to a folder of their own.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ::geteuid(), GetParam().folderGroup ? GetParam().folderGroup : ::getegid()), 0);
    // Set explicitly because the mode mkpath gives depends on the umask. With 0750 the group can
    // enter the folder, which the 0640 key needs to be of use to it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
    const TestDatabase database(folder);
    const QString keyFile = folder + QStringLiteral("/param.key");
    QProcessEnvironment environment = Environment();
    // Replaces the fixture's key file with one that doesn't exist yet, so create-demo has to write
    // a new key.
    environment.insert(QStringLiteral("VQ_PARAM_KEY_FILE"), keyFile);
    QString output;

    ASSERT_EQ(Run(QStringList{QStringLiteral("create-demo")} + database.Arguments(), &output, &environment), 0) << output.toStdString();

    EXPECT_TRUE(output.contains(QStringLiteral("Demonstration database created"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("A new parameter key was written to %1 (%2)")
                                    .arg(keyFile, QString::fromUtf8(GetParam().expectedModeText))))
        << output.toStdString();
    QFile key(keyFile);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray keyText = key.readAll().trimmed();
    EXPECT_EQ(keyText.size(), 16);
    // The output has to say where the key is without showing the key itself.
    EXPECT_FALSE(output.contains(QString::fromLatin1(keyText)));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &status), 0);
    // st_mode also holds the file type, so the mask keeps the permission bits alone: 0100600 for a
    // regular file becomes 0600.
    EXPECT_EQ(status.st_mode & 0777, GetParam().expectedMode);
    EXPECT_EQ(QueryInt(database.Location(), QStringLiteral("SELECT COUNT(*) FROM account_sets")), 3);
}

// The second case expects the group's name in the output, so the machine must know group 65534 as
// nogroup.
INSTANTIATE_TEST_SUITE_P(
    Folders, NewKeyTest,
    ::testing::Values(NewKeyFolder{"Private", 0, 0600, "mode 0600"},
                      NewKeyFolder{"GivenToAServiceGroup", 65534, 0640, "mode 0640, group nogroup"}),
    [](const ::testing::TestParamInfo<NewKeyFolder>& info) { return std::string(info.param.name); });

TEST_F(ProcessTest, shouldListTheSwitchRecordsAsATable)
{
    QString output;

    ASSERT_EQ(Run(QStringList{QStringLiteral("list")} + DatabaseArguments() + QStringList{QStringLiteral("12")}, &output), 0) << output.toStdString();

    EXPECT_TRUE(output.contains(QStringLiteral("code: 0")));
    EXPECT_TRUE(output.contains(QStringLiteral("l_id  l_ztbh  d_qhrq")));
    EXPECT_TRUE(output.contains(QStringLiteral("2019-11-15")));
    EXPECT_TRUE(output.contains(QStringLiteral("(2 行)")));
}

TEST_F(ProcessTest, shouldSetAModeTwoParameterEnciphered)
{
    QString output;

    ASSERT_EQ(Run(QStringList{QStringLiteral("set-param")} + DatabaseArguments() + QStringList{QStringLiteral("13"), QStringLiteral("zjjk_zh"),
                   QStringLiteral("ZJ-13-0009")},
                  &output),
              0)
        << output.toStdString();

    // The stored text is deciphered with the test's key, which proves both that it was enciphered
    // and that the child used the same key. If deciphering fails, "?" makes the comparison fail
    // instead of reading an empty optional.
    EXPECT_EQ(ParamValueCipher::Decipher(ParamValue(13, Demo::ModeTwoParam()), KeyText()).value_or("?"), "ZJ-13-0009");
    EXPECT_FALSE(output.contains(QStringLiteral("ZJ-13-0009")));
}

// Without a variable naming it, vqserver enciphers with the installation's key, the one
// vqserverd uses; never with a key of the user's own configuration.
TEST_F(ProcessTest, shouldEncipherWithTheInstallationsKeyWhenNoVariableNamesOne)
{
    // The test expects the command to fail for want of a key, which can be arranged only where the
    // installation's file is absent.
    if (QFileInfo::exists(ServerParamKeyFile()))
        GTEST_SKIP() << "this machine has an installation's key; the test leaves it alone";
    const QString home = TempPath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/.config/vqQuorvantelix"));
    QFile userKey(home + QStringLiteral("/.config/vqQuorvantelix/param.key"));
    ASSERT_TRUE(userKey.open(QIODevice::WriteOnly));
    // A decoy of 16 characters, the length create-demo gives a new key, so its length is no reason
    // to pass it over. The owner-only mode set below likewise rules out a refusal for its
    // permissions.
    userKey.write("users-own-key-16\n");
    userKey.close();
    userKey.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QProcessEnvironment environment = Environment();
    // Environment() has already removed VQ_PARAM_KEY, so now neither variable names a key. HOME
    // and XDG_CONFIG_HOME then both lead to the decoy, and the real home of whoever runs the test
    // stays out of it.
    environment.remove(QStringLiteral("VQ_PARAM_KEY_FILE"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    const QString before = ParamValue(13, Demo::ModeTwoParam());
    QString output;

    EXPECT_NE(Run(QStringList{QStringLiteral("set-param")} + DatabaseArguments()
                      + QStringList{QStringLiteral("13"), QStringLiteral("zjjk_zh"), QStringLiteral("ZJ-13-0009")},
                  &output, &environment),
              0);

    EXPECT_TRUE(output.contains(ServerParamKeyFile())) << output.toStdString();
    // The failed command must leave the old value in place, neither storing the plain text nor
    // enciphering it with the decoy.
    EXPECT_EQ(ParamValue(13, Demo::ModeTwoParam()), before);
    // The left side of && runs first, so the output searched is that of --help and not of the
    // failed command.
    EXPECT_TRUE(Run({QStringLiteral("--help")}, &output, &environment) == 0 && output.contains(ServerParamKeyFile()))
        << output.toStdString();
}

TEST_F(ProcessTest, shouldCallAMethodAndPrintItsCodeMessageAndRecords)
{
    QString output;

    ASSERT_EQ(Run(QStringList{QStringLiteral("call")} + DatabaseArguments() + QStringList{QStringLiteral("Get_SysParam_Encrypt")}, &output), 0);

    EXPECT_TRUE(output.contains(QStringLiteral("code: 0\nmessage: \n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("VC_CSDM  L_JMFS")));
    EXPECT_TRUE(output.contains(QStringLiteral("ZJJK_ZH  2")));
}

TEST_F(ProcessTest, shouldExitWithTwoWhenTheMethodRefuses)
{
    QString output;

    // Exit code 2 tells a method's refusal, here code -4, from a wrong command line, which the
    // tests below expect to give 1.
    EXPECT_EQ(Run(QStringList{QStringLiteral("call")} + DatabaseArguments() + QStringList{QStringLiteral("LCCP_QRQH_JY"), SwitchRequest(13, 43800),
                   QStringLiteral("--user"), QStringLiteral("3")},
                  &output),
              2);
    EXPECT_TRUE(output.contains(QStringLiteral("code: -4"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("李复核")));
}

// A hook that holds the write lock forever is a test's tool, not an option of the shipped one.
TEST_F(ProcessTest, shouldRefuseToPauseInsideATransaction)
{
    QString output;

    // All but the last option forms a valid call, so the refusal is due to that option. Were it
    // accepted, the child would hang and Run would report the timeout.
    EXPECT_EQ(Run(QStringList{QStringLiteral("call")} + DatabaseArguments() + QStringList{QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(12, Demo::SwitchDay),
                   QStringLiteral("--pause-before-commit")},
                  &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("unknown option --pause-before-commit"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("PAUSED")));
}

TEST_F(ProcessTest, shouldExplainAWrongCommandLine)
{
    QString output;

    // The account set's number is left out; with 12 after the database arguments the same command
    // succeeds above.
    EXPECT_EQ(Run(QStringList{QStringLiteral("list")} + DatabaseArguments(), &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("usage: vqserver"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("pause")));
}

} // namespace
} // namespace servertest
