// The writer that feeds an answer data sink with a method's chunks on a thread of its own: the
// pieces make the text of the whole record set, the sink is called on that one thread only,
// and a sink that cannot use the pieces gets the data whole after all.
#include "ChunkedSinkWriter.h"

#include "RecordSetXml.h"
#include "Recordset.h"
#include "RecordsetBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// A record set of the rows [from, to): an id and a text that grows with it.
std::shared_ptr<Recordset> RowsOf(int from, int to)
{
    RecordsetBuilder builder;
    builder.AddField("id", adInteger, 0, 0, 0, false);
    builder.AddField("name", adVarWChar);
    for (int id = from; id < to; ++id)
        builder.AppendRow({id, Variant(QStringLiteral("row & %1").arg(id))});
    return builder.Finish();
}

QByteArray TextOf(int from, int to)
{
    return WriteRecordSetXmlBytes(*RowsOf(from, to));
}

// Gathers what it is handed, notes the threads it is called on, and refuses or throws where
// a case asks it to.
struct TestSink : IAnswerDataSink {
    size_t expectedRows = 0;
    int expects = 0;
    QByteArray gathered;
    int pieces = 0;
    int ends = 0;
    int refusePiece = 0;   // counting from 1; 0 refuses none
    int throwAtPiece = 0;
    bool refuseEnd = false;
    std::set<std::thread::id> threads;
    std::function<void()> onFirstPiece;

    void Expect(size_t rows, size_t) override
    {
        threads.insert(std::this_thread::get_id());
        expectedRows = rows;
        ++expects;
    }
    bool Take(std::string_view piece) override
    {
        threads.insert(std::this_thread::get_id());
        if (++pieces == 1 && onFirstPiece)
            onFirstPiece();
        if (pieces == throwAtPiece)
            throw std::runtime_error("the sink broke");
        if (pieces == refusePiece)
            return false;
        gathered.append(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    }
    bool End() override
    {
        threads.insert(std::this_thread::get_id());
        ++ends;
        return !refuseEnd;
    }
};

constexpr size_t SmallPieces = 64;

TEST(ChunkedSinkWriter, shouldFeedTheSinkTheTextOfAllTheChunksOnOneThreadOfItsOwn)
{
    TestSink sink;
    ChunkedSinkWriter writer(sink, SmallPieces);

    writer.ExpectRows(30);
    writer.Take(RowsOf(0, 12));
    writer.Take(RowsOf(12, 12));
    writer.Take(RowsOf(12, 30));
    const QByteArray whole = writer.Close(true);

    EXPECT_TRUE(whole.isEmpty());
    EXPECT_EQ(sink.gathered, TextOf(0, 30));
    EXPECT_EQ(sink.expects, 1);
    EXPECT_EQ(sink.expectedRows, 30u);
    EXPECT_EQ(sink.ends, 1);
    ASSERT_EQ(sink.threads.size(), 1u);
    EXPECT_NE(*sink.threads.begin(), std::this_thread::get_id());
}

TEST(ChunkedSinkWriter, shouldExpectTheRowsOfTheFirstChunkWhenGivenNoHint)
{
    TestSink sink;
    ChunkedSinkWriter writer(sink, SmallPieces);

    writer.Take(RowsOf(0, 7));
    writer.Close(true);

    EXPECT_EQ(sink.expectedRows, 7u);
    EXPECT_EQ(sink.gathered, TextOf(0, 7));
}

// Pieces wait in a buffer until one is full: large pieces hand nothing before the close, so
// nothing has gone out when the method runs again.
TEST(ChunkedSinkWriter, shouldFeedTheSinkTheLastAttemptWhenRestartedBeforeAPieceWentOut)
{
    TestSink sink;
    ChunkedSinkWriter writer(sink, AnswerPieceBytes);

    writer.ExpectRows(99);
    writer.Take(RowsOf(100, 110));
    writer.Restart();
    writer.ExpectRows(5);
    writer.Take(RowsOf(0, 5));
    const QByteArray whole = writer.Close(true);

    EXPECT_TRUE(whole.isEmpty());
    EXPECT_EQ(sink.gathered, TextOf(0, 5));
    EXPECT_EQ(sink.expectedRows, 5u);
    EXPECT_EQ(sink.ends, 1);
}

TEST(ChunkedSinkWriter, shouldAnswerTheLastAttemptWholeWhenRestartedAfterPiecesWentOut)
{
    // Given a first attempt whose pieces the sink has begun to take
    TestSink sink;
    std::mutex mutex;
    std::condition_variable changed;
    bool handed = false;
    sink.onFirstPiece = [&] {
        const std::lock_guard lock(mutex);
        handed = true;
        changed.notify_all();
    };
    ChunkedSinkWriter writer(sink, SmallPieces);
    writer.Take(RowsOf(100, 120));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return handed; });
    }

    // When the method runs again and answers
    writer.Restart();
    writer.Take(RowsOf(0, 4));
    writer.Take(RowsOf(4, 9));
    const QByteArray whole = writer.Close(true);

    // Then the sink gets no end, and the answer is the second attempt's text whole
    EXPECT_EQ(sink.ends, 0);
    EXPECT_EQ(whole, TextOf(0, 9));
}

