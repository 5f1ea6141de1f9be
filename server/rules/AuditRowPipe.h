#pragma once
// Hands audit-trail rows to functions each on a thread of its own, in batches, while the thread
// that reads them goes on reading: the trail's checks and the listing of its rows run beside
// the reading and beside each other. Every function gets every row, in order; a row is copied
// once for all of them. At most a few batches are filled ahead of the slowest function, so
// that memory stays bounded.
#include "AuditRowBatch.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vqserver {

class AuditRowPipe {
public:
    using Take = std::function<void(const AuditRowBytes&)>;

    explicit AuditRowPipe(std::vector<Take> takes);
    // Stops the threads without waiting for the rows not yet taken.
    ~AuditRowPipe();
    AuditRowPipe(const AuditRowPipe&) = delete;
    AuditRowPipe& operator=(const AuditRowPipe&) = delete;

    // Copies the row; each function takes it on its thread, in order.
    void Add(const AuditRowBytes& row);
    // Waits until every function took every row; rethrows the first failure of any of them.
    void Finish();

private:
    // Large batches: every hand-over wakes the other threads, which costs more than copying.
    static constexpr size_t BatchRows = 2048;
    static constexpr size_t Batches = 4;

    struct Taker {
        Take take;
        uint64_t done = 0;   // batches it has taken
        std::exception_ptr error;
        std::thread thread;
    };

    void HandOn();
    void Run(Taker& taker);
    void Stop();
    uint64_t SlowestDone() const;

    std::vector<Taker> FTakers;
    std::array<AuditRowBatch, Batches> FBatches;
    std::mutex FLock;
    std::condition_variable FBatchReady;   // the readers of the batches wait for the next
    std::condition_variable FBatchFree;    // the filler waits for a batch every function has taken
    bool FFillerWaits = false;
    uint64_t FFilled = 0;      // batches handed on; batch n is FBatches[n % Batches]
    bool FClosed = false;      // no more batches come
    bool FAbandon = false;     // the reader stopped: leave what waits
};

} // namespace vqserver
