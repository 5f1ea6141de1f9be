// Sorting the rows of a record set's view: stable, Nulls first ascending.
#include "DataErrors.h"
#include "RecordsetView_p.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Removes one pair of brackets after trimming. Blanks inside the brackets stay part of the name.
QString StripBrackets(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']')) name = name.mid(1, name.size() - 2);
    return name;
}

// Order-preserving unsigned keys of numbers.
inline uint32_t OrderKey(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
// Flipping the sign bit moves the negative numbers below the others in unsigned order: -1 becomes
// 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
inline uint64_t OrderKey(int64_t v) { return static_cast<uint64_t>(v) ^ 0x8000000000000000ull; }
// The bits of positive doubles already rise with the value, so they only need the top bit set to
// come after the negative ones. Those rise with the magnitude, hence the full complement: -1.0 is
// 0xBFF0000000000000 and gives 0x400FFFFFFFFFFFFF, while 1.0 gives 0xBFF0000000000000.
inline uint64_t OrderKey(double v)
{
    // Makes -0.0 and 0.0 the same key, so they tie and keep the order they came in.
    if (v == 0) v = 0;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

// Stable LSD radix sort of (key, row) pairs by key; skips the bytes that all keys share.
template <typename Key>
void RadixSort(std::vector<Key>& keys, std::vector<int32_t>& rows)
{
    constexpr int kBytes = sizeof(Key);
    const size_t n = keys.size();
    if (n < 2) return;
    std::vector<std::array<uint32_t, 256>> counts(kBytes);
    for (auto& c : counts) c.fill(0);
    // One pass counts the bytes at all positions. The counts stay valid for later passes because
    // moving keys about does not change them.
    for (size_t i = 0; i < n; ++i) {
        Key k = keys[i];
        for (int b = 0; b < kBytes; ++b) {
            ++counts[static_cast<size_t>(b)][static_cast<size_t>(k & 0xFF)];
            k >>= 8;
        }
    }
    std::vector<Key> keysOut(n);
    std::vector<int32_t> rowsOut(n);
    for (int b = 0; b < kBytes; ++b) {
        auto& count = counts[static_cast<size_t>(b)];
        const Key firstByte = (keys[0] >> (8 * b)) & 0xFF;
        // Such a pass would copy everything to where it is. Integers from 0 to 255 differ in their
        // lowest byte only and need one pass instead of four.
        if (count[static_cast<size_t>(firstByte)] == n) continue;   // every key has this byte
        // The first output slot of each byte value: counts of 2, 0, 3 give the starts 0, 2, 2.
        std::array<uint32_t, 256> start{};
        uint32_t sum = 0;
        for (size_t d = 0; d < 256; ++d) {
            start[d] = sum;
            sum += count[d];
        }
        const int shift = 8 * b;
        // Going forward and filling each range from its start keeps keys with equal bytes in
        // order. The next pass relies on that, since it must not undo the order made by the lower
        // bytes.
        for (size_t i = 0; i < n; ++i) {
            const size_t slot = start[static_cast<size_t>((keys[i] >> shift) & 0xFF)]++;
            keysOut[slot] = keys[i];
            rowsOut[slot] = rows[i];
        }
        // After each pass the result is back in keys and rows, however many passes were skipped.
        keys.swap(keysOut);
        rows.swap(rowsOut);
    }
}

// Sets the Nulls aside, sorts the rest by the unsigned key that keyOf returns for a row, and joins
// the two again. keyOf must rise with the value and is not called for Null rows.
template <typename Key, typename KeyOf>
void SortByNumbers(const ColumnData& column, bool descending, std::vector<int32_t>& rows, KeyOf keyOf)
{
    // Nulls go first ascending and last descending, in the order they come.
    std::vector<int32_t> nulls;
    std::vector<int32_t> values;
    if (column.HasNulls()) {
        values.reserve(rows.size());
        for (int32_t row : rows) (column.IsNull(row) ? nulls : values).push_back(row);
    } else {
        values.swap(rows);
    }
    std::vector<Key> keys(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const Key k = keyOf(values[i]);
        // The complement reverses the order of the keys but leaves equal keys equal, so ties keep
        // their order. Reversing the sorted rows instead would turn the ties around too.
        keys[i] = descending ? static_cast<Key>(~k) : k;
    }
    RadixSort(keys, values);
    if (nulls.empty()) {
        rows.swap(values);
        return;
    }
    rows.clear();
    if (!descending) rows.insert(rows.end(), nulls.begin(), nulls.end());
    rows.insert(rows.end(), values.begin(), values.end());
    if (descending) rows.insert(rows.end(), nulls.begin(), nulls.end());
}

// Compares two rows in one column, a Null being lower than any value. This has to agree with
// SortByNumbers, since the number of keys decides which of the two sorts a column.
int CompareValues(const RowStore& store, int column, int32_t a, int32_t b)
{
    const ColumnData& c = store.columns[static_cast<size_t>(column)];
    const bool nullA = c.IsNull(a);
    const bool nullB = c.IsNull(b);
    if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
    const size_t x = static_cast<size_t>(a);
    const size_t y = static_cast<size_t>(b);
    auto three = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
    switch (c.storage) {
    case Storage::Int32: return three(c.i32[x], c.i32[y]);
    case Storage::Int64: return three(c.i64[x], c.i64[y]);
    case Storage::Double:
    case Storage::DateTime: return three(c.f64[x], c.f64[y]);
    case Storage::Boolean: return three(c.u8[x], c.u8[y]);
    // The bare mantissas can be compared because all rows of a column share one scale.
    case Storage::Decimal: return three(c.dec[x], c.dec[y]);
    case Storage::Text: {
        const int r = c.TextAt(a).compare(c.TextAt(b), Qt::CaseInsensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    }
    return 0;
}

}  // namespace

std::vector<SortKey> ParseSortText(const RowStore& store, const QString& sort)
{
    std::vector<SortKey> keys;
    if (sort.trimmed().isEmpty()) return keys;
    for (const QString& piece : sort.split(u',')) {
        QString text = piece.trimmed();
        SortKey key;
        // The direction is the word after the last blank. Any other last word belongs to the name:
        // "Unit Price DESC" sorts by "Unit Price", and "Unit Price" alone does so too.
        const int blank = static_cast<int>(text.lastIndexOf(u' '));
        if (blank > 0) {
            const QString direction = text.mid(blank + 1);
            if (direction.compare(u"DESC", Qt::CaseInsensitive) == 0) {
                key.descending = true;
                text = text.left(blank);
            } else if (direction.compare(u"ASC", Qt::CaseInsensitive) == 0) {
                text = text.left(blank);
            }
        }
        const QString name = StripBrackets(text);
        // A stray comma also ends here, as it leaves an empty piece.
        if (name.isEmpty()) throw EDatabaseError(QStringLiteral("Invalid sort text '%1'").arg(sort));
        key.column = store.FindColumn(name);
        if (key.column < 0) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        keys.push_back(key);
    }
    return keys;
}

int CompareRowsByKeys(const RowStore& store, const std::vector<SortKey>& keys, int32_t a, int32_t b)
{
    for (const SortKey& key : keys) {
        const int c = CompareValues(store, key.column, a, b);
        // Negating turns the place of Nulls around as well, so they come last in a descending key.
        if (c != 0) return key.descending ? -c : c;
    }
    return 0;
}

// One key on a number, date-time or Boolean column goes to the radix sort; text, decimals and
// several keys go to a comparing sort. Both are stable and treat Nulls alike, so the choice
// affects speed, not the result.
void SortRows(const RowStore& store, const std::vector<SortKey>& keys, std::vector<int32_t>& rows)
{
    if (keys.empty() || rows.size() < 2) return;
    if (keys.size() == 1) {
        const ColumnData& c = store.columns[static_cast<size_t>(keys[0].column)];
        const bool desc = keys[0].descending;
        switch (c.storage) {
        case Storage::Int32:
            return SortByNumbers<uint32_t>(c, desc, rows, [&c](int32_t r) { return OrderKey(c.i32[static_cast<size_t>(r)]); });
        case Storage::Int64:
            return SortByNumbers<uint64_t>(c, desc, rows, [&c](int32_t r) { return OrderKey(c.i64[static_cast<size_t>(r)]); });
        case Storage::Double:
        case Storage::DateTime:
            return SortByNumbers<uint64_t>(c, desc, rows, [&c](int32_t r) { return OrderKey(c.f64[static_cast<size_t>(r)]); });
        case Storage::Boolean:
            return SortByNumbers<uint32_t>(c, desc, rows, [&c](int32_t r) { return uint32_t{c.u8[static_cast<size_t>(r)]}; });
        default:
            break;
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int32_t a, int32_t b) { return CompareRowsByKeys(store, keys, a, b) < 0; });
}
