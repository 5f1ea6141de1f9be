/*
 * Hands pieces from the calling thread to one writer thread through a short queue under FMutex;
 * the first Send starts that thread. One condition variable serves both sides, room for the caller
 * and work or the end for the writer.
 */
#include "PieceSender.h"

namespace vqserverd {

PieceSender::PieceSender(grpc::ServerWriter<vqnet::CallPiece>& writer, std::function<void(size_t)> sent)
    : FWriter(writer), FSent(std::move(sent))
{
}

PieceSender::~PieceSender()
{
    Finish();
}

bool PieceSender::Send(vqnet::CallPiece piece)
{
    std::unique_lock lock(FMutex);
    if (!FThread.joinable())
        FThread = std::thread([this] { Run(); });
    FChanged.wait(lock, [this] { return FFailed || FWaiting.size() < Depth; });
    if (FFailed)
        return false;
    FWaiting.push_back(std::move(piece));
    FChanged.notify_all();
    return true;
}

bool PieceSender::Finish()
{
    {
        std::lock_guard lock(FMutex);
        FDone = true;
        FChanged.notify_all();
    }
    if (FThread.joinable())
        FThread.join();
    std::lock_guard lock(FMutex);
    return !FFailed;
}

void PieceSender::Run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FDone || !FWaiting.empty(); });
        // FDone alone does not end the loop: pieces still queued go first.
        if (FWaiting.empty())
            return;
        vqnet::CallPiece piece = std::move(FWaiting.front());
        FWaiting.pop_front();
        FChanged.notify_all();
        const size_t bytes = piece.data().size();
        // After a failed write the remaining pieces are still taken and reported to FSent, only
        // not written.
        const bool failed = FFailed;
        lock.unlock();
        const bool written = !failed && FWriter.Write(piece);
        FSent(bytes);
        lock.lock();
        if (!written)
            FFailed = true;
        FChanged.notify_all();
    }
}

} // namespace vqserverd
