// vqserverd as the host sees it, over TLS on the loopback address: the same answers as the
// embedded server, logins and tokens refused as they should be, admin calls, and the faults
// of a network (oversize and garbage messages, a client without TLS, an instance restarted,
// killed mid-call or stopped while a step runs).
#include "CollectingDataSink.h"
#include "DaemonProcess.h"

#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "EmbeddedServerConnection.h"
#include "LoginStore.h"
#include "ReplyCodes.h"
#include "OpenStorage.h"
#include "StorageLocation.h"
#include "Storage.h"

#include "vqservice.grpc.pb.h"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace vqserver;
using namespace vqtest;

// Builds the request text shared by the switch and day steps. The numbers go in as attribute
// values without escaping, which is enough because both arguments are ints.
QString SwitchRequest(int accountSetId, int day)
{
    return QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSetId).arg(day);
}

QString ListRequest(int accountSetId)
{
    return QStringLiteral("<Params FundID=\"%1\" Verify=\"0\"/>").arg(accountSetId);
}

// File-wide constants, so the embedded and the network server are asked for exactly the same
// method name and a difference in the answers can come from the server alone.
const QString List = QStringLiteral("Quorvantelix_list");
const QString History = QStringLiteral("Quorvantelix_history");
// The step used where a change must be seen to happen or not: carried out once on account set 12
// of a fresh demo database, it takes the record count from 2 to 3.
const QString DayCompleteExecute = QStringLiteral("LCCP_DRZWWC_ZX");
// Calls until the connection's session is seen as ended: an instance takes a session it
// checked a moment ago as valid for up to a second, so an end made elsewhere (vqserver,
// another instance, the database) shows within that. False when it never shows.
bool SessionEndsSoon(NetworkServerConnection& connection)
{
    // The bound is there for a session that fails to end; a session that does end leaves the loop
    // at the first SessionEnded answer, well before it.
    QDeadlineTimer deadline(DaemonProcess::ProcessTimeoutMs);
    while (!deadline.hasExpired()) {
        // Just this one code counts as ended. A business refusal such as NoRight still proves a
        // live session, so the function also works for a user who may see no account set.
        if (connection.Call(List, ListRequest(12)).code == NetworkReply::SessionEnded)
            return true;
        // The pause keeps the wait from flooding the instance: about twenty polls fit in the
        // second for which a checked session may still be taken as valid.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// What vqserverd says while a drill holds a change before its commit.
const QString HoldingBeforeCommit = QStringLiteral("holding a change");

// A demo database with logins, certificates, and one instance serving it.
class Network : public ::testing::Test {
protected:
    // Runs once for each suite, and the suites derived from Network (LoginRefusal, EndedSession,
    // DaemonStart) are suites of their own to GoogleTest. Each therefore starts with a new
    // directory, database and daemon, and sees no sessions or failure counts left by another
    // suite.
    static void SetUpTestSuite()
    {
        // Set before the daemon is started, because a child process takes its environment from the
        // parent at its start; a later change here would not reach it.
        qputenv("VQ_PARAM_KEY", "network-test-16c");
        Dir = new QTemporaryDir;
        Tls = MakeTlsFiles(Dir->filePath(QStringLiteral("tls")));
        Shared = new DemoNetworkDatabase(Dir->path(), QStringLiteral("shared.sqlite"));
        Database = Shared->Location();
        StartFile = Dir->filePath(QStringLiteral("start.sqlite"));
        Demo::CreateDemoDatabase(StartFile);
        // The request limit is lowered to 262144 bytes (256 * 1024) so that the oversize test can
        // pass it with a text of 300000 characters, while the ordinary requests stay far below.
        Daemon = new DaemonProcess(*Shared, Tls, {QStringLiteral("--max-request-bytes"), QStringLiteral("262144")});
        ASSERT_TRUE(Daemon->Start()) << Daemon->Output().toStdString();
    }

    // Deleted in the reverse order of creation: the daemon serves Shared's database, and that
    // database, like the certificates, lives under Dir.
    static void TearDownTestSuite()
    {
        delete Daemon;
        delete Shared;
        delete Dir;
    }

    // For tests that add records, change a step's state or stop instances: done on the shared
    // database, that would upset the counts and comparisons of the other tests in the suite.
    // Databases of one suite share a directory, so each needs a name of its own.
    static std::unique_ptr<DemoNetworkDatabase> NewDatabase(const QString& name)
    {
        return std::make_unique<DemoNetworkDatabase>(Dir->path(), name);
    }

    // A raw stub, for what the host's connection never sends.
    static std::unique_ptr<vqnet::BusinessService::Stub> RawStub(std::shared_ptr<grpc::Channel>* keep = nullptr)
    {
        // Each call makes a new channel to the shared daemon. A caller that passes `keep` gets the
        // same channel too, to put another kind of stub on it, as the garbage test does with a
        // GenericStub.
        auto channel = RawChannel(Tls, Daemon->Target());
        if (keep)
            *keep = channel;
        return vqnet::BusinessService::NewStub(channel);
    }

    // Reads the records past the daemon, straight from the database with the admin's rights, so
    // the count also holds while an instance is down or killed.
    static int RecordCount(const StorageLocation& database, int accountSet)
    {
        EmbeddedServerConnection embedded(database, Demo::AdminUser);
        const BusinessResult listed = embedded.Call(List, ListRequest(accountSet));
        // Counts the opening row tags in the list's XML; the trailing space keeps a longer tag
        // name from matching. An answer without data counts as 0, the same as an empty list.
        return static_cast<int>(QString(listed.data).count(QStringLiteral("<z:row ")));
    }

    // Static because GoogleTest makes a new fixture object for each test while the daemon and
    // database last for the suite. Derived fixtures share these same variables, which works
    // because one suite is torn down before the next is set up.
    static inline QTemporaryDir* Dir = nullptr;
    static inline TlsFiles Tls;
    static inline DemoNetworkDatabase* Shared = nullptr;
    static inline StorageLocation Database;
    static inline QString StartFile;   // an SQLite demo file for the start-up refusals
    static inline DaemonProcess* Daemon = nullptr;
};

// Runs the same questions through both connections on the same database and compares the answers,
// for four users with different rights. The embedded server is the reference, so apart from a few
// fixed points the test needs no expected texts of its own.
TEST_F(Network, answersEveryCallAsTheEmbeddedServerDoes)
{
    // The last name is of a dictionary that does not exist: an unknown name has to give the same
    // result on both sides too.
    const QStringList dictionaries{QStringLiteral("用户列表"), QStringLiteral("用户账套"), QStringLiteral("基金账套"),
                                   QStringLiteral("管理账套"), QStringLiteral("没有这个字典")};
    for (int user : {Demo::AdminUser, Demo::ClerkUser, Demo::ReviewerUser, Demo::ViewerUser}) {
        SCOPED_TRACE(user);
        QString error;
        const auto network = LogInAs(user, Tls, {Daemon->Target()}, &error);
        ASSERT_TRUE(network) << error.toStdString();
        EmbeddedServerConnection embedded(Database, user);
        EXPECT_EQ(network->CurrentUserID(), user);
        for (const QString& name : dictionaries) {
            const QList<DictionaryItem> a = network->Dictionary(name);
            const QList<DictionaryItem> b = embedded.Dictionary(name);
            // Must stop the test when the sizes differ: the loop below indexes both lists by the
            // size of the first and could run past the end of the second.
            ASSERT_EQ(a.size(), b.size()) << name.toStdString();
            for (qsizetype i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].code, b[i].code);
                EXPECT_EQ(a[i].caption, b[i].caption);
            }
        }
        for (int accountSet : {12, 13, 14, 99})
            EXPECT_EQ(network->BookGrant(accountSet), embedded.BookGrant(accountSet)) << accountSet;
        EXPECT_DOUBLE_EQ(network->DatabaseDate(), embedded.DatabaseDate());
        for (int accountSet : {12, 13, 14, 99}) {
            const BusinessResult a = network->Call(List, ListRequest(accountSet));
            const BusinessResult b = embedded.Call(List, ListRequest(accountSet));
            EXPECT_EQ(a.code, b.code) << accountSet;
            EXPECT_EQ(a.data, b.data) << accountSet;
            EXPECT_EQ(a.message, b.message) << accountSet;
            // Offered a sink, the connection hands the reply's bytes in pieces, or whole in
            // the result when the sink refuses them.
            for (const int refusePiece : {0, 1}) {
                // A sink for each round, as it gathers state. With refusePiece 0 it takes all
                // pieces; with 1 it refuses the first, and the connection has to fall back to
                // handing over the whole data in the result.
                CollectingDataSink sink;
                sink.refusePiece = refusePiece;
                const BusinessResult c = network->CallWithDataSink(List, ListRequest(accountSet), sink);
                EXPECT_EQ(c.code, b.code) << accountSet;
                EXPECT_EQ(c.message, b.message) << accountSet;
                // The condition groups as (refusePiece || data is empty) ? c.data : sink.gathered.
                // A refusing sink or an empty answer leaves the bytes to be found in the result,
                // otherwise they are in the sink.
                EXPECT_EQ(refusePiece || b.data.isEmpty() ? c.data : sink.gathered, b.data) << accountSet;
                // A refused piece is counted as well, so with data present the count is above zero
                // in both rounds. For an answer without data, such as a refusal, the sink must not
                // be called with a piece at all.
                EXPECT_EQ(sink.pieces > 0, !b.data.isEmpty()) << accountSet;
            }
        }
        // The trail as the workspace's window reads it: the same rows, the same check line, the
        // same refusals.
        for (int accountSet : {12, 14, 99}) {
            const QString request = QStringLiteral("<Params FundID=\"%1\"/>").arg(accountSet);
            const BusinessResult a = network->Call(History, request);
            const BusinessResult b = embedded.Call(History, request);
            // Code and message are joined into one string so that a failure prints both sides in
            // full, with the refusal's text beside its code.
            EXPECT_EQ(QStringLiteral("%1 %2").arg(a.code).arg(a.message), QStringLiteral("%1 %2").arg(b.code).arg(b.message))
                << accountSet;
            EXPECT_EQ(a.data, b.data) << accountSet;
        }
        // A fixed expectation beside the comparison: if the trail of account set 12 did not check
        // out, both servers could agree on the same bad line and the comparison alone would pass.
        EXPECT_EQ(network->Call(History, QStringLiteral("<Params FundID=\"12\"/>")).message, QStringLiteral("轨迹核对：一致"));
        const BusinessResult unknown = network->Call(QStringLiteral("No_such_method"), QString());
        EXPECT_EQ(unknown.code, ReplyCode::UnknownMethod);
    }
}

