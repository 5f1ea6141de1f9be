// vqserverd's start refuses every file it takes a secret from, or that says where the database
// password is, when others than its owner (and the service's group) may read it, naming the
// file; with safe files it serves, and without any parameter key it serves and says so.
#include "DaemonProcess.h"
#include "FileModeTestSupport.h"
#include "ScopedEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vqtest;

// Starts vqserverd with secret files of chosen modes. The TLS files and the database are shared by
// a suite, while each test has its own folder and environment variables. The daemon run by
// RunToRefusal inherits the test's environment, so the variables set here decide which key and
// password file it looks for.
class DaemonSecrets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first because the TLS files and the database are both placed in this folder.
        Dir = new QTemporaryDir;
        const QByteArray key = "secrets-test-16c";
        // Holds the key just while the database is made. It is the same text as FKey, so the
        // daemons later run with the key the database was created under.
        ScopedEnvironment keyVariable("VQ_PARAM_KEY", &key);
        Tls = MakeTlsFiles(Dir->filePath(QStringLiteral("tls")));
        Database = new DemoNetworkDatabase(Dir->path(), QStringLiteral("secrets.sqlite"));
    }
    static void TearDownTestSuite()
    {
        // The database goes before the folder it was given, since deleting the QTemporaryDir
        // removes the folder with its contents.
        delete Database;
        delete Dir;
    }

    QString Write(const QString& name, const QByteArray& content, mode_t mode)
    {
        return WriteFileWithMode(FDir.filePath(name), content, mode);
    }
    // The TLS key of the suite copied with `mode`.
    QString TlsKey(mode_t mode)
    {
        // A copy in the test's own folder takes the mode, so the suite's key keeps its permissions
        // for the other tests.
        QFile original(Tls.key);
        EXPECT_TRUE(original.open(QIODevice::ReadOnly));
        return Write(QStringLiteral("server.key"), original.readAll(), mode);
    }
    // Runs vqserverd to its end (it is expected to refuse to start); its exit code and output.
    int RunToRefusal(const QStringList& arguments, QString* output)
    {
        QProcess daemon;
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        daemon.start(QStringLiteral(VQSERVERD_PATH), arguments);
        // A daemon that wrongly goes on serving would not end by itself. It is killed after the
        // timeout, which makes the exit status a crash and the answer -1, so ExpectRefused fails
        // on the exit code.
        if (!daemon.waitForFinished(DaemonProcess::ProcessTimeoutMs)) {
            daemon.kill();
            daemon.waitForFinished();
        }
        *output = QString::fromUtf8(daemon.readAll());
        return daemon.exitStatus() == QProcess::NormalExit ? daemon.exitCode() : -1;
    }
    QStringList TlsArguments(const QString& key) const
    {
        // Port 0 lets the system choose a free port, so a run can't fail because another process
        // holds a fixed one.
        return {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--cert"), Tls.cert,
                QStringLiteral("--key"), key};
    }

    // GoogleTest calls SetUpTestSuite and TearDownTestSuite for each suite, the derived ones
    // included. Suites run one after another, so each fills these members anew and deletes its own
    // objects.
    static QTemporaryDir* Dir;
    static TlsFiles Tls;
    static DemoNetworkDatabase* Database;
    QTemporaryDir FDir;
    // Must stay above FKeyVariable: members are initialised in the order of declaration, and that
    // one is given this one's address.
    QByteArray FKey = "secrets-test-16c";
    ScopedEnvironment FKeyVariable{"VQ_PARAM_KEY", &FKey};
    ScopedEnvironment FKeyFileVariable{"VQ_PARAM_KEY_FILE", nullptr};
    // libpq reads PGPASSFILE, so a value from the machine running the tests could bring in a
    // password file the test didn't write.
    ScopedEnvironment FPassFileVariable{"PGPASSFILE", nullptr};
};

QTemporaryDir* DaemonSecrets::Dir = nullptr;
TlsFiles DaemonSecrets::Tls;
DemoNetworkDatabase* DaemonSecrets::Database = nullptr;

// Exit code 1 alone could come from another failure at the start, so the message must also name
// the file and the reason, and the daemon must not have announced that it serves.
void ExpectRefused(int exitCode, const QString& output, const QString& path, const char* fragment)
{
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains(path)) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8(fragment))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("serving"))) << output.toStdString();
}

struct TlsKeyCase {
    const char* name;
    mode_t mode;
    const char* refusal;   // nullptr: served
};

class DaemonTlsKey : public DaemonSecrets, public ::testing::WithParamInterface<TlsKeyCase> {};

TEST_P(DaemonTlsKey, shouldServeOnlyWithAKeyNobodyElseMayRead)
{
    const TlsKeyCase& c = GetParam();
    // A file of the user's own that its group may read is refused; root's is the service's.
    if (c.mode == 0640 && ::geteuid() != 0)
        GTEST_SKIP() << "a key given to the service's group is root's";
    const QString key = TlsKey(c.mode);
    if (c.refusal) {
        QString output;
        const int exitCode = RunToRefusal(Database->DaemonArguments() + TlsArguments(key), &output);
        // The words before the path matter too: the message has to say which secret the file
        // holds.
        ExpectRefused(exitCode, output, QStringLiteral("the TLS key %1").arg(key), c.refusal);
        return;
    }
    DaemonProcess daemon(*Database, {Tls.ca, Tls.cert, key});
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    QString error;
    // Logging in goes beyond a successful start: it needs a TLS connection made with the copied
    // key.
    EXPECT_TRUE(LogInAs(1, Tls, {daemon.Target()}, &error)) << error.toStdString();
}

