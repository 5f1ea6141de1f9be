// Floods: refused logins waiting for their delay hold no thread, so a right login and
// business calls are answered meanwhile; a login beyond the hash queue is turned away at once,
// and nothing but logins is; a peer that opens a connection and never speaks is let go; an
// answer beyond the bytes of answers on their way out is refused, and the bytes come free.
#include "CollectingDataSink.h"
#include "DaemonProcess.h"

#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "LoginStore.h"
#include "OpenStorage.h"
#include "Statement.h"
#include "Storage.h"

#include "vqservice.grpc.pb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace vqserver;
using namespace vqtest;

const QString List = QStringLiteral("Quorvantelix_list");
const QString ListRequest = QStringLiteral("<Params FundID=\"%1\" Verify=\"0\"/>").arg(Demo::SwitchAccountSet);

std::chrono::system_clock::time_point CallDeadline()
{
    return std::chrono::system_clock::now() + std::chrono::milliseconds(DaemonProcess::ProcessTimeoutMs);
}

grpc::StatusCode RawLogin(vqnet::BusinessService::Stub& stub, const QString& name, const QByteArray& password)
{
    grpc::ClientContext context;
    context.set_deadline(CallDeadline());
    vqnet::LoginRequest request;
    request.set_user_name(name.toStdString());
    request.set_password(password.toStdString());
    vqnet::LoginReply reply;
    return stub.Login(&context, request, &reply).error_code();
}

// Logins sent at once, each from a thread of its own over one channel.
class Logins {
public:
    Logins(const std::shared_ptr<grpc::Channel>& channel, int count, const std::function<QString(int)>& name,
           const QByteArray& password)
        : FCodes(static_cast<size_t>(count), grpc::StatusCode::UNKNOWN)
    {
        for (int i = 0; i < count; ++i)
            FThreads.emplace_back([this, channel, i, login = name(i), password] {
                const auto stub = vqnet::BusinessService::NewStub(channel);
                FCodes[static_cast<size_t>(i)] = RawLogin(*stub, login, password);
            });
    }
    ~Logins() { Codes(); }

    // Each login's answer, once all have come.
    const std::vector<grpc::StatusCode>& Codes()
    {
        for (std::thread& thread : FThreads)
            if (thread.joinable())
                thread.join();
        return FCodes;
    }

private:
    std::vector<grpc::StatusCode> FCodes;
    std::vector<std::thread> FThreads;
};

class NetworkFlood : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("VQ_PARAM_KEY", "network-flood-16c");
        ASSERT_TRUE(Dir.isValid());
        Tls = MakeTlsFiles(Dir.filePath(QStringLiteral("tls")));
        Database = std::make_unique<DemoNetworkDatabase>(Dir.path(), QStringLiteral("logins.sqlite"));
    }

    QTemporaryDir Dir;
    TlsFiles Tls;
    std::unique_ptr<DemoNetworkDatabase> Database;
};

TEST_F(NetworkFlood, refusedLoginsWaitingForTheirDelayLeaveRightLoginsAndBusinessCallsAnswered)
{
    // Few handler threads, and a delay that keeps every refusal waiting for seconds.
    DaemonProcess daemon(*Database, Tls, {QStringLiteral("--workers"), QStringLiteral("2"),
                                          QStringLiteral("--login-failure-delay-ms"), QStringLiteral("1000")});
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    QString error;
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {daemon.Target()}, &error);
    ASSERT_TRUE(clerk) << error.toStdString();

    // Given 40 wrong logins at once, all refused and waiting for their answer,
    constexpr int Wrong = 40;
    Logins flood(RawChannel(Tls, daemon.Target()), Wrong, [](int i) { return QStringLiteral("guess-%1").arg(i); },
                 QByteArrayLiteral("not a password"));
    ASSERT_TRUE(daemon.WaitForOutput(QStringLiteral("login refused"), Wrong)) << daemon.Output().toStdString();

    // a right login and business calls are answered as ever,
    const auto admin = LogInAs(Demo::AdminUser, Tls, {daemon.Target()}, &error);
    EXPECT_TRUE(admin) << error.toStdString();
    for (int call = 0; call < 3; ++call) {
        const BusinessResult listed = clerk->Call(List, ListRequest);
        EXPECT_GE(listed.code, 0) << listed.message.toStdString();
    }
    // and every wrong login is refused as such, none turned away; the guesses of many names
    // from one address add up for the delay.
    EXPECT_EQ(flood.Codes(), std::vector<grpc::StatusCode>(Wrong, grpc::StatusCode::UNAUTHENTICATED));
    EXPECT_TRUE(daemon.Output().contains(QStringLiteral("1 of the name, %1 from ipv4:127.0.0.1)").arg(Wrong)))
        << daemon.Output().toStdString();
}

