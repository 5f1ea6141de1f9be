#pragma once
// Writes an answer's pieces to its stream on a thread of its own, so that the next piece is
// written (as XML) while this one is framed, encrypted and sent. At most two pieces wait; a
// caller that hands more waits for room.
#include "vqservice.grpc.pb.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vqserverd {

class PieceSender {
public:
    // `sent` is told the size of each piece's data once it is out (written, or dropped after
    // a failed write).
    PieceSender(grpc::ServerWriter<vqnet::CallPiece>& writer, std::function<void(size_t)> sent);
    // Waits for the pieces still waiting (see Finish).
    ~PieceSender();
    PieceSender(const PieceSender&) = delete;
    PieceSender& operator=(const PieceSender&) = delete;

    // Queues `piece`; false when a write has failed (the caller went away): nothing more goes.
    bool Send(vqnet::CallPiece piece);
    // Waits until every piece queued is out; false when a write failed.
    bool Finish();

private:
    void Run();

    static constexpr size_t Depth = 2;
    grpc::ServerWriter<vqnet::CallPiece>& FWriter;
    std::function<void(size_t)> FSent;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<vqnet::CallPiece> FWaiting;
    bool FFailed = false;
    bool FDone = false;
    std::thread FThread;
};

} // namespace vqserverd
