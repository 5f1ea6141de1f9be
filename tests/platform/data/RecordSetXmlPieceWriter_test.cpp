// Writing record-set XML in pieces from rows that come chunk by chunk.
#include "DataTestSupport.h"
#include "RecordSetXml.h"
#include "RecordsetBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Rows of every kind of value the writer spells differently: Nulls, escaped and wide text,
// decimals, dates, flags.
const std::vector<std::vector<Variant>> kRows = {
    {1, Variant("ann"), Variant(12.5), Variant::FromDateTime(Day(2019, 12, 1)), Variant(true)},
    {2, Variant("a&b'c<d>"), Variant::Null(), Variant::FromDateTime(Day(2019, 12, 2, 9, 30)), Variant(false)},
    {3, Variant::Null(), Variant(-0.25), Variant::Null(), Variant::Null()},
    {4, Variant("张会计"), Variant(100.0), Variant::FromDateTime(Day(2019, 12, 3)), Variant(true)},
    {5, Variant(""), Variant(0.0), Variant::FromDateTime(Day(2019, 12, 4, 23, 59, 59)), Variant(false)},
    {6, Variant("tab\there"), Variant(7.75), Variant::FromDateTime(Day(2019, 12, 5)), Variant(true)},
    {7, Variant("last"), Variant(1.0), Variant::FromDateTime(Day(2019, 12, 6)), Variant(false)},
};

// A record set of the rows [from, to) of kRows.
std::shared_ptr<Recordset> RowsOf(size_t from, size_t to, bool withFlag = true)
{
    RecordsetBuilder builder;
    builder.AddField("id", adInteger, 0, 0, 0, false);
    builder.AddField("name", adVarWChar);
    builder.AddField("amount", adNumeric, 2, 18);
    builder.AddField("at", adDate);
    if (withFlag) builder.AddField("flag", adBoolean);
    for (size_t row = from; row < to; ++row) {
        std::vector<Variant> values = kRows[row];
        if (!withFlag) values.pop_back();
        builder.AppendRow(values);
    }
    return builder.Finish();
}

struct ChunkingCase {
    const char* name;
    std::vector<size_t> chunkRows;   // how many rows each chunk holds, in order
    size_t pieceBytes;
};

void PrintTo(const ChunkingCase& c, std::ostream* os) { *os << c.name; }

class ChunkingTest : public ::testing::TestWithParam<ChunkingCase> {};

TEST_P(ChunkingTest, shouldWriteTheTextOfOneRecordSetOfAllTheChunksRows)
{
    // Given the chunks of a chunking, rows following one another
    const ChunkingCase& c = GetParam();
    const size_t rows = std::accumulate(c.chunkRows.begin(), c.chunkRows.end(), size_t{0});
    std::string gathered;
    size_t largest = 0;
    RecordSetXmlPieceWriter writer(c.pieceBytes, [&](std::string_view piece) {
        gathered += piece;
        largest = std::max(largest, piece.size());
        return true;
    });

    // When each is written, then the end
    size_t from = 0;
    for (const size_t count : c.chunkRows) {
        EXPECT_TRUE(writer.Rows(*RowsOf(from, from + count)));
        from += count;
    }
    EXPECT_TRUE(writer.Finish());

    // Then the pieces make, byte for byte, the text of one record set of all those rows
    EXPECT_EQ(gathered, WriteRecordSetXmlUtf8(*RowsOf(0, rows)));
    EXPECT_LE(largest, std::max<size_t>(c.pieceBytes, 1) + 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Chunkings, ChunkingTest,
    ::testing::Values(ChunkingCase{"OneChunk", {7}, 64}, ChunkingCase{"UnevenChunks", {3, 1, 2, 1}, 64},
                      ChunkingCase{"UnevenChunksInOnePiece", {2, 4, 1}, 1 << 20},
                      ChunkingCase{"UnevenChunksByteByByte", {1, 5, 1}, 1},
                      ChunkingCase{"EmptyChunkInTheMiddle", {3, 0, 4}, 64},
                      ChunkingCase{"EmptyFirstChunk", {0, 4, 3}, 64}, ChunkingCase{"OnlyAnEmptyChunk", {0}, 64}),
    [](const auto& info) { return std::string(info.param.name); });

// A chunk's current view is what is written, as the whole writer writes it.
TEST(RecordSetXmlPieceWriter, shouldWriteTheSortedViewOfAChunk)
{
    const std::shared_ptr<Recordset> sorted = RowsOf(0, 7);
    sorted->SetSort("id DESC");
    std::string gathered;
    RecordSetXmlPieceWriter writer(64, [&](std::string_view piece) {
        gathered += piece;
        return true;
    });

    EXPECT_TRUE(writer.Rows(*sorted));
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(gathered, WriteRecordSetXmlUtf8(*sorted));
}

// After a refused piece nothing more is offered, and every call answers false.
TEST(RecordSetXmlPieceWriter, shouldStopAtARefusedPiece)
{
    int offered = 0;
    RecordSetXmlPieceWriter writer(16, [&](std::string_view) { return ++offered < 2; });

    EXPECT_FALSE(writer.Rows(*RowsOf(0, 3)));
    EXPECT_FALSE(writer.Rows(*RowsOf(3, 7)));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(offered, 2);
}

// Without a chunk there are no columns to write a schema of.
TEST(RecordSetXmlPieceWriter, shouldWriteNothingWhenFinishedWithoutAChunk)
{
    int offered = 0;
    RecordSetXmlPieceWriter writer(16, [&](std::string_view) { return ++offered > 0; });

    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(offered, 0);
}

// A chunk of other columns would not read back under the schema written: it stops the writer.
TEST(RecordSetXmlPieceWriter, shouldStopAtAChunkOfOtherColumns)
{
    std::string gathered;
    RecordSetXmlPieceWriter writer(1 << 20, [&](std::string_view piece) {
        gathered += piece;
        return true;
    });

    EXPECT_TRUE(writer.Rows(*RowsOf(0, 2)));
    EXPECT_FALSE(writer.Rows(*RowsOf(2, 4, false)));
    EXPECT_FALSE(writer.Rows(*RowsOf(4, 6)));
    EXPECT_FALSE(writer.Finish());
    EXPECT_TRUE(gathered.empty());
}

}  // namespace