// The modes 0640 and 0660 differ in the group's right to write: root may let the group read the
// key, but not change it. The refusals quote the mode without its leading zero.
INSTANTIATE_TEST_SUITE_P(Modes, DaemonTlsKey,
                         ::testing::Values(TlsKeyCase{"ownerOnly", 0600, nullptr},
                                           TlsKeyCase{"givenToTheServiceGroup", 0640, nullptr},
                                           TlsKeyCase{"readableByAll", 0644, "mode 644"},
                                           TlsKeyCase{"writableByItsGroup", 0660, "mode 660"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaemonSecrets, shouldRefuseAParameterKeyFileOthersMayRead)
{
    const QByteArray keyFile = QFile::encodeName(Write(QStringLiteral("param.key"), "secrets-test-16c\n", 0644));
    // Hides the key the fixture sets, which would otherwise give the daemon a key without the
    // file. These inner settings end before the fixture's, in reverse order of their making.
    ScopedEnvironment noKey("VQ_PARAM_KEY", nullptr);
    ScopedEnvironment namedFile("VQ_PARAM_KEY_FILE", &keyFile);
    QString output;

    const int exitCode = RunToRefusal(Database->DaemonArguments() + TlsArguments(Tls.key), &output);

    ExpectRefused(exitCode, output, QFile::decodeName(keyFile), "644");
    EXPECT_FALSE(output.contains(QStringLiteral("secrets-test-16c"))) << "the key is never shown";
}

TEST_F(DaemonSecrets, shouldServeWithoutAnyParameterKeyAndSaySo)
{
    // The path lies in the test's folder but nothing is written there. A missing key file lets the
    // daemon start with a notice, unlike one that others may read.
    const QByteArray keyFile = QFile::encodeName(FDir.filePath(QStringLiteral("absent.key")));
    ScopedEnvironment noKey("VQ_PARAM_KEY", nullptr);
    ScopedEnvironment namedFile("VQ_PARAM_KEY_FILE", &keyFile);
    DaemonProcess daemon(*Database, Tls);

    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();

    EXPECT_TRUE(daemon.Output().contains(QStringLiteral("no parameter key in %1").arg(QFile::decodeName(keyFile))))
        << daemon.Output().toStdString();
}

// A connection naming its password file makes the config a map to the password: the config
// and the password file are refused when others may read them. The checks come before the
// database is reached, so the database named need not exist.
struct PasswordSourceCase {
    const char* name;
    mode_t configMode;
    mode_t passfileMode;
    bool passfileInConnection;   // else named by PGPASSFILE
    const char* refusedFile;     // "config", "passfile" or nullptr: both may be used
};

class DaemonPasswordSource : public DaemonSecrets, public ::testing::WithParamInterface<PasswordSourceCase> {};

TEST_P(DaemonPasswordSource, shouldRefuseAMapToThePasswordOthersMayRead)
{
    const PasswordSourceCase& c = GetParam();
    // The fields are host, port, database, user and password. The database and user match those of
    // the connection below, so the entry would apply to it.
    const QString passfile = Write(QStringLiteral("pgpass"), "*:*:vq:vq_server:the-password\n", c.passfileMode);
    const QByteArray passfileName = QFile::encodeName(passfile);
    ScopedEnvironment passfileVariable("PGPASSFILE", c.passfileInConnection ? nullptr : &passfileName);
    // libpq takes a host that begins with a slash as the folder of a Unix socket. That folder
    // doesn't exist, so the connection fails locally without any network.
    const QString connection = QStringLiteral("host=%1 dbname=vq user=vq_server connect_timeout=5").arg(FDir.filePath(QStringLiteral("no-socket")))
        + (c.passfileInConnection ? QStringLiteral(" passfile=%1").arg(passfile) : QString());
    const QString config = Write(QStringLiteral("vqserverd.conf"), "pg = " + connection.toUtf8() + "\n", c.configMode);
    QString output;

    const int exitCode = RunToRefusal(QStringList{QStringLiteral("--config"), config} + TlsArguments(Tls.key), &output);

    // The daemon ends with 1 here as well, because there is no database to reach. Only the text
    // tells the two apart: it failed at the connection and not at a file's mode.
    if (!c.refusedFile) {
        EXPECT_EQ(exitCode, 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("cannot be used"))) << "it went on to the database: " << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("other users may access"))) << output.toStdString();
        return;
    }
    // The QByteArray makes this a comparison of the text; two plain char pointers would be
    // compared by address.
    const bool configRefused = QByteArray(c.refusedFile) == "config";
    ExpectRefused(exitCode, output,
                  configRefused ? QStringLiteral("the config file %1").arg(config)
                                : QStringLiteral("the password file %1").arg(passfile),
                  "other users may access");
    EXPECT_FALSE(output.contains(QStringLiteral("the-password")));
}

// A config with mode 0644 is refused when its connection names the password file and accepted when
// PGPASSFILE does, as it then reveals no path. The password file itself is refused at 0644
// whichever way it is named.
INSTANTIATE_TEST_SUITE_P(
    Files, DaemonPasswordSource,
    ::testing::Values(PasswordSourceCase{"bothPrivate", 0600, 0600, true, nullptr},
                      PasswordSourceCase{"configReadableByAll", 0644, 0600, true, "config"},
                      PasswordSourceCase{"passfileReadableByAll", 0600, 0644, true, "passfile"},
                      PasswordSourceCase{"passfileOfTheEnvironmentReadableByAll", 0644, 0644, false, "passfile"},
                      PasswordSourceCase{"configWithoutPassfileMayBeRead", 0644, 0600, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