// Checks the streamed path with a list big enough for several pieces, first through the host's
// connection and then with a raw stub that abandons the stream midway.
TEST_F(Network, aListOfSeveralPiecesArrivesPieceByPieceAsTheWholeAnswer)
{
    const auto db = NewDatabase(QStringLiteral("pieces.sqlite"));
    // 5000 additional records make the list long enough for more than two pieces, which the check
    // on sink.pieces relies on. They go to a database of this test's own, since they would show in
    // the lists of the others.
    AddSwitchRecords(db->Location(), Demo::SwitchAccountSet, 5000, 700001);
    DaemonProcess daemon(*db, Tls);
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {daemon.Target()});
    ASSERT_TRUE(clerk);
    const QString request = ListRequest(Demo::SwitchAccountSet);
    const BusinessResult embedded = EmbeddedServerConnection(db->Location(), Demo::ClerkUser).Call(List, request);

    CollectingDataSink sink;
    const BusinessResult streamed = clerk->CallWithDataSink(List, request, sink);
    ASSERT_EQ(streamed.code, embedded.code) << streamed.message.toStdString();
    EXPECT_EQ(streamed.message, embedded.message);
    // The bytes went to the sink, so the result carries none; having them in both places would
    // mean the whole list was held in memory a second time.
    EXPECT_TRUE(streamed.data.isEmpty());
    EXPECT_TRUE(sink.ended);
    EXPECT_GT(sink.pieces, 2);
    // The number of rows announced to the sink is compared with a count taken from the database
    // directly, not with the rows that arrived.
    EXPECT_EQ(sink.expectedRows, static_cast<size_t>(RecordCount(db->Location(), Demo::SwitchAccountSet)));
    EXPECT_EQ(sink.gathered, embedded.data);
    EXPECT_EQ(clerk->Call(List, request).data, embedded.data);

    // A caller that goes away after the first piece: the rest is dropped, the instance serves on.
    const std::shared_ptr<grpc::Channel> channel = RawChannel(Tls, daemon.Target());
    const auto stub = vqnet::BusinessService::NewStub(channel);
    grpc::ClientContext loginContext;
    vqnet::LoginRequest login;
    login.set_user_name(DemoLogin(Demo::ClerkUser).toStdString());
    login.set_password(DemoPassword(Demo::ClerkUser).toStdString());
    vqnet::LoginReply session;
    // The raw stub has no connection object to log in for it, so the test fetches a token itself
    // and puts it in the authorization metadata of the stream below.
    ASSERT_TRUE(stub->Login(&loginContext, login, &session).ok());
    grpc::ClientContext context;
    context.AddMetadata("authorization", "Bearer " + session.token());
    vqnet::CallRequest call;
    call.set_method(List.toStdString());
    call.set_request(request.toStdString());
    const auto reader = stub->CallInPieces(&context, call);
    vqnet::CallPiece first;
    ASSERT_TRUE(reader->Read(&first));
    // The first piece already carries the row count of the whole list, which is how a sink can
    // know what to expect before the rest has come.
    EXPECT_EQ(first.rows(), static_cast<int64_t>(sink.expectedRows));
    // The cancel has to land while the list is still on its way, another reason for its length: a
    // stream that was already complete could finish with OK.
    context.TryCancel();
    EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
    // A new sink, because the first still holds the earlier list. The full list arriving again
    // shows that the abandoned stream left the instance able to serve.
    CollectingDataSink again;
    EXPECT_EQ(clerk->CallWithDataSink(List, request, again).code, embedded.code);
    EXPECT_EQ(again.gathered, embedded.data);
}

