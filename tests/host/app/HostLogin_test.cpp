// The host's side of a login: the login dialog against vqserverd (refusal shown in the dialog,
// success accepted), and vqhost --server started as a user starts it.
#include "DaemonProcess.h"
#include "HostAppTestSupport.h"
#include "LoginDialog.h"
#include "SessionRenewal.h"

#include "BusinessMethod.h"
#include "DemoDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vqtest;
using vqserver::Demo::AdminUser;
using vqserver::Demo::ClerkUser;

// The static members are shared by the tests of one suite. HostRefuses derives from this class, so
// gtest runs the same set-up again for it, and that suite gets its own directory, database and
// daemon.
class HostLogin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RunHost copies this process's environment, so vqhost is started with this key as well.
        qputenv("VQ_PARAM_KEY", "host-login-16chr");
        Dir = new QTemporaryDir;
        Tls = MakeTlsFiles(Dir->filePath(QStringLiteral("tls")));
        Database = new DemoNetworkDatabase(Dir->path(), QStringLiteral("demo.sqlite"));
        Daemon = new DaemonProcess(*Database, Tls);
        ASSERT_TRUE(Daemon->Start()) << Daemon->Output().toStdString();
    }

    static void TearDownTestSuite()
    {
        // Reverse order of creation: the daemon was built on the database, and the database was
        // made inside the directory, which therefore goes last.
        delete Daemon;
        delete Database;
        delete Dir;
    }

    // Runs vqhost with the password on its standard input; answers its exit code.
    static int RunHost(const QStringList& arguments, const QByteArray& password, QString* output)
    {
        QProcess host;
        // Standard output and error arrive as one stream, so a test that searches the output for a
        // message or a leaked password covers both.
        host.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), Dir->filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir->filePath(QStringLiteral("home/.config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Dir->filePath(QStringLiteral("home/.local/share")));
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(VQHOST_PATH), arguments);
        host.write(password + '\n');
        // Qt closes the channel only after the buffered line has been written. A host that reads
        // to the end of its input then finishes instead of waiting for more.
        host.closeWriteChannel();
        // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
        // function that returns int.
        EXPECT_TRUE(host.waitForFinished(90000));
        *output = QString::fromUtf8(host.readAll());
        return host.exitCode();
    }

    static inline QTemporaryDir* Dir = nullptr;
    static inline TlsFiles Tls;
    static inline DemoNetworkDatabase* Database = nullptr;
    static inline DaemonProcess* Daemon = nullptr;
};

