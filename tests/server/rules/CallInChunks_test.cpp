// A method's record set handed in chunks: a list answered whole comes as one chunk of the rows
// Call answers, a failure brings no chunk, an attempt run again after a cut connection restarts
// the chunks first, and what the sink throws is answered as a server fault.
#include "ServerTestSupport.h"

#include "DemoDatabase.h"
#include "OpenStorage.h"
#include "RecordChunkSink.h"
#include "RecordSetXml.h"
#include "Recordset.h"
#include "ReplyCodes.h"
#include "Storage.h"

#include <ostream>
#include <stdexcept>

namespace servertest {
namespace {

using namespace vqserver;

// Compares two ways of asking the server for the same thing: Call, which returns the records in
// its reply, and CallInChunks, which hands them to a sink. NotingChunkSink turns the calls it
// receives into one line of text, so a single comparison checks their order, number and row
// counts. CutOnceStorage wraps a real storage and fails one statement on demand, which drives the
// server through its second attempt. The tests take the expected code, message or row count from
// Call where they can, so they do not depend on how many rows the demonstration data holds.
const QString List = QStringLiteral("Quorvantelix_list");

// Notes what it is given as one line: "rows 3 | chunk 3 | restart".
class NotingChunkSink final : public RecordChunkSink {
public:
    // Keeps growing across Restart, unlike chunks, so the abandoned attempt stays visible to the
    // test.
    QStringList events;
    std::vector<std::shared_ptr<Recordset>> chunks;
    // Makes Take fail before it notes or keeps anything.
    bool throwOnTake = false;

    void ExpectRows(size_t rows) override { events.append(QStringLiteral("rows %1").arg(rows)); }
    void Take(std::shared_ptr<Recordset> chunk) override
    {
        if (throwOnTake)
            throw std::runtime_error("sink is full");
        // Counted before the move below, which leaves the pointer null.
        events.append(QStringLiteral("chunk %1").arg(chunk->RecordCount()));
        chunks.push_back(std::move(chunk));
    }
    void Restart() override
    {
        events.append(QStringLiteral("restart"));
        // Rows of the abandoned attempt must go, or the second attempt would add the same rows
        // again.
        chunks.clear();
    }
    QString Events() const { return events.join(QStringLiteral(" | ")); }
};

// The connection to the database breaks at the first statement of the next transaction, once,
// as when the database fails over while a method reads.
class CutOnceStorage final : public Storage {
public:
    explicit CutOnceStorage(std::unique_ptr<Storage> storage) : FStorage(std::move(storage)) {}

    // Off at first, so that a server can be built on this storage before a test asks for the cut.
    bool armed = false;