TEST_F(Network, oneConnectionServesCallsFromSeveralThreadsAtOnce)
{
    // The host runs server calls on worker threads: one logged-in connection, eight threads.
    const auto admin = LogInAs(Demo::AdminUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(admin);
    const BusinessResult expected = admin->Call(List, ListRequest(12));
    // Stops here on a failed reference answer; otherwise the workers would be compared with a
    // refusal, and their differences would say nothing about threads.
    ASSERT_EQ(expected.code, 0);
    // Each worker returns a text, empty for success, so the first problem a thread meets reaches
    // the main thread through its future. The launch policy std::launch::async matters: with a
    // deferred start the calls would run one after another inside get().
    std::vector<std::future<QString>> workers;
    for (int thread = 0; thread < 8; ++thread)
        workers.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < 10; ++i) {
                const BusinessResult listed = admin->Call(List, ListRequest(12));
                if (listed.code != 0 || listed.data != expected.data)
                    return QStringLiteral("list answered %1 %2").arg(listed.code).arg(listed.message);
                // Mixes in the two other kinds of call, so that replies of different types are in
                // flight on the one connection. 7 is the admin's grant on account set 12; the
                // clerk's there is 1.
                if (admin->BookGrant(12) != 7 || admin->Dictionary(QStringLiteral("用户账套")).isEmpty())
                    return QStringLiteral("grant or dictionary failed: %1").arg(admin->LastError());
            }
            return QString();
        }));
    for (auto& worker : workers)
        EXPECT_EQ(worker.get(), QString());
}

TEST_F(Network, theCallerIsTheTokensUserNeverAnotherOne)
{
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {Daemon->Target()});
    const auto admin = LogInAs(Demo::AdminUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(clerk && admin);
    // The clerk may complete days on account set 12 but never confirm a switch.
    EXPECT_EQ(clerk->Call(QStringLiteral("LCCP_QRQH_JY"), SwitchRequest(12, Demo::SwitchDay)).code, ReplyCode::NoRight);
    // Checks merely that the admin is not refused for lack of rights. Whether the switch can be
    // confirmed at this moment depends on the record's state, which is not the point here.
    EXPECT_NE(admin->Call(QStringLiteral("LCCP_QRQH_JY"), SwitchRequest(12, Demo::SwitchDay)).code, ReplyCode::NoRight);
}

// Logins the server refuses, each with the same text, none echoing the password.
struct LoginCase {
    const char* name;
    QString login;
    QByteArray password;
    const char* expected;
};

class LoginRefusal : public Network, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginRefusal, isRefusedWithAClearTextAndCounted)
{
    const LoginCase& c = GetParam();
    // Read in a lambda called on the spot, so this server object and its storage are gone before
    // the login is tried. A name without a record, such as the unknown user, counts as 0.
    const int failedBefore = [&] {
        BusinessServer server(OpenStorage(Database));
        const auto record = LoginStore(server).Find(c.login);
        return record ? record->failedLogins : 0;
    }();
    NetworkServerConnection connection(Channel(Tls, {Daemon->Target()}));
    const QString error = connection.LogIn(c.login, c.password);
    EXPECT_EQ(error, QString::fromUtf8(c.expected));
    EXPECT_FALSE(connection.LoggedIn());
    // The second half is needed for the empty password: any byte array contains an empty one, so
    // without it that case would fail whatever the text says.
    EXPECT_FALSE(error.toUtf8().contains(c.password) && !c.password.isEmpty());
    BusinessServer server(OpenStorage(Database));
    const auto record = LoginStore(server).Find(c.login);
    // The count is checked just for refusals with the wrong-password text, and where the name has
    // a record. A password of bad length or a name with a control character gets another text, and
    // an unknown name has no record to count on.
    if (record && QString::fromUtf8(c.expected) == QStringLiteral("用户名或密码错误")) {
        EXPECT_EQ(record->failedLogins, failedBefore + 1);
    }
}