TEST_F(HostLogin, theDialogShowsARefusalThenAcceptsTheRightPassword)
{
    NetworkServerConnection connection(Channel(Tls, {Daemon->Target()}));
    LoginDialog dialog(connection, Daemon->Target(), DemoLogin(2));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("登录"));
    EXPECT_EQ(dialog.UserEdit()->text(), DemoLogin(2));
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);

    // The login button is disabled while a login runs, so its coming back marks the end. Events
    // must be processed meanwhile for the dialog to receive its answer. On a timeout the loop
    // simply ends, and the expectations after the call are what fail.
    auto waitUntilDone = [&] {
        QDeadlineTimer deadline(DaemonProcess::ProcessTimeoutMs);
        while (!dialog.LoginButton()->isEnabled() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // No password has been typed yet. The message is checked straight after the click, without
    // processing events, so this refusal has to be immediate.
    dialog.LoginButton()->click();
    EXPECT_EQ(dialog.ErrorLabel()->text(), QStringLiteral("请输入用户名和密码"));

    dialog.PasswordEdit()->setText(QStringLiteral("not the password"));
    dialog.LoginButton()->click();
    EXPECT_FALSE(dialog.LoginButton()->isEnabled()) << "no second login while one runs";
    waitUntilDone();
    EXPECT_EQ(dialog.ErrorLabel()->text(), QStringLiteral("用户名或密码错误"));
    EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
    // Rejected is also the result of a dialog that has not finished, so this shows only that the
    // refusal did not accept it.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(connection.LoggedIn());

    dialog.PasswordEdit()->setText(QString::fromUtf8(DemoPassword(2)));
    dialog.LoginButton()->click();
    waitUntilDone();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(connection.LoggedIn());
    EXPECT_EQ(connection.CurrentUserID(), 2);
}

// A session that ended mid-work: the step that ran into it answers -13 and is not repeated;
// the login dialog opens once the call is over, and after the login the work goes on under the
// new session. A cancelled dialog leaves the session ended.
TEST_F(HostLogin, anEndedSessionIsLoggedInAgainAndTheWorkGoesOn)
{
    NetworkServerConnection connection(Channel(Tls, {Daemon->Target()}));
    ASSERT_EQ(connection.LogIn(DemoLogin(ClerkUser), DemoPassword(ClerkUser)), QString());
    bool typePassword = false;
    int dialogs = 0;
    QString nameShown;
    // The callback reads typePassword when a dialog opens, not when the renewal is built: while it
    // is false the empty password cancels the dialog, and once it is true the clerk's password is
    // typed.
    SessionRenewal renewal(connection, [&] {
        ++dialogs;
        return LogInAgainThroughTheDialog(connection, Daemon->Target(), typePassword ? DemoPassword(ClerkUser) : QByteArray(),
                                          &nameShown);
    });
    SetServerConnection(&renewal);
    const auto list = [] {
        Variant data;
        QString message;
        return BussinessMethod(QStringLiteral("Quorvantelix_list"), QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>"),
                               data, message);
    };
    // The callback counts a dialog before running it, but the dialog's own loop is nested in
    // processEvents(), so the count is looked at again only after the dialog was answered. The
    // extra processEvents() gives a surplus dialog the chance to open; with 1 expected and 2
    // opened, the comparison answers false.
    const auto dialogDone = [&](int expected) {
        QDeadlineTimer deadline(DaemonProcess::ProcessTimeoutMs);
        while (dialogs < expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return dialogs == expected;
    };
    ASSERT_EQ(list(), 0);
    const auto admin = LogInAs(AdminUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(admin);

    // Cancelled: the session stays ended.
    ASSERT_GE(admin->RevokeSessions(DemoLogin(ClerkUser)), 1);
    EXPECT_EQ(list(), NetworkReply::SessionEnded);
    ASSERT_TRUE(dialogDone(1));
    EXPECT_EQ(nameShown, DemoLogin(ClerkUser));
    // One dialog was opened but cancelled, and a cancelled dialog does not count as a renewal.
    EXPECT_EQ(renewal.Renewals(), 0);
    EXPECT_EQ(list(), NetworkReply::SessionEnded);

    // Logged in again: the work goes on.
    typePassword = true;
    // This second dialog was asked for by the last list() call above. It opens while events are
    // processed here, when typePassword is already true.
    ASSERT_TRUE(dialogDone(2));
    EXPECT_EQ(renewal.Renewals(), 1);
    EXPECT_EQ(list(), 0);
    EXPECT_EQ(connection.CurrentUserID(), ClerkUser);
    // The renewal is a local object, so it is unregistered before it goes out of scope.
    SetServerConnection(nullptr);
}

TEST_F(HostLogin, vqhostLogsInOverTlsAndShowsTheWorkspace)
{
    const QString shot = Dir->filePath(QStringLiteral("shot.png"));
    QString output;
    const int code = RunHost({QStringLiteral("--server"), Daemon->Target(), QStringLiteral("--ca"), Tls.ca,
                              QStringLiteral("--login"), DemoLogin(1), QStringLiteral("--password-stdin"),
                              QStringLiteral("--account-set"), QStringLiteral("12"), QStringLiteral("--screenshot"), shot},
                             DemoPassword(1), &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    // QFileInfo gives size 0 for a file that does not exist, so this also fails when no screenshot
    // was written.
    EXPECT_GT(QFileInfo(shot).size(), 5000) << output.toStdString();
    EXPECT_FALSE(output.contains(QString::fromUtf8(DemoPassword(1))));
}

// One command line that vqhost must refuse. The words TARGET and CA in `arguments` are
// placeholders, and `expected` is a UTF-8 part of the message, not the whole of it.
struct HostRefusal {
    const char* name;
    QStringList arguments;
    const char* expected;
};

class HostRefuses : public HostLogin, public ::testing::WithParamInterface<HostRefusal> {};

TEST_P(HostRefuses, withAClearMessageAndExitCodeOne)
{
    QStringList arguments = GetParam().arguments;
    // The table is built before the daemon runs, so its address and certificate path are filled in
    // only here. The replacement works on substrings and heeds case: in "--ca", "CA" the option
    // stays as it is and only the second word becomes the path. A new row must not contain either
    // placeholder in capitals by accident.
    arguments.replaceInStrings(QStringLiteral("TARGET"), Daemon->Target());
    arguments.replaceInStrings(QStringLiteral("CA"), Tls.ca);
    QString output;
    EXPECT_EQ(RunHost(arguments + QStringList{QStringLiteral("--screenshot"), Dir->filePath(QStringLiteral("no.png"))},
                      QByteArrayLiteral("wrong password"), &output),
              1);
    EXPECT_TRUE(output.contains(QString::fromUtf8(GetParam().expected))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("wrong password")));
}

// The expected texts say, in order: wrong user name or password, allowed only for local addresses,
// cannot read the certificate file, and host:port. The address in the second row belongs to a
// range reserved for documentation, so it names no real machine.
const HostRefusal kHostRefusals[] = {
    {"WrongPassword", {"--server", "TARGET", "--ca", "CA", "--login", "user1", "--password-stdin"}, "用户名或密码错误"},
    {"PlaintextToAnotherMachine", {"--server", "192.0.2.7:50051", "--plaintext-loopback-dev", "--login", "user1", "--password-stdin"}, "只允许用于本机地址"},
    {"MissingCertificateFile", {"--server", "TARGET", "--ca", "/nonexistent/ca.pem", "--login", "user1", "--password-stdin"}, "无法读取证书文件"},
    {"MalformedAddress", {"--server", "no-port", "--login", "user1", "--password-stdin"}, "主机:端口"},
};

// The name becomes part of the gtest name, so it must be unique in the table and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostRefuses, ::testing::ValuesIn(kHostRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
