#include "RecordChunkSink.h"

namespace vqserver {

RecordChunkSink::~RecordChunkSink() = default;

} // namespace vqserver
