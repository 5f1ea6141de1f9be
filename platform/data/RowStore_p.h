// Not API: the shared, immutable row storage of record sets (typed columns) and its key indexes.
#pragma once

#include "AdoTypes.h"
#include "Bcd.h"
#include "Variant.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// How a column keeps its values.
enum class Storage : uint8_t { Int32, Int64, Double, DateTime, Boolean, Decimal, Text };

Storage StorageOf(DataTypeEnum type);

// Declaration of one column.
struct ColumnSchema {
    QString name;          // the field name
    std::string xmlName;   // the attribute that carries it in a row (differs for aliased columns)
    DataTypeEnum type = adInteger;
    int precision = 0;
    int scale = 0;         // decimals of Decimal columns; values are stored at this scale
    int size = 0;          // maximum text length, 0 = unlimited
    bool nullable = true;
    bool hidden = false;
    bool keyColumn = false;
    bool fixedLength = false;

    int Attributes() const;
    int DefinedSize() const;
    bool operator==(const ColumnSchema&) const = default;
};

// The values of one column, one slot per row; Null rows hold a zero value and a set null bit.
class ColumnData {
public:
    explicit ColumnData(Storage storage) : storage(storage)
    {
        if (storage == Storage::Text) offsets.push_back(0);
    }

    Storage storage;
    std::vector<int32_t> i32;
    std::vector<int64_t> i64;
    std::vector<double> f64;          // Double and DateTime
    std::vector<uint8_t> u8;          // Boolean
    std::vector<BcdMantissa> dec;     // Decimal, at the column's scale
    std::vector<char16_t> chars;      // Text: all values back to back
    std::vector<uint32_t> offsets;    // Text: start of row i at offsets[i], end at offsets[i + 1]
    std::vector<uint64_t> nullBits;   // empty while the column has no Null

    bool HasNulls() const { return !nullBits.empty(); }
    bool IsNull(int64_t row) const
    {
        return !nullBits.empty() && ((nullBits[static_cast<size_t>(row >> 6)] >> (row & 63)) & 1u) != 0;
    }
    void MarkNull(int64_t row);
    QStringView TextAt(int64_t row) const
    {
        const uint32_t begin = offsets[static_cast<size_t>(row)];
        return QStringView(chars.data() + begin, static_cast<qsizetype>(offsets[static_cast<size_t>(row) + 1] - begin));
    }
    int64_t RowCount() const;

    // Appending one value to the end (row = RowCount() before the call).
    void AppendNull();
    void AppendInt(int64_t value);      // Int32 / Int64 / Boolean
    void AppendDouble(double value);    // Double / DateTime
    void AppendDecimal(BcdMantissa value);
    void AppendText(QStringView value);
    // Text appended piecewise: BeginText, AppendChars..., EndText.
    void EndText() { offsets.push_back(static_cast<uint32_t>(chars.size())); }

    void Reserve(size_t rows);
    void ShrinkToFit();
    size_t Bytes() const;
};

// Allocates large look-up tables on huge pages where the system offers them: random probes into
// a table of many megabytes would otherwise miss the address translation cache as well.
template <typename T>
struct LookupTableAllocator {
    using value_type = T;
    LookupTableAllocator() = default;
    template <typename U>
    LookupTableAllocator(const LookupTableAllocator<U>&) {}
    T* allocate(size_t n);
    void deallocate(T* p, size_t n);
    friend bool operator==(const LookupTableAllocator&, const LookupTableAllocator&) { return true; }
};
void* AllocateLookupTable(size_t bytes);
void FreeLookupTable(void* p, size_t bytes);
template <typename T>
T* LookupTableAllocator<T>::allocate(size_t n) { return static_cast<T*>(AllocateLookupTable(n * sizeof(T))); }
template <typename T>
void LookupTableAllocator<T>::deallocate(T* p, size_t n) { FreeLookupTable(p, n * sizeof(T)); }
template <typename T>
using LookupVector = std::vector<T, LookupTableAllocator<T>>;

