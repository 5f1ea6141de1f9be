// A list answered in pieces, as the host's connection takes it from a server it cannot trust to
// finish: a stream that breaks, however far it got, is a failed call like a broken whole one
// and its data is never ended; a server that does not know the call in pieces is asked for the
// whole answer instead, and only once. The stand-in server below does on cue what vqserverd
// does only by accident.
#include "CollectingDataSink.h"

#include "DemoDatabase.h"
#include "EmbeddedServerConnection.h"
#include "NetworkServerConnection.h"

#include "vqservice.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>

namespace {

using vqserver::Demo::CreateDemoDatabase;

const QString List = QStringLiteral("Quorvantelix_list");
const QString ChangingMethod = QStringLiteral("LCCP_QRQH_ZX");
const QString ListRequest = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
constexpr size_t PieceBytes = 400;

// An instance that answers every business call with one list, whole or in pieces; in pieces
// it may break off after `breakAfterPieces` of them with `broken`, or not know the call at all.
class StandInServer final : public vqnet::BusinessService::Service {
public:
    std::string data;
    bool knowsPieces = true;
    int breakAfterPieces = -1;
    grpc::Status broken;
    std::atomic<int> pieceCalls{0};
    std::atomic<int> wholeCalls{0};

    grpc::Status Login(grpc::ServerContext*, const vqnet::LoginRequest*, vqnet::LoginReply* reply) override
    {
        reply->set_token("stand-in");
        reply->set_user_id(1);
        reply->add_read_only_methods(List.toStdString());
        return grpc::Status::OK;
    }

    grpc::Status Call(grpc::ServerContext*, const vqnet::CallRequest*, vqnet::CallReply* reply) override
    {
        ++wholeCalls;
        if (breakAfterPieces >= 0)
            return broken;
        reply->set_data(data);
        return grpc::Status::OK;
    }

    grpc::Status CallInPieces(grpc::ServerContext*, const vqnet::CallRequest*,
                              grpc::ServerWriter<vqnet::CallPiece>* writer) override
    {
        ++pieceCalls;
        if (!knowsPieces)   // what a server answers for a call it has never heard of
            return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "");
        int sent = 0;
        for (size_t at = 0; at < data.size(); at += PieceBytes) {
            if (sent == breakAfterPieces)
                return broken;
            vqnet::CallPiece piece;
            piece.set_data(data.substr(at, PieceBytes));
            if (!writer->Write(piece))
                return grpc::Status::CANCELLED;
            ++sent;
        }
        return sent == breakAfterPieces ? broken : grpc::Status::OK;
    }
};

class NetworkPieces : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        const QString file = Dir->filePath(QStringLiteral("demo.sqlite"));
        CreateDemoDatabase(file);
        ListXml = new QByteArray(EmbeddedServerConnection(file, 1).Call(List, ListRequest).data);
    }
    static void TearDownTestSuite()
    {
        delete ListXml;
        delete Dir;
    }

    void SetUp() override
    {
        ASSERT_GT(static_cast<size_t>(ListXml->size()), 3 * PieceBytes) << "the list must take several pieces";
        Server.data = ListXml->toStdString();
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &Port);
        builder.RegisterService(&Server);
        Running = builder.BuildAndStart();
        ASSERT_TRUE(Running && Port > 0);
        ChannelSettings settings;
        settings.targets = {QStringLiteral("127.0.0.1:%1").arg(Port)};
        settings.plaintextLoopbackDev = true;
        Connection = std::make_unique<NetworkServerConnection>(settings);
        ASSERT_EQ(Connection->LogIn(QStringLiteral("clerk"), "password"), QString());
    }

    void TearDown() override
    {
        Connection.reset();
        if (Running)
            Running->Shutdown();
    }

    static inline QTemporaryDir* Dir = nullptr;
    static inline QByteArray* ListXml = nullptr;
    StandInServer Server;
    int Port = 0;
    std::unique_ptr<grpc::Server> Running;
    std::unique_ptr<NetworkServerConnection> Connection;
};

struct BreakCase {
    const char* name;
    int afterPieces;   // -1: after the last one
    grpc::StatusCode code;
    bool readOnly;
};

void PrintTo(const BreakCase& broken, std::ostream* out)
{
    *out << broken.name;
}

const BreakCase kBreaks[] = {
    {"linkLostAfterTheFirstPiece", 1, grpc::StatusCode::UNAVAILABLE, true},
    {"resetAfterEveryPiece", -1, grpc::StatusCode::INTERNAL, true},
    {"deadlineMidwayOfAStepThatChangesThings", 2, grpc::StatusCode::DEADLINE_EXCEEDED, false},
};

class BrokenStream : public NetworkPieces, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BrokenStream, failsAsABrokenWholeCallAndEndsNoData)
{
    const BreakCase& broken = GetParam();
    const int pieces = static_cast<int>((Server.data.size() + PieceBytes - 1) / PieceBytes);
    Server.breakAfterPieces = broken.afterPieces < 0 ? pieces : broken.afterPieces;
    Server.broken = grpc::Status(broken.code, "the link broke");
    const QString method = broken.readOnly ? List : ChangingMethod;

    CollectingDataSink sink;
    const BusinessResult streamed = Connection->CallWithDataSink(method, ListRequest, sink);
    EXPECT_EQ(streamed.code, NetworkReply::LinkFailed);
    EXPECT_TRUE(streamed.data.isEmpty());
    EXPECT_FALSE(sink.ended) << "a list cut short must not pass for a whole one";
    EXPECT_EQ(sink.pieces, Server.breakAfterPieces);
    EXPECT_EQ(Server.pieceCalls, 1) << "a stream that has handed pieces is never repeated";

    const BusinessResult whole = Connection->Call(method, ListRequest);
    EXPECT_EQ(whole.code, NetworkReply::LinkFailed);
    EXPECT_EQ(streamed.message, whole.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenStream, ::testing::ValuesIn(kBreaks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkPieces, aServerWithoutTheCallInPiecesAnswersWholeAndIsAskedOnlyOnce)
{
    Server.knowsPieces = false;
    for (int call = 0; call < 2; ++call) {
        CollectingDataSink sink;
        const BusinessResult listed = Connection->CallWithDataSink(List, ListRequest, sink);
        EXPECT_EQ(listed.code, 0) << listed.message.toStdString();
        EXPECT_EQ(listed.data.isEmpty() ? sink.gathered : listed.data, *ListXml) << call;
    }
    EXPECT_EQ(Server.pieceCalls, 1);
    EXPECT_EQ(Server.wholeCalls, 2);
}

} // namespace
