#include "ChunkedSinkWriter.h"

#include "RecordSetXml.h"
#include "Recordset.h"

#include <algorithm>

namespace {

// Runs a step that calls the sink unless the sink has failed; a step that answers false fails
// it, and so does whatever the sink throws (it must not leave the writer's thread).
template <typename Step>
void UnlessFailed(bool& failed, Step step)
{
    if (failed)
        return;
    try {
        if (!step())
            failed = true;
    } catch (...) {
        failed = true;
    }
}

} // namespace

ChunkedSinkWriter::ChunkedSinkWriter(IAnswerDataSink& sink, size_t pieceBytes, size_t waitingChunks)
    : FSink(sink), FPieceBytes(pieceBytes), FWaitingChunks(std::max<size_t>(waitingChunks, 1))
{
}

ChunkedSinkWriter::~ChunkedSinkWriter()
{
    if (FThread.joinable()) {
        Push({Item::Kind::Stop, 0, nullptr});
        FThread.join();
    }
}

void ChunkedSinkWriter::ExpectRows(size_t rows)
{
    Push({Item::Kind::Hint, rows, nullptr});
}

void ChunkedSinkWriter::Take(std::shared_ptr<Recordset> chunk)
{
    if (!chunk)
        return;
    FChunks.push_back(chunk);
    Push({Item::Kind::Chunk, 0, std::move(chunk)});
}

void ChunkedSinkWriter::Restart()
{
    FChunks.clear();
    // Before the writer runs, nothing went out that the new attempt has to void.
    if (FThread.joinable())
        Push({Item::Kind::Restart, 0, nullptr});
}

QByteArray ChunkedSinkWriter::Close(bool succeeded)
{
    if (!FThread.joinable())
        return {};
    // A failure voids what was taken: the sink gets no end, and there is no data.
    Push({succeeded ? Item::Kind::End : Item::Kind::Stop, 0, nullptr});
    FThread.join();
    if (!succeeded || FEnded || FChunks.empty())
        return {};
    QByteArray whole;
    RecordSetXmlPieceWriter writer(FPieceBytes, [&](std::string_view piece) {
        whole.append(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    });
    for (const std::shared_ptr<Recordset>& chunk : FChunks)
        writer.Rows(*chunk);
    writer.Finish();
    return whole;
}

void ChunkedSinkWriter::Push(Item item)
{
    std::unique_lock lock(FMutex);
    if (!FThread.joinable())
        FThread = std::thread([this] { Run(); });
    // Only chunks wait for room: a hint, a restart or the end always gets in.
    if (item.kind == Item::Kind::Chunk)
        FChanged.wait(lock, [this] { return FWaiting.size() < FWaitingChunks; });
    FWaiting.push_back(std::move(item));
    FChanged.notify_all();
}

ChunkedSinkWriter::Item ChunkedSinkWriter::Pop()
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return !FWaiting.empty(); });
    Item item = std::move(FWaiting.front());
    FWaiting.pop_front();
    FChanged.notify_all();
    return item;
}

void ChunkedSinkWriter::Run()
{
    for (;;) {
        Item item = Pop();
        switch (item.kind) {
        case Item::Kind::Hint:
            FHint = item.rows;
            break;
        case Item::Kind::Chunk:
            Write(*item.chunk);
            break;
        case Item::Kind::Restart:
            StartAgain();
            break;
        case Item::Kind::End:
            End();
            return;
        case Item::Kind::Stop:
            return;
        }
    }
}

void ChunkedSinkWriter::Write(const Recordset& chunk)
{
    if (!FPieces) {
        FFirstChunkRows = static_cast<size_t>(std::max(0, chunk.RecordCount()));
        FPieces = std::make_unique<RecordSetXmlPieceWriter>(FPieceBytes, [this](std::string_view piece) { return Hand(piece); });
    }
    UnlessFailed(FFailed, [&] { return FPieces->Rows(chunk); });
}

void ChunkedSinkWriter::StartAgain()
{
    // Pieces of the void attempt cannot be taken back from the sink.
    if (FHanded)
        FFailed = true;
    FPieces.reset();
    FHint.reset();
}

void ChunkedSinkWriter::End()
{
    if (!FPieces)
        return;
    UnlessFailed(FFailed, [&] { return FPieces->Finish() && FSink.End(); });
    FEnded = !FFailed;
}

bool ChunkedSinkWriter::Hand(std::string_view piece)
{
    if (!FExpected) {
        FExpected = true;
        FSink.Expect(FHint.value_or(FFirstChunkRows), 0);
    }
    FHanded = true;
    return FSink.Take(piece);
}