// The first three cases share one text on purpose: an answer that told an unknown name from a
// wrong password would let a caller find out which names exist.
const LoginCase kLogins[] = {
    {"WrongPassword", QStringLiteral("user2"), QByteArrayLiteral("not the password"), "用户名或密码错误"},
    {"AnotherUsersPassword", QStringLiteral("user2"), DemoPassword(3), "用户名或密码错误"},
    {"UnknownUser", QStringLiteral("nobody"), QByteArrayLiteral("whatever it is"), "用户名或密码错误"},
    {"EmptyPassword", QStringLiteral("user2"), QByteArray(), "密码的长度不对"},
    {"ControlCharacterInTheName", QStringLiteral("user\n2"), QByteArrayLiteral("whatever it is"), "用户名含控制字符"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoginRefusal, ::testing::ValuesIn(kLogins),
                         [](const auto& info) { return std::string(info.param.name); });

// Tokens that stopped being valid, or never were: every call answers that the session ended.
enum class TokenFate { LoggedOut, RevokedByTheCommandLine, RevokedByAnAdmin, Expired, PasswordChanged };

// One test body for the different ways a session can end. The clerk logs in first, the session is
// ended in the way the parameter names, and the answers afterwards have to be the same.
class EndedSession : public Network, public ::testing::WithParamInterface<TokenFate> {};

TEST_P(EndedSession, answersSessionEndedAndNothingElse)
{
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(clerk);
    // Proves the session worked before it is ended, so the grant of 0 further down comes from its
    // end and not from missing rights. It also means the instance has just checked the session,
    // the case SessionEndsSoon has to wait out.
    ASSERT_EQ(clerk->BookGrant(12), 1);
    switch (GetParam()) {
    case TokenFate::LoggedOut: {
        // The same token, kept by a second connection object, after the first logs out.
        clerk->LogOut();
        break;
    }
    case TokenFate::RevokedByTheCommandLine: {
        QProcess cli;
        cli.start(QStringLiteral(VQSERVER_PATH), QStringList{QStringLiteral("user"), QStringLiteral("revoke-sessions")}
                                                     + Shared->AdminArguments() + QStringList{DemoLogin(Demo::ClerkUser)});
        ASSERT_TRUE(cli.waitForFinished(30000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        // Exactly one: the suite has a database of its own, and the case that runs before this one
        // logged its session out. The order of the values in INSTANTIATE_TEST_SUITE_P matters
        // here.
        EXPECT_TRUE(cli.readAllStandardOutput().startsWith("1 session(s)"));
        break;
    }
    case TokenFate::RevokedByAnAdmin: {
        const auto admin = LogInAs(Demo::AdminUser, Tls, {Daemon->Target()});
        ASSERT_TRUE(admin);
        // At least one, not exactly one, because the login at the end of an earlier case may still
        // have its session open.
        EXPECT_GE(admin->RevokeSessions(DemoLogin(Demo::ClerkUser)), 1);
        break;
    }
    // Sets the end of the clerk's sessions to the moment they were created, so they have run out
    // at once and the test need not wait for a real expiry.
    case TokenFate::Expired: {
        BusinessServer server(OpenStorage(Database));
        server.InWriteTransaction(
            [&] { server.Database().Exec("UPDATE user_sessions SET l_expires = l_created WHERE l_user = 2"); });
        break;
    }
    // The password is set to the same one again: it is the act of setting it that ends the
    // sessions, not a different value, and the login at the end can go on using DemoPassword.
    case TokenFate::PasswordChanged: {
        BusinessServer server(OpenStorage(Database));
        LoginStore(server).SetPassword(DemoLogin(Demo::ClerkUser), DemoPassword(Demo::ClerkUser), PasswordHash::Minimum());
        break;
    }
    }
    // Handled apart from the other fates: the connection ended its own session and knows it at
    // once, so there is nothing to wait for and LoggedIn() is already false.
    if (GetParam() == TokenFate::LoggedOut) {
        EXPECT_FALSE(clerk->LoggedIn());
        EXPECT_EQ(clerk->Call(List, ListRequest(12)).code, NetworkReply::SessionEnded);
        return;
    }
    ASSERT_TRUE(SessionEndsSoon(*clerk));
    const BusinessResult call = clerk->Call(List, ListRequest(12));
    EXPECT_EQ(call.code, NetworkReply::SessionEnded);
    // Looks for the part of the message that asks the user to log in again, as this text is what
    // tells them how to go on.
    EXPECT_TRUE(call.message.contains(QStringLiteral("重新登录"))) << call.message.toStdString();
    // These two calls have no code to return, so an ended session shows as no rights and no
    // entries.
    EXPECT_EQ(clerk->BookGrant(12), 0);
    EXPECT_TRUE(clerk->Dictionary(QStringLiteral("用户账套")).isEmpty());
    // A new login works again.
    EXPECT_TRUE(LogInAs(Demo::ClerkUser, Tls, {Daemon->Target()}));
}

std::string FateName(const ::testing::TestParamInfo<TokenFate>& info)
{
    // Indexed by the enum's value, so the order must follow the declaration of TokenFate. A new
    // fate needs a name here, at the same position, as well as an entry in the instantiation;
    // otherwise the index runs past the array.
    static const char* const names[] = {"LoggedOut", "RevokedByTheCommandLine", "RevokedByAnAdmin", "Expired",
                                        "PasswordChanged"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Fates, EndedSession,
                         ::testing::Values(TokenFate::LoggedOut, TokenFate::RevokedByTheCommandLine,
                                           TokenFate::RevokedByAnAdmin, TokenFate::Expired, TokenFate::PasswordChanged),
                         FateName);

TEST_F(Network, missingMalformedAndForgedTokensAreUnauthenticated)
{
    const auto stub = RawStub();
    // Opens a session in the database directly, without a login call, to have the bare token at
    // hand; the host's connection does not show its own.
    const QString real = [] {
        BusinessServer server(OpenStorage(Database));
        return QString::fromStdString(LoginStore(server).OpenSession(Demo::AdminUser, 3600));
    }();
    QString forged = real;
    // Changes one character and keeps the length. Picking '1' when the character is '0', and '0'
    // otherwise, makes sure that the forged token differs from the real one whatever the real one
    // holds.
    forged[5] = forged[5] == u'0' ? u'1' : u'0';
    // Five headers: none at all, a scheme without a token, the real token under the wrong scheme,
    // a token with one character changed, and the real one with a character added. The last shows
    // that the whole token is compared and not its beginning.
    for (const QString& header : {QString(), QStringLiteral("Bearer "), QStringLiteral("Basic ") + real,
                                  QStringLiteral("Bearer ") + forged, QStringLiteral("Bearer ") + real + u'0'}) {
        grpc::ClientContext context;
        if (!header.isEmpty())
            context.AddMetadata("authorization", header.toStdString());
        vqnet::BookGrantRequest request;
        request.set_account_set_id(12);
        vqnet::BookGrantReply reply;
        const grpc::Status status = stub->BookGrant(&context, request, &reply);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAUTHENTICATED) << header.toStdString();
        EXPECT_EQ(reply.bits(), 0);
    }
    // The counterpart of the loop: the same token sent properly gets the admin's grant of 7.
    // Without it, the refusals above could come from a session that was never valid.
    grpc::ClientContext context;
    context.AddMetadata("authorization", ("Bearer " + real).toStdString());
    vqnet::BookGrantRequest request;
    request.set_account_set_id(12);
    vqnet::BookGrantReply reply;
    EXPECT_TRUE(stub->BookGrant(&context, request, &reply).ok());
    EXPECT_EQ(reply.bits(), 7);
}

TEST_F(Network, adminCallsNeedTheAdminRole)
{
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(clerk);
    QString error;
    // -1 stands for a refused or failed call, as 0 is a real answer: a login without open
    // sessions.
    EXPECT_EQ(clerk->RevokeSessions(DemoLogin(Demo::AdminUser), &error), -1);
    EXPECT_EQ(error, QStringLiteral("需要管理员权限"));
    const auto admin = LogInAs(Demo::AdminUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(admin);
    // The role is there this time, so the call gets as far as looking for the name, and the error
    // is about the name instead of the rights.
    EXPECT_EQ(admin->RevokeSessions(QStringLiteral("nobody"), &error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("不存在"))) << error.toStdString();
}

// Runs vqserver with `input` on its standard input; answers its exit code and output.
int RunAdmin(const QStringList& arguments, const QByteArray& input, QString* output)
{
    QProcess cli;
    // Errors and warnings are merged into the same text as normal output, so callers can look for
    // either, and the checks that a password is not printed cover both streams.
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(VQSERVER_PATH), arguments);
    cli.write(input);
    // Ends the standard input. A command that reads more than it was given sees the end of its
    // input and can finish, instead of waiting until the time runs out.
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(30000));
    *output = QString::fromUtf8(cli.readAll());
    return cli.exitCode();
}

// Follows one login, auditor, through the commands of vqserver while an instance runs on the same
// database. The steps build on each other: user 9, its password and its open session are made
// early and used up to the end, so their order cannot be changed freely.
TEST_F(Network, theCommandLineGivesLoginsRolesAndPasswordsThatTheServiceHonours)
{
    const auto db = NewDatabase(QStringLiteral("cli.sqlite"));
    DaemonProcess daemon(*db, Tls);
    // Puts the command together as group, command and database arguments; what is special to a
    // call is appended behind them.
    auto admin = [&](const char* group, const char* command) {
        return QStringList{QString::fromLatin1(group), QString::fromLatin1(command)} + db->AdminArguments();
    };
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    QString output;
    ASSERT_EQ(RunAdmin(admin("user", "add") + QStringList{"9", "赵审计", "--login", "auditor", "--admin"},
                       "审计员的口令 1\n", &output),
              0)
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("审计员的口令")));

    NetworkServerConnection auditor(Channel(Tls, {daemon.Target()}));
    // The password was given to the tool as a line with a newline at its end, and the login
    // without that newline succeeds: the line end is not part of the password.
    ASSERT_EQ(auditor.LogIn(QStringLiteral("auditor"), QStringLiteral("审计员的口令 1").toUtf8()), QString());
    EXPECT_EQ(auditor.CurrentUserID(), 9);
    // 0 is a good answer here, because the clerk has not logged in on this database; a missing
    // admin role would give -1.
    EXPECT_GE(auditor.RevokeSessions(DemoLogin(Demo::ClerkUser)), 0) << "the admin role was given";

    // The administrator sees the login, its role, its failures in a row and its open session,
    // and the open sessions one by one; never a token.
    NetworkServerConnection guesser(Channel(Tls, {daemon.Target()}));
    // This wrong guess is the one failure in a row that the list below has to show. It comes from
    // a second connection, so the auditor's own session stays open.
    EXPECT_NE(guesser.LogIn(QStringLiteral("auditor"), QByteArrayLiteral("a wrong guess")), QString());
    ASSERT_EQ(RunAdmin(admin("user", "list"), QByteArray(), &output), 0) << output.toStdString();
    const QStringList auditorLine = output.split(u'\n').filter(QStringLiteral("赵审计"));
    ASSERT_EQ(auditorLine.size(), 1) << output.toStdString();
    // Cut at spaces, the line has two fields before the login. The four from there on are the
    // login, the role, one failure from the guess above and one open session: auditor, admin, 1,
    // 1.
    EXPECT_EQ(auditorLine[0].split(u' ', Qt::SkipEmptyParts).mid(2, 4),
              (QStringList{QStringLiteral("auditor"), QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("1")}))
        << output.toStdString();
    ASSERT_EQ(RunAdmin(admin("user", "sessions") + QStringList{"auditor"}, QByteArray(), &output), 0) << output.toStdString();
    EXPECT_EQ(output.split(u'\n').filter(QStringLiteral("auditor")).size(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("(1 行)"))) << output.toStdString();
    EXPECT_EQ(RunAdmin(admin("user", "sessions") + QStringList{"nobody"}, QByteArray(), &output), 1);
    // A second user of the same name is added, with a warning.
    ASSERT_EQ(RunAdmin(admin("user", "add") + QStringList{"11", "赵审计"}, QByteArray(), &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("warning: user 9 has the same name 赵审计"))) << output.toStdString();

    // A login that is taken is never taken over: not by a new user, not by naming another
    // user in a password change. Nothing changes.
    ASSERT_EQ(RunAdmin(admin("user", "add") + QStringList{"10", "钱会计", "--login", "auditor"},
                       "an impostor's password\n", &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("already belongs to user 9"))) << output.toStdString();
    ASSERT_EQ(RunAdmin(admin("user", "passwd") + QStringList{"auditor", "2"}, "an impostor's password\n", &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("已属于用户 9"))) << output.toStdString();
    // NoRight is the good answer here: user 9 has no account set yet, but the server had to accept
    // the session to find that out. An ended session would answer SessionEnded.
    EXPECT_EQ(auditor.Call(List, ListRequest(12)).code, ReplyCode::NoRight) << "the owner's session goes on";
    ASSERT_EQ(RunAdmin(admin("user", "list"), QByteArray(), &output), 0);
    // The refused command must leave nothing half done: user 10 was to be created together with
    // the login, so the name may not be in the list either.
    EXPECT_FALSE(output.contains(QStringLiteral("钱会计"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("last_used"))) << output.toStdString();
    NetworkServerConnection impostor(Channel(Tls, {daemon.Target()}));
    // The last way the attempts could have taken effect: the login's password has to be the
    // owner's still, not the one sent with the two refused commands.
    EXPECT_NE(impostor.LogIn(QStringLiteral("auditor"), QByteArrayLiteral("an impostor's password")), QString());

    // Too short a password changes nothing; a new one ends the old sessions.
    EXPECT_EQ(RunAdmin(admin("user", "passwd") + QStringList{"auditor"}, "short\n", &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("at least 8"))) << output.toStdString();
    EXPECT_EQ(auditor.Call(List, ListRequest(12)).code, ReplyCode::NoRight) << "a new user sees no account set yet";
    ASSERT_EQ(RunAdmin(admin("user", "passwd") + QStringList{"auditor"}, "another password\n", &output), 0)
        << output.toStdString();
    // Polled because the password was changed by another process, and the instance may take the
    // session it has just checked as valid for a moment longer.
    EXPECT_TRUE(SessionEndsSoon(auditor));
    EXPECT_EQ(auditor.LogIn(QStringLiteral("auditor"), QByteArrayLiteral("another password")), QString());

    // Without the admin role the admin call is refused.
    ASSERT_EQ(RunAdmin(admin("user", "grant") + QStringList{"auditor", "user"}, QByteArray(), &output), 0) << output.toStdString();
    QString error;
    // The session was opened while auditor still had the admin role. It is refused for the role
    // and not as ended, so a changed role also counts for sessions that are already open.
    EXPECT_EQ(auditor.RevokeSessions(DemoLogin(Demo::ClerkUser), &error), -1);
    EXPECT_EQ(error, QStringLiteral("需要管理员权限"));
    // A role the tool does not know is refused with exit code 1, as is a login that does not exist
    // in the next call.
    EXPECT_EQ(RunAdmin(admin("user", "grant") + QStringList{"auditor", "root"}, QByteArray(), &output), 1);
    EXPECT_EQ(RunAdmin(admin("user", "revoke-sessions") + QStringList{"nobody"}, QByteArray(), &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("不存在"))) << output.toStdString();
}

// The administrator's tool ends a login's sessions through a running instance, logged in as
// an admin; a wrong password, a login without the admin role and a missing authority are
// refused, each saying why, and end nothing.
TEST_F(Network, theAdminToolRevokesSessionsThroughARunningInstance)
{
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(clerk);
    const QStringList revoke{QStringLiteral("session"), QStringLiteral("revoke"), Daemon->Target(), DemoLogin(Demo::ClerkUser)};
    // Kept apart from the command so that the third refusal can leave it out; there the tool has
    // to ask for the missing option by name.
    const QStringList withCa{QStringLiteral("--ca"), Tls.ca};
    struct Refusal {
        QStringList arguments;
        QByteArray password;
        const char* says;
    };
    const Refusal refusals[] = {
        {revoke + withCa + QStringList{"--as", DemoLogin(Demo::AdminUser)}, "not the password", "用户名或密码错误"},
        {revoke + withCa + QStringList{"--as", DemoLogin(Demo::ViewerUser)}, DemoPassword(Demo::ViewerUser), "需要管理员权限"},
        {revoke + QStringList{"--as", DemoLogin(Demo::AdminUser)}, DemoPassword(Demo::AdminUser), "--ca FILE"},
    };
    QString output;
    for (const Refusal& refusal : refusals) {
        EXPECT_EQ(RunAdmin(refusal.arguments, refusal.password + '\n', &output), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QString::fromUtf8(refusal.says))) << output.toStdString();
        // Checked after each refusal in turn, so a failure shows which of them ended the session
        // although it reported an error.
        EXPECT_GE(clerk->Call(List, ListRequest(12)).code, 0) << "the clerk's session goes on";
    }

    ASSERT_EQ(RunAdmin(revoke + withCa + QStringList{"--as", DemoLogin(Demo::AdminUser)}, DemoPassword(Demo::AdminUser) + '\n',
                       &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("session(s) of %1 ended").arg(DemoLogin(Demo::ClerkUser)))) << output.toStdString();
    EXPECT_FALSE(output.contains(QString::fromUtf8(DemoPassword(Demo::AdminUser))));
    // No waiting here, unlike a revocation made in the database: the tool went through the very
    // instance that serves the clerk, which therefore knows of the end at once.
    EXPECT_EQ(clerk->Call(List, ListRequest(12)).code, NetworkReply::SessionEnded);
}