    void Exec(const char* sql) override { FStorage->Exec(sql); }
    Statement& Prepare(const char* sql) override
    {
        // Statements prepared outside a transaction pass even when armed; the cut waits until a
        // method is at work inside one.
        if (armed && FStorage->InTransaction()) {
            // Disarm before throwing, or the second attempt would be cut as well.
            armed = false;
            throw DatabaseError(DatabaseError::Kind::ConnectionLost, "server closed the connection unexpectedly");
        }
        return FStorage->Prepare(sql);
    }
    void Begin(TransactionKind kind) override { FStorage->Begin(kind); }
    void Commit() override { FStorage->Commit(); }
    // The wrapped storage was not really cut: its transaction is still open after the throw, so
    // the rollback has to reach it.
    void Rollback() noexcept override { FStorage->Rollback(); }
    bool InTransaction() const override { return FStorage->InTransaction(); }
    void LockAccountSet(int64_t accountSetId) override { FStorage->LockAccountSet(accountSetId); }
    int SchemaVersion() override { return FStorage->SchemaVersion(); }
    void LockSchema() override { FStorage->LockSchema(); }
    void ApplyMigration(int version) override { FStorage->ApplyMigration(version); }
    const char* EngineName() const override { return FStorage->EngineName(); }

private:
    std::unique_ptr<Storage> FStorage;
};

using CallInChunksTest = DemoServerTest;

TEST_F(CallInChunksTest, shouldHandAListAnsweredWholeAsOneChunkOfTheRowsCallAnswers)
{
    BusinessServer& server = As(Demo::AdminUser).Server();
    const ServerReply whole = server.Call(List, ListRequest(12), Demo::AdminUser);
    ASSERT_EQ(whole.code, 0) << whole.message.toStdString();
    ASSERT_TRUE(whole.records);
    const int rows = whole.records->RecordCount();
    // With no rows the comparisons below would prove little about handing over records.
    ASSERT_GT(rows, 0);

    NotingChunkSink sink;
    const ServerReply chunked = server.CallInChunks(List, ListRequest(12), Demo::AdminUser, sink);

    EXPECT_EQ(chunked.code, whole.code);
    EXPECT_EQ(chunked.message, whole.message);
    // The records went to the sink, so the reply must not carry them a second time.
    EXPECT_FALSE(chunked.records);
    // One arg() fills both %1 markers: 3 rows give "rows 3 | chunk 3".
    EXPECT_EQ(sink.Events(), QStringLiteral("rows %1 | chunk %1").arg(rows));
    ASSERT_EQ(sink.chunks.size(), 1u);
    // Comparing the written XML covers columns, values and row order at once.
    EXPECT_EQ(WriteRecordSetXmlUtf8(*sink.chunks.front()), WriteRecordSetXmlUtf8(*whole.records));
}

// Carries a user id because one of the refusals depends on who asks.
struct FailureCase {
    const char* name;
    const char* method;
    const char* request;
    int userId;
    // Stated apart from what Call answers, so that both ways failing alike with a wrong code is
    // still noticed.
    int code;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class CallInChunksFailureTest : public DemoServerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CallInChunksFailureTest, shouldHandNoChunkAndAnswerTheFailureCallAnswers)
{
    const FailureCase& c = GetParam();
    BusinessServer& server = As(c.userId).Server();
    const QString method = QString::fromUtf8(c.method);
    const QString request = QString::fromUtf8(c.request);
    const ServerReply whole = server.Call(method, request, c.userId);

    NotingChunkSink sink;
    const ServerReply chunked = server.CallInChunks(method, request, c.userId, sink);

    EXPECT_EQ(chunked.code, c.code);
    // Code and message joined into one text, so a mismatch prints both.
    EXPECT_EQ(QStringLiteral("%1 %2").arg(chunked.code).arg(chunked.message),
              QStringLiteral("%1 %2").arg(whole.code).arg(whole.message));
    // Not even ExpectRows may be called, since a receiver could already have begun its output by
    // then.
    EXPECT_EQ(sink.Events(), QString());
    EXPECT_FALSE(chunked.records);
}

// The cases stop at different points: the method's name, the user's right to the account set, and
// the attributes of the request.
INSTANTIATE_TEST_SUITE_P(
    Failures, CallInChunksFailureTest,
    ::testing::Values(FailureCase{"UnknownMethod", "Quorvantelix_lists", R"(<Params FundID="12" Verify="0"/>)",
                                  Demo::AdminUser, ReplyCode::UnknownMethod},
                      FailureCase{"ListOfAnAccountSetTheUserCannotSee", "Quorvantelix_list",
                                  R"(<Params FundID="14" Verify="0"/>)", Demo::ClerkUser, ReplyCode::NoRight},
                      FailureCase{"ListWithoutVerify", "Quorvantelix_list", R"(<Params FundID="12"/>)", Demo::AdminUser,
                                  ReplyCode::BadRequest}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CallInChunksTest, shouldRestartTheChunksBeforeAnAttemptRunAgainAfterACutConnection)
{
    const ServerReply whole = As(Demo::AdminUser).Server().Call(List, ListRequest(12), Demo::AdminUser);
    ASSERT_EQ(whole.code, 0) << whole.message.toStdString();
    auto storage = std::make_unique<CutOnceStorage>(OpenStorage(Location()).storage);
    // Taken before the move below. The object stays where it is and the server owns it from then
    // on, so this reference is valid as long as the server lives.
    CutOnceStorage& cut = *storage;
    BusinessServer server(std::move(storage));

    // Given a connection that breaks once the method has begun to read
    cut.armed = true;
    NotingChunkSink sink;
    const ServerReply chunked = server.CallInChunks(List, ListRequest(12), Demo::AdminUser, sink);

    // Then the second attempt answers, after the chunks were restarted
    EXPECT_FALSE(cut.armed);
    EXPECT_EQ(chunked.code, 0) << chunked.message.toStdString();
    // The cut hits a Prepare before any rows are announced, so nothing precedes the restart: 3
    // rows give "restart | rows 3 | chunk 3".
    EXPECT_EQ(sink.Events(), QStringLiteral("restart | rows %1 | chunk %1").arg(whole.records->RecordCount()));
}

TEST_F(CallInChunksTest, shouldAnswerAServerFaultWhenTheSinkThrows)
{
    NotingChunkSink sink;
    sink.throwOnTake = true;

    const ServerReply chunked = As(Demo::AdminUser).Server().CallInChunks(List, ListRequest(12), Demo::AdminUser, sink);

    EXPECT_EQ(chunked.code, ReplyCode::ServerFault);
    // The text of the exception has to reach the caller, not just the general code.
    EXPECT_TRUE(chunked.message.contains(QStringLiteral("sink is full"))) << chunked.message.toStdString();
}

} // namespace
} // namespace servertest
