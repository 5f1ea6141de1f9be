#pragma once
// Rows of the audit trail copied out of the engine's buffers, so that another thread can look
// at them while the next rows are read. A batch is filled, handed on, cleared and filled again:
// its memory is kept from batch to batch.
#include "AuditRow.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vqserver {

class AuditRowBatch {
public:
    void Add(const AuditRowBytes& row);
    size_t Size() const { return FRows.size(); }
    // The row's texts are views into the batch, valid until it is cleared or added to.
    AuditRowBytes Row(size_t index) const;
    void Clear();

private:
    static constexpr size_t TextCount = 6;   // when, method, message, before, after, chain

    struct Kept {
        AuditRowBytes numbers;                  // the row without its texts
        std::array<uint32_t, TextCount> ends;   // where each text ends in FBytes
    };

    std::vector<Kept> FRows;
    std::string FBytes;
};

} // namespace vqserver