TEST_F(NetworkFlood, aLoginBeyondTheQueueIsTurnedAwayAndBusinessCallsAreNot)
{
    // One hash thread, held by the drill while it has a login, and no queue.
    DaemonProcess daemon(*Database, Tls, {QStringLiteral("--hold-login-ms"), QString::number(DaemonProcess::ProcessTimeoutMs),
                                          QStringLiteral("--login-threads"), QStringLiteral("1"),
                                          QStringLiteral("--login-queue"), QStringLiteral("0")});
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    std::string token;
    {
        BusinessServer server(OpenStorage(Database->Location()));
        token = LoginStore(server).OpenSession(Demo::ClerkUser, 3600);
    }
    const std::shared_ptr<grpc::Channel> channel = RawChannel(Tls, daemon.Target());
    const auto stub = vqnet::BusinessService::NewStub(channel);

    Logins held(channel, 1, [](int) { return DemoLogin(Demo::ViewerUser); }, DemoPassword(Demo::ViewerUser));
    ASSERT_TRUE(daemon.WaitForOutput(QStringLiteral("holding a login"))) << daemon.Output().toStdString();

    EXPECT_EQ(RawLogin(*stub, DemoLogin(Demo::AdminUser), DemoPassword(Demo::AdminUser)),
              grpc::StatusCode::RESOURCE_EXHAUSTED);
    NetworkServerConnection host(Channel(Tls, {daemon.Target()}));
    EXPECT_EQ(host.LogIn(DemoLogin(Demo::AdminUser), DemoPassword(Demo::AdminUser)), QStringLiteral("登录的人太多，请稍后再试"))
        << "the host says what happened";
    grpc::ClientContext context;
    context.set_deadline(CallDeadline());
    context.AddMetadata("authorization", "Bearer " + token);
    vqnet::CallRequest request;
    request.set_method(List.toStdString());
    request.set_request(ListRequest.toStdString());
    vqnet::CallReply reply;
    const grpc::Status status = stub->Call(&context, request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    EXPECT_GE(reply.code(), 0) << reply.message();

    daemon.Kill();
    EXPECT_NE(held.Codes().front(), grpc::StatusCode::OK);
}

TEST_F(NetworkFlood, aPeerThatNeverFinishesItsHandshakeIsLetGo)
{
    DaemonProcess daemon(*Database, Tls, {QStringLiteral("--tls-handshake-seconds"), QStringLiteral("1")});
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();

    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(daemon.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Says nothing, and waits for the server to close (a bound only a hang reaches).
    timeval bound{DaemonProcess::ProcessTimeoutMs / 2000, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    char byte = 0;
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the connection was closed by the server";
    ::close(peer);

    QString error;
    EXPECT_TRUE(LogInAs(Demo::AdminUser, Tls, {daemon.Target()}, &error)) << error.toStdString();
}

TEST_F(NetworkFlood, anAnswerBeyondTheBytesOnTheirWayOutIsRefusedAndTheBytesComeFree)
{
    // The bound takes a short list (about 4 kB counted), not four of them at once, and not a
    // long one (300 records more).
    AddSwitchRecords(Database->Location(), Demo::SwitchAccountSet, 300, 900001);
    DaemonProcess daemon(*Database, Tls, {QStringLiteral("--max-reply-bytes-in-flight"), QStringLiteral("16384")});
    ASSERT_TRUE(daemon.Start()) << daemon.Output().toStdString();
    QString error;
    const auto clerk = LogInAs(Demo::ClerkUser, Tls, {daemon.Target()}, &error);
    ASSERT_TRUE(clerk) << error.toStdString();
    const QString shortList = QStringLiteral("<Params FundID=\"%1\" Verify=\"0\"/>").arg(Demo::RefusalAccountSet);

    // Whole or in pieces, the same bound and the same refusal; a refused list ends no data.
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces);
        CollectingDataSink sink;
        const BusinessResult large = inPieces ? clerk->CallWithDataSink(List, ListRequest, sink) : clerk->Call(List, ListRequest);
        EXPECT_LT(large.code, 0);
        EXPECT_EQ(large.message, QStringLiteral("服务器正在发送其他大的答复，请稍后再试"));
        EXPECT_FALSE(sink.ended);
        // Each short answer's bytes come free when its call (or its piece) has gone: they
        // never add up.
        for (int call = 0; call < 5; ++call) {
            const BusinessResult listed = inPieces ? clerk->CallWithDataSink(List, shortList, sink) : clerk->Call(List, shortList);
            EXPECT_GE(listed.code, 0) << call << ": " << listed.message.toStdString();
        }
    }
}

} // namespace