TEST_F(Network, oversizeGarbageAndNonUtf8RequestsAreRefusedAndTheServerGoesOn)
{
    const auto admin = LogInAs(Demo::AdminUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(admin);
    // 300000 characters, one byte each in UTF-8, against the limit of 262144 bytes the shared
    // daemon was started with. The refusal comes back as a failed call with a text about the size,
    // not as a business answer.
    const BusinessResult oversize = admin->Call(List, QString(300000, u'x'));
    EXPECT_EQ(oversize.code, NetworkReply::LinkFailed);
    EXPECT_TRUE(oversize.message.contains(QStringLiteral("大小"))) << oversize.message.toStdString();

    // Bytes that are no message of the service, straight onto its Call method.
    std::shared_ptr<grpc::Channel> channel;
    RawStub(&channel);
    // A generic stub sends the bytes as they are, where the service's own stub could send only
    // well-formed messages.
    grpc::GenericStub generic(channel);
    // The lengths are given explicitly, so each string holds exactly the bytes written here,
    // however the constructor would otherwise find the end.
    for (const std::string& garbage : {std::string("\xff\xff\xff\xff\x0f", 5), std::string("\x0a\xff\x01", 3)}) {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
        grpc::Slice slice(garbage);
        grpc::ByteBuffer send(&slice, 1);
        grpc::ByteBuffer received;
        // The call answers through a callback on another thread. Waiting on the future before the
        // round ends keeps the context, both buffers and the promise alive until the callback has
        // used them.
        std::promise<grpc::Status> done;
        generic.UnaryCall(&context, "/vqnet.BusinessService/Call", grpc::StubOptions(), &send, &received,
                          [&](grpc::Status status) { done.set_value(status); });
        const grpc::Status status = done.get_future().get();
        EXPECT_FALSE(status.ok());
        // UNAVAILABLE would mean that the connection broke or the server died of the bytes,
        // instead of answering them with a refusal.
        EXPECT_NE(status.error_code(), grpc::StatusCode::UNAVAILABLE) << status.error_message();
    }

    // A request text that is not UTF-8 is refused before any business method sees it.
    const auto stub = RawStub();
    grpc::ClientContext context;
    vqnet::CallRequest bad;
    bad.set_method(List.toStdString());
    // The byte c3 opens a two-byte sequence in UTF-8, and 28, an ordinary opening bracket, cannot
    // continue it. The rest of the text is a normal list request, so the bad byte is what gets it
    // refused.
    bad.set_request(std::string("<Params FundID=\"12\" \xc3\x28/>"));
    vqnet::CallReply reply;
    // The call carries no token, yet the answer is not UNAUTHENTICATED: the message text is
    // checked before the session is.
    EXPECT_EQ(stub->Call(&context, bad, &reply).error_code(), grpc::StatusCode::INVALID_ARGUMENT);

    // The connection opened before the bad requests still works, so neither the instance nor this
    // link to it was lost. An empty text from Health() means no complaint.
    EXPECT_EQ(admin->Health(), QString());
    EXPECT_EQ(admin->Call(List, ListRequest(12)).code, 0);
}

TEST_F(Network, aClientWithoutTlsOrWithAnotherAuthorityIsRefused)
{
    ChannelSettings plaintext = Channel(Tls, {Daemon->Target()});
    plaintext.plaintextLoopbackDev = true;
    // Plaintext needs no authority, and the file is cleared so that nothing of the TLS setup is
    // left. The login then fails because the daemon at the other end expects a TLS handshake.
    plaintext.caFile.clear();
    NetworkServerConnection withoutTls(plaintext);
    EXPECT_FALSE(withoutTls.LogIn(DemoLogin(1), DemoPassword(1)).isEmpty());

    // A second set of certificates with an authority of its own. The client trusts that one, so it
    // has to reject the daemon's certificate, which the first authority signed.
    const TlsFiles other = MakeTlsFiles(Dir->filePath(QStringLiteral("other-tls")));
    NetworkServerConnection otherAuthority(Channel(other, {Daemon->Target()}));
    EXPECT_FALSE(otherAuthority.LogIn(DemoLogin(1), DemoPassword(1)).isEmpty());

    // The host itself refuses plaintext to anything but this machine.
    ChannelSettings remote = plaintext;
    remote.targets = {QStringLiteral("192.0.2.10:50051")};
    // The constructor itself throws, so no password can be sent over such a channel.
    EXPECT_THROW(NetworkServerConnection{remote}, std::runtime_error);
}

// Settings vqserverd refuses to start with.
struct StartCase {
    const char* name;
    QStringList arguments;
    const char* reason;
};

class DaemonStart : public Network, public ::testing::WithParamInterface<StartCase> {};

TEST_P(DaemonStart, isRefusedWithTheReason)
{
    QStringList arguments = GetParam().arguments;
    // Replaces the letters DB wherever they stand in an argument, not just in arguments that
    // consist of them, so a new case must not use them in anything else.
    arguments.replaceInStrings(QStringLiteral("DB"), StartFile);
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.start(QStringLiteral(VQSERVERD_PATH), arguments);
    // The daemon has to give up by itself. One that accepted the settings would go on serving and
    // fail here after 30 seconds.
    ASSERT_TRUE(daemon.waitForFinished(30000));
    EXPECT_EQ(daemon.exitCode(), 1);
    const QString output = QString::fromUtf8(daemon.readAll());
    EXPECT_TRUE(output.contains(QLatin1String(GetParam().reason))) << output.toStdString();
}

// Each case breaks one rule. The last passes a setting that other tests here give to a
// DaemonProcess to hold a change before its commit: the program at VQSERVERD_PATH has to refuse it
// as unknown, so that a delay meant for tests cannot be switched on there.
const StartCase kStarts[] = {
    {"WithoutCertificate", {"--database", "DB", "--listen", "127.0.0.1:0"}, "TLS needs cert and key"},
    {"PlaintextOnAnOpenAddress", {"--database", "DB", "--listen", "0.0.0.0:0", "--plaintext-loopback-dev"}, "loopback"},
    {"WithoutDatabase", {"--listen", "127.0.0.1:0"}, "no database"},
    {"MissingDatabase", {"--database", "/nonexistent/x.sqlite"}, "does not exist"},
    {"UnknownSetting", {"--database", "DB", "--colour", "blue"}, "unknown setting"},
    {"FaultDrillOfTheTests", {"--database", "DB", "--pause-before-commit-ms", "5000"}, "unknown setting"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DaemonStart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Network, aRestartedInstanceServesTheSameSessionAgain)
{
    const auto db = NewDatabase(QStringLiteral("restart.sqlite"));
    DaemonProcess daemon(*db, Tls);
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {daemon.Target()});
    ASSERT_TRUE(clerk);
    ASSERT_TRUE(daemon.Terminate());
    EXPECT_EQ(daemon.ExitCode(), 0);

    // While it is down: a step that would change something is not repeated.
    const BusinessResult down = clerk->Call(DayCompleteExecute, SwitchRequest(12, Demo::SwitchDay));
    // The client cannot tell whether a broken call reached the server. A step that changes
    // something is therefore reported as failed and not repeated, as a repeat could carry it out
    // twice.
    EXPECT_EQ(down.code, NetworkReply::LinkFailed);
    EXPECT_TRUE(down.message.contains(QStringLiteral("没有重试"))) << down.message.toStdString();

    // Started on the same port, since the clerk's connection keeps the address it was given. The
    // calls below need no new login: the session is kept in the database, not in the stopped
    // process.
    ASSERT_TRUE(daemon.Start(daemon.Port())) << daemon.Output().toStdString();
    EXPECT_EQ(clerk->BookGrant(12), 1) << clerk->LastError().toStdString();
    EXPECT_EQ(clerk->Call(List, ListRequest(12)).code, 0);
    EXPECT_EQ(RecordCount(db->Location(), 12), 2) << "the refused step changed nothing";
}

TEST_F(Network, killMinusNineMidStepLeavesNothingChangedAndTheOtherInstanceServes)
{
    const auto db = NewDatabase(QStringLiteral("kill.sqlite"));
    // A minute's hold before the commit gives the kill ample time to strike while the change is
    // made but not yet committed. The second instance has no hold, so the step can be completed
    // there.
    DaemonProcess slow(*db, Tls, {QStringLiteral("--pause-before-commit-ms"), QStringLiteral("60000")});
    DaemonProcess other(*db, Tls);
    ASSERT_TRUE(slow.Start()) << slow.Output().toStdString();
    ASSERT_TRUE(other.Start()) << other.Output().toStdString();
    const auto admin = LogInAs(Demo::AdminUser, Tls, {slow.Target(), other.Target()});
    ASSERT_TRUE(admin);
    // The instance listed first is the one in use. The test depends on it, because the step has to
    // run in the process that is going to be killed.
    EXPECT_EQ(admin->AnsweringTarget(), slow.Target());

    // Called on another thread because the call blocks during the hold, while this thread has to
    // watch the daemon's output and kill it.
    auto step = std::async(std::launch::async,
                           [&] { return admin->Call(DayCompleteExecute, SwitchRequest(12, Demo::SwitchDay)); });
    // Waiting for the daemon's own message, rather than for a fixed time, makes sure that the step
    // has reached the point before its commit when the kill comes.
    ASSERT_TRUE(slow.WaitForOutput(HoldingBeforeCommit)) << slow.Output().toStdString();
    slow.Kill();
    const BusinessResult killed = step.get();
    EXPECT_EQ(killed.code, NetworkReply::LinkFailed);
    EXPECT_TRUE(killed.message.contains(QStringLiteral("没有重试"))) << killed.message.toStdString();
    EXPECT_EQ(RecordCount(db->Location(), 12), 2) << "the killed step was rolled back, and not repeated";

    // The same session goes on at the other instance, which is named as the one answering.
    EXPECT_EQ(admin->Call(List, ListRequest(12)).code, 0);
    EXPECT_EQ(admin->AnsweringTarget(), other.Target());
    // The same step as the killed one. It can succeed now because nothing of the first attempt
    // remained: neither a record nor a lock on the database stands in its way, and the count goes
    // from 2 to 3.
    EXPECT_EQ(admin->Call(DayCompleteExecute, SwitchRequest(12, Demo::SwitchDay)).code, 0);
    EXPECT_EQ(RecordCount(db->Location(), 12), 3);
}

TEST_F(Network, aStopFinishesTheRunningStepFirst)
{
    const auto db = NewDatabase(QStringLiteral("stop.sqlite"));
    // The hold is long enough for the stop to arrive while the step is held, and short enough to
    // run out within the test, as here the step has to finish.
    DaemonProcess daemon(*db, Tls, {QStringLiteral("--pause-before-commit-ms"), QStringLiteral("3000")});
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    const auto admin = LogInAs(Demo::AdminUser, Tls, {daemon.Target()});
    ASSERT_TRUE(admin);

    auto step = std::async(std::launch::async,
                           [&] { return admin->Call(DayCompleteExecute, SwitchRequest(12, Demo::SwitchDay)); });
    ASSERT_TRUE(daemon.WaitForOutput(HoldingBeforeCommit)) << daemon.Output().toStdString();
    // Asked to stop during the hold. The instance has to let the step commit and send its answer
    // before it exits, so the caller gets code 0 where a kill gives LinkFailed.
    ASSERT_TRUE(daemon.Terminate());
    const BusinessResult finished = step.get();
    EXPECT_EQ(finished.code, 0) << finished.message.toStdString();
    EXPECT_EQ(daemon.ExitCode(), 0);
    // The third record shows that the success the caller was told of is in the database too, and
    // the exit code of 0 that the stop was an orderly one.
    EXPECT_EQ(RecordCount(db->Location(), 12), 3);
    EXPECT_TRUE(daemon.Output().contains(QStringLiteral("stopped")));
}

} // namespace
