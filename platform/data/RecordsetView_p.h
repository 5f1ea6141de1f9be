// Not API: the view of a record set (filtered and sorted rows) and the sort and filter machinery.
#pragma once

#include "Recordset.h"
#include "RowStore_p.h"

#include <memory>
#include <mutex>
#include <vector>

// Rows of the view in order, and (built on first use) the position of each row in it.
struct Recordset::View {
    std::vector<int32_t> rows;
    std::shared_ptr<const std::vector<int32_t>> filtered;   // filter result in stored order; nullptr = all
    mutable std::once_flag inverseOnce;
    mutable std::vector<int32_t> inverse;                    // row -> 1-based position, 0 = not in view
};

// One key of a sort text.
struct SortKey {
    int column = 0;
    bool descending = false;
};

// Parses "f1 ASC, f2 DESC"; throws EDatabaseError for unknown fields or bad text. Empty text: no keys.
std::vector<SortKey> ParseSortText(const RowStore& store, const QString& sort);
// Stable sort of `rows` by `keys` (ties keep the order they come in; Nulls first ascending).
void SortRows(const RowStore& store, const std::vector<SortKey>& keys, std::vector<int32_t>& rows);
// <0, 0, >0 as row a sorts before, with, or after row b.
int CompareRowsByKeys(const RowStore& store, const std::vector<SortKey>& keys, int32_t a, int32_t b);

// A parsed filter text.
class RowFilter {
public:
    virtual ~RowFilter() = default;
    virtual bool Matches(int32_t row) const = 0;
};
// Parses a filter text; throws EDatabaseError for unknown fields or bad text.
std::unique_ptr<RowFilter> ParseFilterText(const RowStore& store, const QString& filter);
