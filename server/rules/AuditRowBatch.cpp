#include "AuditRowBatch.h"

#include <stdexcept>

namespace vqserver {

void AuditRowBatch::Add(const AuditRowBytes& row)
{
    Kept kept{row, {}};
    const std::string_view texts[TextCount] = {row.when, row.method, row.message, row.before, row.after, row.chain};
    for (size_t i = 0; i < TextCount; ++i) {
        FBytes.append(texts[i]);
        if (FBytes.size() > UINT32_MAX)
            throw std::length_error("a batch of trail rows over 4 GiB");
        kept.ends[i] = static_cast<uint32_t>(FBytes.size());
    }
    kept.numbers.when = kept.numbers.method = kept.numbers.message = {};
    kept.numbers.before = kept.numbers.after = kept.numbers.chain = {};
    FRows.push_back(kept);
}

AuditRowBytes AuditRowBatch::Row(size_t index) const
{
    const Kept& kept = FRows[index];
    AuditRowBytes row = kept.numbers;
    size_t start = index == 0 ? 0 : FRows[index - 1].ends[TextCount - 1];
    std::string_view* texts[TextCount] = {&row.when, &row.method, &row.message, &row.before, &row.after, &row.chain};
    for (size_t i = 0; i < TextCount; ++i) {
        *texts[i] = std::string_view(FBytes).substr(start, kept.ends[i] - start);
        start = kept.ends[i];
    }
    return row;
}

void AuditRowBatch::Clear()
{
    FRows.clear();
    FBytes.clear();
}

} // namespace vqserver
