/*
 * Packs rows into two growing buffers: the fixed fields in FRows, and the texts end to end in
 * FBytes with only the end of each recorded. Row rebuilds its views from those ends, so Add and
 * Row must list the texts in the same order.
 */
#include "AuditRowBatch.h"

#include <stdexcept>

namespace vqserver {

void AuditRowBatch::Reserve(size_t rows, size_t textBytesPerRow)
{
    FRows.reserve(rows);
    FBytes.reserve(rows * textBytesPerRow);
}

void AuditRowBatch::Add(const AuditRowBytes& row)
{
    Kept kept{row.id, row.userId, row.accountSetId.value_or(0), row.day.value_or(0), row.code, row.accountSetId.has_value(),
              row.day.has_value(), row.after == row.before, {}};
    const std::string_view texts[TextCount] = {row.when, row.method, row.message, row.before,
                                               kept.afterIsBefore ? std::string_view() : row.after, row.chain};
    for (size_t i = 0; i < TextCount; ++i) {
        FBytes.append(texts[i]);
        // The ends are kept in 32 bits, so the size is checked before it is narrowed.
        if (FBytes.size() > UINT32_MAX)
            throw std::length_error("a batch of trail rows over 4 GiB");
        kept.ends[i] = static_cast<uint32_t>(FBytes.size());
    }
    FRows.push_back(kept);
}

AuditRowBytes AuditRowBatch::Row(size_t index) const
{
    const Kept& kept = FRows[index];
    AuditRowBytes row;
    row.id = kept.id;
    row.userId = kept.userId;
    if (kept.hasAccountSet)
        row.accountSetId = kept.accountSetId;
    if (kept.hasDay)
        row.day = kept.day;
    row.code = kept.code;
    std::string_view* texts[TextCount] = {&row.when, &row.method, &row.message, &row.before, &row.after, &row.chain};
    // A row's texts begin where the previous row's last one ends: if row 0 ends at 300, row 1
    // starts at 300.
    size_t start = index == 0 ? 0 : FRows[index - 1].ends[TextCount - 1];
    const std::string_view bytes(FBytes);
    for (size_t i = 0; i < TextCount; ++i) {
        *texts[i] = bytes.substr(start, kept.ends[i] - start);
        start = kept.ends[i];
    }
    // Add stored an empty text for this case, so the view is pointed at the bytes of before.
    if (kept.afterIsBefore)
        row.after = row.before;
    return row;
}

void AuditRowBatch::Clear()
{
    FRows.clear();
    FBytes.clear();
}

} // namespace vqserver
