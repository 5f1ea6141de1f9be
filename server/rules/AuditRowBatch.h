#pragma once
// Rows of the audit trail copied out of the engine's buffers, so that other threads can look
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
    // Takes room for so many rows of about so many bytes of text each.
    void Reserve(size_t rows, size_t textBytesPerRow);
    void Add(const AuditRowBytes& row);
    size_t Size() const { return FRows.size(); }
    // The row's texts are views into the batch, valid until it is cleared or added to.
    AuditRowBytes Row(size_t index) const;
    void Clear();

private:
    static constexpr size_t TextCount = 6;   // when, method, message, before, after, chain

    // A row without its texts, and where each text ends in FBytes.
    struct Kept {
        int64_t id;
        int64_t userId;
        int64_t accountSetId;
        int64_t day;
        int32_t code;
        bool hasAccountSet;
        bool hasDay;
        bool afterIsBefore;   // a check leaves the record as it found it: its text is kept once
        std::array<uint32_t, TextCount> ends;
    };

    std::vector<Kept> FRows;
    std::string FBytes;
};

} // namespace vqserver
