#pragma once
// Writes the chunks of a business method's record set as XML pieces into an answer data sink
// on a thread of its own, so that the sink reads one chunk while the method builds the next.
// Every call on the sink is made on that thread. A sink that cannot use the pieces (it refuses
// one or its end, throws, or holds pieces of an attempt the method ran again) is fed no more,
// and the data is answered whole instead (see Close).
#include "RecordChunkSink.h"
#include "ServerConnection.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RecordSetXmlPieceWriter;

class ChunkedSinkWriter final : public vqserver::RecordChunkSink {
public:
    // At most `waitingChunks` chunks wait for the writer: a method that reads faster than the
    // sink takes them waits for room, so that the text waiting stays small.
    explicit ChunkedSinkWriter(IAnswerDataSink& sink, size_t pieceBytes = AnswerPieceBytes, size_t waitingChunks = 3);
    // Waits for the writer thread; without Close the sink gets no end.
    ~ChunkedSinkWriter() override;
    ChunkedSinkWriter(const ChunkedSinkWriter&) = delete;
    ChunkedSinkWriter& operator=(const ChunkedSinkWriter&) = delete;

    void ExpectRows(size_t rows) override;
    void Take(std::shared_ptr<Recordset> chunk) override;
    void Restart() override;

    // The method has answered: after a success the sink gets the rest of the text and its end,
    // after a failure nothing more. Waits for the writer thread. Answers the data to answer
    // whole: the text of the last attempt's chunks when the sink could not use the pieces,
    // else nothing (the sink took it all, no chunk came, or the method failed).
    QByteArray Close(bool succeeded);

private:
    struct Item {
        // End: the method succeeded, the sink gets its end. Stop: the writer ends without it.
        enum class Kind { Hint, Chunk, Restart, End, Stop } kind;
        size_t rows = 0;
        std::shared_ptr<Recordset> chunk;
    };

    void Push(Item item);
    Item Pop();
    void Run();
    void Write(const Recordset& chunk);
    void StartAgain();
    void End();
    bool Hand(std::string_view piece);

    IAnswerDataSink& FSink;
    const size_t FPieceBytes;
    const size_t FWaitingChunks;

    // The caller's: every chunk of the current attempt, kept for the text whole.
    std::vector<std::shared_ptr<Recordset>> FChunks;

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<Item> FWaiting;
    std::thread FThread;

    // The writer thread's until it is joined.
    std::optional<size_t> FHint;
    size_t FFirstChunkRows = 0;
    std::unique_ptr<RecordSetXmlPieceWriter> FPieces;
    bool FExpected = false;   // the sink was told the rows to expect
    bool FHanded = false;     // the sink took a piece
    bool FFailed = false;     // the sink is fed no more
    bool FEnded = false;      // the sink took the end
};
