/*
 * Passes rows from one filling thread to a thread for each function through a ring of four
 * batches. HandOn publishes a batch by raising FFilled, and each Run follows with its own done
 * count. The counts and flags change under FLock, while batch contents are used outside it, since
 * a slot is refilled only after every function is done with it. Finish ends the threads, so no row
 * may be added after it.
 */
#include "AuditRowPipe.h"

#include <algorithm>
#include <utility>

namespace vqserver {

AuditRowPipe::AuditRowPipe(std::vector<Take> takes) : FTakers(takes.size())
{
    // A trail row holds about 300 bytes of text.
    for (AuditRowBatch& batch : FBatches)
        batch.Reserve(BatchRows, 320);
    for (size_t i = 0; i < takes.size(); ++i)
        FTakers[i].take = std::move(takes[i]);
    try {
        for (Taker& taker : FTakers)
            taker.thread = std::thread([this, &taker] { Run(taker); });
    } catch (...) {
        {
            // The destructor does not run for a failed constructor, and destroying a joinable
            // thread ends the program, so the threads already started are joined here.
            const std::lock_guard<std::mutex> lock(FLock);
            FAbandon = true;
        }
        Stop();
        throw;
    }
}

AuditRowPipe::~AuditRowPipe()
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FAbandon = true;
    }
    Stop();
}

void AuditRowPipe::Add(const AuditRowBytes& row)
{
    AuditRowBatch& filling = FBatches[FFilled % Batches];
    filling.Add(row);
    if (filling.Size() >= BatchRows)
        HandOn();
}

void AuditRowPipe::Finish()
{
    if (FBatches[FFilled % Batches].Size() > 0)
        HandOn();
    Stop();
    // The threads are joined, so their errors can be read without the lock. If several failed, the
    // first in the order of the functions is rethrown.
    for (Taker& taker : FTakers)
        if (taker.error)
            std::rethrow_exception(std::exchange(taker.error, nullptr));
}

uint64_t AuditRowPipe::SlowestDone() const
{
    // Starting from FFilled lets a pipe without functions count as caught up. HandOn's wait calls
    // this with FLock held.
    uint64_t slowest = FFilled;
    for (const Taker& taker : FTakers)
        slowest = std::min(slowest, taker.done);
    return slowest;
}

void AuditRowPipe::HandOn()
{
    std::unique_lock<std::mutex> lock(FLock);
    ++FFilled;
    lock.unlock();
    FBatchReady.notify_all();
    lock.lock();
    // The next batch to fill is one every function has taken.
    FFillerWaits = true;
    // With FFilled at 4 the next slot is 0 again, so this waits until the slowest function has
    // done at least 1 batch.
    FBatchFree.wait(lock, [this] { return FFilled - SlowestDone() < Batches; });
    FFillerWaits = false;
    lock.unlock();
    FBatches[FFilled % Batches].Clear();
}

void AuditRowPipe::Run(Taker& taker)
{
    for (;;) {
        const AuditRowBatch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(FLock);
            FBatchReady.wait(lock, [&] { return taker.done < FFilled || FClosed || FAbandon; });
            // Once closed, a thread still takes the batches already handed on; when abandoned, it
            // leaves at once.
            if (FAbandon || taker.done == FFilled)
                return;
            batch = &FBatches[taker.done % Batches];
        }
        // After a failure the batches are still taken, not looked at: the reader learns of it
        // when it finishes. The batch is not refilled before every function has taken it.
        if (!taker.error) {
            try {
                for (size_t i = 0; i < batch->Size(); ++i)
                    taker.take(batch->Row(i));
            } catch (...) {
                taker.error = std::current_exception();
            }
        }
        std::unique_lock<std::mutex> lock(FLock);
        ++taker.done;
        // Read under the lock: a filler that is not waiting yet will see the raised count itself
        // and needs no wake-up.
        const bool fillerWaits = FFillerWaits;
        lock.unlock();
        if (fillerWaits)
            FBatchFree.notify_one();
    }
}

void AuditRowPipe::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FClosed = true;
    }
    FBatchReady.notify_all();
    // The destructor comes here again after Finish, when the threads are already joined.
    for (Taker& taker : FTakers)
        if (taker.thread.joinable())
            taker.thread.join();
}

} // namespace vqserver