// A hash index over some columns of a store: rows with equal keys chained in row order.
struct KeyIndex {
    std::vector<int> columns;
    bool caseInsensitive = false;
    uint64_t mask = 0;
    LookupVector<int32_t> buckets;   // first row of each bucket, -1 when empty
    LookupVector<int32_t> next;      // next row in the same bucket, -1 at the end

    // One 32-bit integer column: an open-addressing table of its distinct values instead.
    bool integerTable = false;
    LookupVector<uint64_t> valueSlots;    // value << 32 | (first row + 1); 0 = empty
    LookupVector<int32_t> nextSame;  // next row with the same value (or also Null), -1 at the end
    int32_t firstNull = -1;
    // Values spread over a range not much wider than the row count (record ids) are looked up
    // directly: first row of value `denseLow + i` at dense[i].
    LookupVector<int32_t> dense;
    int64_t denseLow = 0;

    // First row (in row order) whose value is `value`, -1 when none.
    int32_t FirstRowOf(int32_t value) const
    {
        if (!dense.empty()) {
            const uint64_t i = static_cast<uint64_t>(int64_t{value} - denseLow);
            return i < dense.size() ? dense[i] : -1;
        }
        const uint32_t key = static_cast<uint32_t>(value);
        for (uint64_t i = IntegerSlot(key);; i = (i + 1) & mask) {
            const uint64_t slot = valueSlots[i];
            if (slot == 0) return -1;
            if (static_cast<uint32_t>(slot >> 32) == key) return static_cast<int32_t>(slot & 0xFFFFFFFFu) - 1;
        }
    }
    uint64_t IntegerSlot(uint32_t key) const { return ((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask; }
};

// All rows of a record set. Immutable once built; clones share it.
class RowStore {
public:
    RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    std::vector<ColumnSchema> schema;
    std::vector<ColumnData> columns;
    int32_t rowCount = 0;
    uint64_t identity;

    int ColumnCount() const { return static_cast<int>(schema.size()); }
    // Column of `name`, case-insensitive; -1 when missing.
    int FindColumn(const QString& name) const;
    // Builds the name look-up; call once the schema is complete.
    void IndexNames();

    Variant Value(int column, int64_t row) const;
    bool IsNull(int column, int64_t row) const { return columns[static_cast<size_t>(column)].IsNull(row); }

    // The hash index of `columns` (built on first use).
    const KeyIndex& Index(const std::vector<int>& keyColumns, bool caseInsensitive) const;

    size_t Bytes() const;

private:
    QHash<QString, int> FNames;   // case-folded name -> column
    mutable std::mutex FIndexMutex;
    mutable std::vector<std::unique_ptr<KeyIndex>> FIndexes;
};

// A key converted to a column's storage, for index probes and comparisons.
struct KeyPart {
    bool isNull = false;
    int64_t integer = 0;
    double real = 0;
    BcdMantissa decimal = 0;
    QString text;   // case-folded when the probe ignores case
};

// Converts `key` to the storage of `column`; false when no row can equal it.
bool MakeKeyPart(const RowStore& store, int column, const Variant& key, bool caseInsensitive, KeyPart& part);
// Hash of a row's key / of a probe, and equality of a row with a probe.
uint64_t HashRowKey(const RowStore& store, const KeyIndex& index, int64_t row);
uint64_t HashProbe(const RowStore& store, const KeyIndex& index, const std::vector<KeyPart>& probe);
bool RowEqualsProbe(const RowStore& store, const KeyIndex& index, int64_t row, const std::vector<KeyPart>& probe);

// Parses plain numbers and date-times as the record-set format writes them.
bool ParseDateTimeText(std::string_view text, double& dayNumber);
// Writes a day number as yyyy-mm-ddThh:mm:ss[.fff]; false when out of range.
bool FormatDateTimeText(double dayNumber, std::string& out);
// The longest text FormatDateTimeText writes.
constexpr size_t MaxDateTimeText = 23;
// The same into `out` (room for MaxDateTimeText); its length, 0 when out of range.
size_t FormatDateTimeText(double dayNumber, char* out);
