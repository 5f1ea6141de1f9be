#pragma once
// What takes a business method's record set in chunks while the method still reads (see
// BusinessServer::CallInChunks): record sets of the same columns whose rows follow one another.
#include <cstddef>
#include <memory>

class Recordset;

namespace vqserver {

class RecordChunkSink {
public:
    virtual ~RecordChunkSink();
    // Before the first chunk: how many rows all the chunks are expected to hold (a hint only).
    virtual void ExpectRows(size_t rows) = 0;
    // The next chunk, called by one thread at a time (the method's, or one it waits for); the
    // method changes it no more.
    virtual void Take(std::shared_ptr<Recordset> chunk) = 0;
    // The method runs again from the start: every chunk taken before is void.
    virtual void Restart() = 0;
};

} // namespace vqserver