struct FaultCase {
    const char* name;
    int refusePiece;
    int throwAtPiece;
    bool refuseEnd;
    int ends;   // how often the sink was told the end
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChunkedSinkWriterFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ChunkedSinkWriterFaultTest, shouldAnswerTheDataWholeWhenTheSinkCannotUseThePieces)
{
    const FaultCase& c = GetParam();
    TestSink sink;
    sink.refusePiece = c.refusePiece;
    sink.throwAtPiece = c.throwAtPiece;
    sink.refuseEnd = c.refuseEnd;
    ChunkedSinkWriter writer(sink, SmallPieces);

    writer.Take(RowsOf(0, 10));
    writer.Take(RowsOf(10, 25));
    const QByteArray whole = writer.Close(true);

    EXPECT_EQ(whole, TextOf(0, 25));
    EXPECT_EQ(sink.ends, c.ends);
    // Nothing more is offered after the piece it could not take.
    if (c.refusePiece || c.throwAtPiece) {
        EXPECT_EQ(sink.pieces, c.refusePiece + c.throwAtPiece);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ChunkedSinkWriterFaultTest,
                         ::testing::Values(FaultCase{"RefusesAPieceMidway", 3, 0, false, 0},
                                           FaultCase{"ThrowsAtAPieceMidway", 0, 3, false, 0},
                                           FaultCase{"RefusesTheFirstPiece", 1, 0, false, 0},
                                           FaultCase{"RefusesTheEnd", 0, 0, true, 1}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(ChunkedSinkWriter, shouldGiveTheSinkNoEndAndAnswerNoDataWhenTheMethodFailed)
{
    TestSink sink;
    ChunkedSinkWriter writer(sink, SmallPieces);

    writer.Take(RowsOf(0, 10));
    const QByteArray whole = writer.Close(false);

    EXPECT_TRUE(whole.isEmpty());
    EXPECT_EQ(sink.ends, 0);
}

TEST(ChunkedSinkWriter, shouldLeaveTheSinkUntouchedWhenNoChunkCame)
{
    TestSink sink;
    ChunkedSinkWriter writer(sink, SmallPieces);

    writer.Restart();
    const QByteArray whole = writer.Close(true);

    EXPECT_TRUE(whole.isEmpty());
    EXPECT_EQ(sink.expects + sink.pieces + sink.ends, 0);
}

TEST(ChunkedSinkWriter, shouldEndItsThreadWithoutTheSinksEndWhenNotClosed)
{
    TestSink sink;
    {
        ChunkedSinkWriter writer(sink, SmallPieces);
        writer.Take(RowsOf(0, 10));
    }

    EXPECT_EQ(sink.ends, 0);
    EXPECT_GT(sink.pieces, 0);
}

// A sink slower than the method holds it back: the chunk being written and the few waiting
// are all it can be ahead by.
TEST(ChunkedSinkWriter, shouldHoldTheMethodBackWhileTheWaitingChunksFillTheRoom)
{
    constexpr size_t Room = 3;
    constexpr int Chunks = 10;
    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0;
    int takenWhenTheSinkWentOn = -1;
    TestSink sink;
    // The sink takes its first piece only once the method has filled the room.
    sink.onFirstPiece = [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return taken >= static_cast<int>(Room) + 1; });
        takenWhenTheSinkWentOn = taken;
    };
    ChunkedSinkWriter writer(sink, SmallPieces, Room);

    for (int chunk = 0; chunk < Chunks; ++chunk) {
        writer.Take(RowsOf(chunk * 5, chunk * 5 + 5));
        const std::lock_guard lock(mutex);
        ++taken;
        changed.notify_all();
    }
    const QByteArray whole = writer.Close(true);

    EXPECT_EQ(takenWhenTheSinkWentOn, static_cast<int>(Room) + 1);
    EXPECT_TRUE(whole.isEmpty());
    EXPECT_EQ(sink.gathered, TextOf(0, Chunks * 5));
}

} // namespace
