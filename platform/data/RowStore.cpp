/*
 * Keeps rows as typed columns and finds rows by key. A ColumnData appends values to the vector its
 * storage calls for and marks Nulls in a separate bitmap, so a row number is an index into every
 * column. Index builds a look-up table on first use and caches it under a mutex; it covers the
 * rows present at that moment, so the rows should be complete by then. A search value goes through
 * MakeKeyPart first and is then hashed and compared by the same rules as stored rows. Date-time
 * values are OLE day numbers, with functions at the end to read and write them as text.
 */
#include "RowStore_p.h"

#include "HashMix.h"
#include "OleDate.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <climits>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Source of RowStore::identity. It is atomic so that stores made on different threads get
// different numbers.
std::atomic<uint64_t> gNextStoreIdentity{1};

// The bits of a double for hashing. PartEquals compares with ==, so numbers that are equal there
// must give the same bits here.
uint64_t DoubleBits(double value)
{
    if (value == 0) value = 0;   // -0.0 and 0.0 are one key
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Shared by all Nulls, in rows and in search values. A value that happens to hash to it does no
// harm, since PartEquals looks at Null separately.
constexpr uint64_t kNullHash = 0x6c62272e07bb0142ULL;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be from 1 to 12, as it indexes the table; ParseDateTimeText checks it before
// calling.
int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits and accepts no sign or blank. After a failure `value` may hold the
// digits read so far.
bool ReadDigits(std::string_view text, size_t at, size_t count, int& value)
{
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Writes `value` (0 <= value < 10^count) as exactly `count` digits, zero-padded.
void PutDigits(char* at, int count, int value)
{
    // Filled from the right, so leading zeros come by themselves: 7 in two digits gives "07".
    for (int i = count - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Returns the key as an exact integer or nothing. A key of 2.5 must find no row of an integer
// column, rather than be rounded to one.
std::optional<int64_t> IntegerOf(const Variant& key)
{
    switch (key.Type()) {
    case VarType::Integer:
        return key.AsIntegerUnchecked();
    case VarType::Boolean:
        return key.AsBoolUnchecked() ? 1 : 0;
    case VarType::Double: {
        const double d = key.AsDoubleUnchecked();
        // Casting a double outside the range of int64_t is undefined, so the bounds stay a little
        // inside it. NaN fails here as well, being unequal to itself.
        if (std::trunc(d) != d || !(d >= -9.2e18 && d <= 9.2e18)) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    case VarType::Bcd:
        return key.AsBcdUnchecked().ToInt64Exact();
    case VarType::String: {
        bool ok = false;
        const qlonglong v = key.AsStringUnchecked().trimmed().toLongLong(&ok);
        if (ok) return v;
        // A text that is not a plain integer gets a second try as a decimal, which counts only if
        // it converts exactly.
        const auto b = Bcd::Parse(key.AsStringUnchecked().trimmed());
        return b ? b->ToInt64Exact() : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Booleans are not accepted. A date-time key counts as its day number, even for a column of plain
// doubles.
std::optional<double> RealOf(const Variant& key, bool dateTimeColumn)
{
    switch (key.Type()) {
    case VarType::Integer:
    case VarType::Double:
    case VarType::Bcd:
    case VarType::DateTime:
        return key.ToDouble();
    case VarType::String: {
        const QString text = key.AsStringUnchecked().trimmed();
        if (dateTimeColumn) {
            // Date text is tried first, with a blank before the time turned into the "T" the
            // parser expects. What is not a date may still be a day number such as "1.5".
            QByteArray latin = text.toLatin1();
            latin.replace(' ', 'T');
            double day = 0;
            if (ParseDateTimeText(std::string_view(latin.constData(), static_cast<size_t>(latin.size())), day)) return day;
        }
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

// Returns uninitialized memory for a look-up table and throws bad_alloc on failure. On Linux,
// tables of 2 MiB and more are aligned for huge pages, which spares address translation misses
// when look-ups jump about.
void* AllocateLookupTable(size_t bytes)
{
    constexpr size_t kHugePage = size_t{2} << 20;
#ifdef __linux__
    if (bytes >= kHugePage) {
        // aligned_alloc wants a multiple of the alignment, so 3 MiB becomes 4 MiB.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (void* p = std::aligned_alloc(kHugePage, rounded)) {
            // Only a hint: the memory is just as usable if the kernel declines, so the result is
            // not checked.
            madvise(p, rounded, MADV_HUGEPAGE);
            return p;
        }
        throw std::bad_alloc();
    }
#endif
    // malloc may return null for zero bytes, which would be mistaken for lack of memory.
    if (void* p = std::malloc(std::max<size_t>(bytes, 1))) return p;
    throw std::bad_alloc();
}

// Memory from both aligned_alloc and malloc is released by free, so the size is not needed.
void FreeLookupTable(void* p, size_t) { std::free(p); }

// Picks the vector that holds a type's values. adUnsignedInt goes to 64 bits because 4294967295
// does not fit int32_t, while the smaller unsigned types do. Any type not listed is kept as text.
Storage StorageOf(DataTypeEnum type)
{
    switch (type) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
        return Storage::Int32;
    case adUnsignedInt:
    case adBigInt:
        return Storage::Int64;
    case adSingle:
    case adDouble:
        return Storage::Double;
    case adDate:
    case adDBDate:
    case adDBTimeStamp:
        return Storage::DateTime;
    case adBoolean:
        return Storage::Boolean;
    case adCurrency:
    case adNumeric:
        return Storage::Decimal;
    default:
        return Storage::Text;
    }
}

int ColumnSchema::Attributes() const
{
    int attributes = 0;
    if (nullable) attributes |= adFldIsNullable | adFldMayBeNull;
    if (keyColumn) attributes |= adFldKeyColumn;
    if (hidden) attributes |= adFldHidden;
    // Everything but text has a fixed length by nature; text has it only when the schema says so.
    if (fixedLength || StorageOf(type) != Storage::Text) attributes |= adFldFixed;
    return attributes;
}

// The size follows the declared type, not the storage: adSmallInt reports 2 although it is kept in
// 32 bits. Types not listed report their declared length.
int ColumnSchema::DefinedSize() const
{
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBoolean:
        return type == adBoolean ? 2 : 1;
    case adSmallInt:
    case adUnsignedSmallInt:
        return 2;
    case adInteger:
    case adUnsignedInt:
    case adSingle:
        return 4;
    case adBigInt:
    case adDouble:
    case adCurrency:
    case adDate:
        return 8;
    case adNumeric:
        return 19;
    case adDBDate:
        return 6;
    case adDBTimeStamp:
        return 16;
    default:
        return size;
    }
}

// Each word covers 64 rows: row 70 is bit 6 of word 1.
void ColumnData::MarkNull(int64_t row)
{
    const size_t word = static_cast<size_t>(row >> 6);
    // The bitmap starts with the first Null and doubles as needed, so it can be shorter or longer
    // than the column. New words are zero, meaning not Null.
    if (nullBits.size() <= word) nullBits.resize(std::max(word + 1, nullBits.size() * 2), 0);
    nullBits[word] |= uint64_t{1} << (row & 63);
}

int64_t ColumnData::RowCount() const
{
    switch (storage) {
    case Storage::Int32: return static_cast<int64_t>(i32.size());
    case Storage::Int64: return static_cast<int64_t>(i64.size());
    case Storage::Double:
    case Storage::DateTime: return static_cast<int64_t>(f64.size());
    case Storage::Boolean: return static_cast<int64_t>(u8.size());
    case Storage::Decimal: return static_cast<int64_t>(dec.size());
    // Text has one offset more than rows, except before the first row, when there may be none.
    case Storage::Text: return offsets.empty() ? 0 : static_cast<int64_t>(offsets.size()) - 1;
    }
    return 0;
}

void ColumnData::AppendNull()
{
    // Taken before the append, when the count equals the number of the new row.
    const int64_t row = RowCount();
    switch (storage) {
    case Storage::Int32: i32.push_back(0); break;
    case Storage::Int64: i64.push_back(0); break;
    case Storage::Double:
    case Storage::DateTime: f64.push_back(0); break;
    case Storage::Boolean: u8.push_back(0); break;
    case Storage::Decimal: dec.push_back(0); break;
    // A Null text takes no characters but still needs its offset, just as the other storages get a
    // zero, to keep row numbers and indexes in step.
    case Storage::Text: EndText(); break;
    }
    MarkNull(row);
}

// The caller must have checked the range, as the cast to int32_t would cut off a larger value.
// Booleans are reduced to 0 or 1, which PartEquals relies on.
void ColumnData::AppendInt(int64_t value)
{
    switch (storage) {
    case Storage::Int32: i32.push_back(static_cast<int32_t>(value)); break;
    case Storage::Boolean: u8.push_back(value != 0); break;
    default: i64.push_back(value); break;
    }
}

// This and AppendDecimal do not look at the storage; the caller has to choose the one that suits
// the column.
void ColumnData::AppendDouble(double value) { f64.push_back(value); }
void ColumnData::AppendDecimal(BcdMantissa value) { dec.push_back(value); }

void ColumnData::AppendText(QStringView value)
{
    // The characters of all rows lie one after another in a single vector, and the offsets tell
    // where each text ends.
    chars.insert(chars.end(), reinterpret_cast<const char16_t*>(value.utf16()),
                 reinterpret_cast<const char16_t*>(value.utf16()) + value.size());
    EndText();
}

// For text only the offsets can be reserved, since a number of rows says nothing about the number
// of characters.
void ColumnData::Reserve(size_t rows)
{
    switch (storage) {
    case Storage::Int32: i32.reserve(rows); break;
    case Storage::Int64: i64.reserve(rows); break;
    case Storage::Double:
    case Storage::DateTime: f64.reserve(rows); break;
    case Storage::Boolean: u8.reserve(rows); break;
    case Storage::Decimal: dec.reserve(rows); break;
    case Storage::Text: offsets.reserve(rows + 1); break;
    }
}

namespace {

// Gives back room only when much of it is unused: copying a large column costs more than a little slack.
template <typename T>
void ShrinkIfWasteful(std::vector<T>& v)
{
    // With 1600 elements the limit is 1600 + 100 + 64, so a capacity of 1764 stays and a larger
    // one is cut.
    if (v.capacity() > v.size() + v.size() / 16 + 64) v.shrink_to_fit();
}

}  // namespace

void ColumnData::ShrinkToFit()
{
    // One word per 64 rows, rounded up: 65 rows need 2. This drops words that doubling added, or
    // adds zero words for rows after the last Null, and must happen before the bitmap is shrunk.
    const size_t words = static_cast<size_t>((RowCount() + 63) / 64);
    if (!nullBits.empty()) nullBits.resize(words, 0);
    ShrinkIfWasteful(i32);
    ShrinkIfWasteful(i64);
    ShrinkIfWasteful(f64);
    ShrinkIfWasteful(u8);
    ShrinkIfWasteful(dec);
    ShrinkIfWasteful(chars);
    ShrinkIfWasteful(offsets);
    ShrinkIfWasteful(nullBits);
}

// Counts capacity, not size, and so the memory really held by the vectors.
size_t ColumnData::Bytes() const
{
    return i32.capacity() * 4 + i64.capacity() * 8 + f64.capacity() * 8 + u8.capacity() + dec.capacity() * 16 +
           chars.capacity() * 2 + offsets.capacity() * 4 + nullBits.capacity() * 8;
}

RowStore::RowStore() : identity(gNextStoreIdentity.fetch_add(1)) {}

void RowStore::IndexNames()
{
    FNames.clear();
    // Going backwards lets the first column win if two names fold to the same text, because a
    // later insert replaces an earlier one.
    for (int i = ColumnCount() - 1; i >= 0; --i) FNames.insert(schema[static_cast<size_t>(i)].name.toCaseFolded(), i);
}

int RowStore::FindColumn(const QString& name) const
{
    // Most look-ups spell the name as declared; try that before folding case.
    for (int i = 0; i < ColumnCount(); ++i) {
        if (schema[static_cast<size_t>(i)].name == name) return i;
    }
    // The fallback knows only the names present at the last IndexNames, so that must run again
    // after the schema changes.
    return FNames.value(name.toCaseFolded(), -1);
}

// Column and row must be in range, as neither is checked. Texts are copied out of the shared
// character vector.
Variant RowStore::Value(int column, int64_t row) const
{
    const ColumnData& c = columns[static_cast<size_t>(column)];
    if (c.IsNull(row)) return Variant::Null();
    const size_t r = static_cast<size_t>(row);
    switch (c.storage) {
    case Storage::Int32: return Variant(c.i32[r]);
    case Storage::Int64: return Variant(static_cast<long long>(c.i64[r]));
    case Storage::Double: return Variant(c.f64[r]);
    case Storage::DateTime: return Variant::FromDateTime(c.f64[r]);
    case Storage::Boolean: return Variant(c.u8[r] != 0);
    // The column holds just the mantissa; its scale is in the schema.
    case Storage::Decimal: return Variant(Bcd(c.dec[r], schema[static_cast<size_t>(column)].scale));
    case Storage::Text: return Variant(c.TextAt(row).toString());
    }
    return Variant::Null();
}

// Covers the column data only. The schema and the cached indexes are not included.
size_t RowStore::Bytes() const
{
    size_t bytes = 0;
    for (const ColumnData& c : columns) bytes += c.Bytes();
    return bytes;
}

// Converts a search value to the form the column stores. False is not an error: it says that no
// row can equal the value, such as "abc" in an integer column. Null converts for every column and
// finds the Null rows.
bool MakeKeyPart(const RowStore& store, int column, const Variant& key, bool caseInsensitive, KeyPart& part)
{
    part = KeyPart();
    if (key.IsEmptyOrNull()) {
        part.isNull = true;
        return true;
    }
    const ColumnSchema& schema = store.schema[static_cast<size_t>(column)];
    switch (store.columns[static_cast<size_t>(column)].storage) {
    case Storage::Int32:
    case Storage::Int64: {
        if (key.Type() == VarType::DateTime) return false;
        const auto v = IntegerOf(key);
        if (!v) return false;
        part.integer = *v;
        return true;
    }
    case Storage::Boolean: {
        if (key.Type() == VarType::String) {
            // Of the texts, only true, false, 1 and 0 are accepted. Numbers go through ToBool
            // further down.
            const QString t = key.AsStringUnchecked().trimmed();
            if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1") part.integer = 1;
            else if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0") part.integer = 0;
            else return false;
            return true;
        }
        if (key.Type() != VarType::Boolean && !key.IsNumeric()) return false;
        part.integer = key.ToBool() ? 1 : 0;
        return true;
    }
    case Storage::Double:
    case Storage::DateTime: {
        const auto v = RealOf(key, store.columns[static_cast<size_t>(column)].storage == Storage::DateTime);
        // NaN is equal to nothing, so it cannot match a row.
        if (!v || std::isnan(*v)) return false;
        part.real = *v == 0 ? 0.0 : *v;
        return true;
    }
    case Storage::Decimal: {
        if (key.Type() == VarType::DateTime || key.Type() == VarType::Boolean) return false;
        try {
            // At the column's own scale the mantissas can be compared directly: 1.5 in a column of
            // scale 4 becomes 15000. A value that cannot be rescaled matches no row.
            const auto scaled = key.ToBcd().Rescaled(schema.scale);
            if (!scaled) return false;
            part.decimal = scaled->Mantissa();
            return true;
        } catch (const std::exception&) {
            // A value that throws on conversion to a decimal is treated as one that matches
            // nothing.
            return false;
        }
    }
    case Storage::Text:
        // HashPartOfRow folds case in the same way. The flag given here must suit the index that
        // will be searched, or equal texts get different hashes.
        part.text = caseInsensitive ? key.ToString().toCaseFolded() : key.ToString();
        return true;
    }
    return false;
}

namespace {

// Must return the same hash as HashPart for an equal value, or look-ups miss the row. Any change
// to one of them has to be made in the other.
uint64_t HashPartOfRow(const RowStore& store, int column, int64_t row, bool caseInsensitive)
{
    const ColumnData& c = store.columns[static_cast<size_t>(column)];
    if (c.IsNull(row)) return kNullHash;
    const size_t r = static_cast<size_t>(row);
    switch (c.storage) {
    // Widened with its sign, because the search value is an int64_t: -1 has to be all ones in 64
    // bits on both sides.
    case Storage::Int32: return HashMix(static_cast<uint64_t>(static_cast<int64_t>(c.i32[r])));
    case Storage::Int64: return HashMix(static_cast<uint64_t>(c.i64[r]));
    case Storage::Boolean: return HashMix(c.u8[r]);
    case Storage::Double:
    case Storage::DateTime: return HashMix(DoubleBits(c.f64[r]));
    case Storage::Decimal:
        // The upper half is mixed before it joins the lower one, so both halves of the 128-bit
        // mantissa shape the hash.
        return HashMix(static_cast<uint64_t>(c.dec[r]) ^ HashMix(static_cast<uint64_t>(c.dec[r] >> 64)));
    case Storage::Text:
        if (caseInsensitive) return qHash(c.TextAt(row).toString().toCaseFolded());
        return qHash(c.TextAt(row));
    }
    return 0;
}

// Takes no case flag, because MakeKeyPart has already folded the text if the index ignores case.
uint64_t HashPart(const RowStore& store, int column, const KeyPart& part)
{
    if (part.isNull) return kNullHash;
    switch (store.columns[static_cast<size_t>(column)].storage) {
    case Storage::Int32:
    case Storage::Int64:
    case Storage::Boolean: return HashMix(static_cast<uint64_t>(part.integer));
    case Storage::Double:
    case Storage::DateTime: return HashMix(DoubleBits(part.real));
    case Storage::Decimal:
        return HashMix(static_cast<uint64_t>(part.decimal) ^ HashMix(static_cast<uint64_t>(part.decimal >> 64)));
    case Storage::Text: return qHash(QStringView(part.text));
    }
    return 0;
}

bool PartEquals(const RowStore& store, int column, int64_t row, const KeyPart& part, bool caseInsensitive)
{
    const ColumnData& c = store.columns[static_cast<size_t>(column)];
    const bool rowNull = c.IsNull(row);
    // Null equals Null here and nothing else, unlike in filter comparisons, where a Null row fails
    // every value test.
    if (rowNull || part.isNull) return rowNull == part.isNull;
    const size_t r = static_cast<size_t>(row);
    switch (c.storage) {
    case Storage::Int32: return c.i32[r] == part.integer;
    case Storage::Int64: return c.i64[r] == part.integer;
    case Storage::Boolean: return c.u8[r] == part.integer;
    case Storage::Double:
    case Storage::DateTime: return c.f64[r] == part.real;
    case Storage::Decimal: return c.dec[r] == part.decimal;
    case Storage::Text:
        return c.TextAt(row).compare(part.text, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    }
    return false;
}

// Multiplying before each new part makes the order of the columns count, so (1, 2) and (2, 1) do
// not simply share a hash.
uint64_t Combine(uint64_t h, uint64_t part) { return h * 0x100000001b3ULL ^ part; }

}  // namespace

uint64_t HashRowKey(const RowStore& store, const KeyIndex& index, int64_t row)
{
    // A single column is hashed without Combine. HashProbe takes the same short cut, and the two
    // must stay alike.
    if (index.columns.size() == 1) return HashPartOfRow(store, index.columns[0], row, index.caseInsensitive);
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int column : index.columns) h = Combine(h, HashPartOfRow(store, column, row, index.caseInsensitive));
    return h;
}

// The probe needs one part per index column, in the order of index.columns.
uint64_t HashProbe(const RowStore& store, const KeyIndex& index, const std::vector<KeyPart>& probe)
{
    if (index.columns.size() == 1) return HashPart(store, index.columns[0], probe[0]);
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < index.columns.size(); ++i) h = Combine(h, HashPart(store, index.columns[i], probe[i]));
    return h;
}

// Confirms a candidate row. Different keys can land in one bucket, so the hash alone proves
// nothing.
bool RowEqualsProbe(const RowStore& store, const KeyIndex& index, int64_t row, const std::vector<KeyPart>& probe)
{
    for (size_t i = 0; i < index.columns.size(); ++i) {
        if (!PartEquals(store, index.columns[i], row, probe[i], index.caseInsensitive)) return false;
    }
    return true;
}

namespace {

// Builds a table with one entry for each number from the lowest to the highest key, so that a
// look-up is a plain array access. Returns false if the numbers are spread too widely or there are
// none. For the values 5, 7, 5 low is 5, dense becomes 0, -1, 1, and nextSame[0] is 2, leading
// from the first 5 to the second.
bool BuildDenseTable(const ColumnData& column, int32_t rowCount, KeyIndex& index)
{
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (int32_t row = 0; row < rowCount; ++row) {
        if (column.IsNull(row)) continue;
        low = std::min<int64_t>(low, column.i32[static_cast<size_t>(row)]);
        high = std::max<int64_t>(high, column.i32[static_cast<size_t>(row)]);
    }
    // low stays above high if every row is Null, and is tested first because the subtraction would
    // then overflow. For 100 rows the table may have up to 264 entries.
    if (low > high || high - low + 1 > int64_t{rowCount} * 2 + 64) return false;
    index.denseLow = low;
    index.dense.assign(static_cast<size_t>(high - low + 1), -1);
    index.nextSame.assign(static_cast<size_t>(rowCount), -1);
    // The last row seen for each value. With it a row is added to the end of its chain without
    // walking it, and chains stay in ascending row order.
    std::vector<int32_t> last(index.dense.size(), -1);
    int32_t lastNull = -1;
    for (int32_t row = 0; row < rowCount; ++row) {
        // A reference, so that the assignment at the end of the loop body moves the right tail,
        // for Nulls and values alike.
        int32_t& tail = column.IsNull(row) ? lastNull : last[static_cast<size_t>(column.i32[static_cast<size_t>(row)] - low)];
        if (tail >= 0) index.nextSame[static_cast<size_t>(tail)] = row;
        else if (column.IsNull(row)) index.firstNull = row;
        else index.dense[static_cast<size_t>(column.i32[static_cast<size_t>(row)] - low)] = row;
        tail = row;
    }
    return true;
}

// Indexes a 32-bit column by the dense table if that is possible, else by an open hash table. In
// both, a table entry leads to the first row of a key, nextSame to the further ones, and Nulls
// have a chain of their own from firstNull.
void BuildIntegerTable(const ColumnData& column, int32_t rowCount, KeyIndex& index)
{
    index.integerTable = true;
    if (BuildDenseTable(column, rowCount, index)) return;
    // At most a quarter full: nearly every look-up then ends at its first slot, the processor
    // predicts the probe loop and overlaps the cache misses of look-ups made one after another.
    size_t slotCount = 16;
    while (slotCount < static_cast<size_t>(rowCount) * 4) slotCount *= 2;
    // The slot count is a power of two, so masking wraps a position around the table.
    index.mask = slotCount - 1;
    index.valueSlots.assign(slotCount, 0);
    index.nextSame.assign(static_cast<size_t>(rowCount), -1);
    std::vector<int32_t> last(slotCount, -1);   // the last row chained to each slot so far
    int32_t lastNull = -1;
    for (int32_t row = 0; row < rowCount; ++row) {
        if (column.IsNull(row)) {
            if (lastNull < 0) index.firstNull = row;
            else index.nextSame[static_cast<size_t>(lastNull)] = row;
            lastNull = row;
            continue;
        }
        const uint32_t key = static_cast<uint32_t>(column.i32[static_cast<size_t>(row)]);
        uint64_t i = index.IntegerSlot(key);
        // Tries the next slot until it finds the key or an empty slot. There is always an empty
        // one, as the table has at least four slots per row.
        for (;; i = (i + 1) & index.mask) {
            const uint64_t slot = index.valueSlots[i];
            if (slot == 0) {
                // The key is in the upper half and row + 1 in the lower. The added 1 keeps key 0
                // in row 0 from looking like an empty slot.
                index.valueSlots[i] = (uint64_t{key} << 32) | static_cast<uint32_t>(row + 1);
                break;
            }
            if (static_cast<uint32_t>(slot >> 32) == key) {
                // The slot goes on naming the first row of the key; later rows are hung behind the
                // last one.
                index.nextSame[static_cast<size_t>(last[i])] = row;
                break;
            }
        }
        // Here i is the slot where the loop stopped, new or found, which is why it is declared
        // outside the loop.
        last[i] = row;
    }
}

}  // namespace

// Returns the index for these columns, building it if there is none yet. The order of the columns
// matters when looking for an existing one. The reference survives the adding of further indexes,
// because FIndexes holds pointers and only those are moved.
const KeyIndex& RowStore::Index(const std::vector<int>& keyColumns, bool caseInsensitive) const
{
    bool anyText = false;
    for (int column : keyColumns) anyText |= columns[static_cast<size_t>(column)].storage == Storage::Text;
    caseInsensitive = caseInsensitive && anyText;   // numbers have no case: share one index
    // Held while building, too: a second thread that wants the same index waits and then finds it
    // finished.
    std::lock_guard lock(FIndexMutex);
    for (const auto& index : FIndexes) {
        if (index->columns == keyColumns && index->caseInsensitive == caseInsensitive) return *index;
    }
    auto index = std::make_unique<KeyIndex>();
    index->columns = keyColumns;
    index->caseInsensitive = caseInsensitive;
    // Such an index has no buckets or next chains; integerTable tells the two kinds apart.
    if (keyColumns.size() == 1 && columns[static_cast<size_t>(keyColumns[0])].storage == Storage::Int32) {
        BuildIntegerTable(columns[static_cast<size_t>(keyColumns[0])], rowCount, *index);
        FIndexes.push_back(std::move(index));
        return *FIndexes.back();
    }
    // At least two buckets per row and a power of two, for the mask: 100 rows get 256.
    size_t bucketCount = 16;
    while (bucketCount < static_cast<size_t>(rowCount) * 2) bucketCount *= 2;
    index->mask = bucketCount - 1;
    index->buckets.assign(bucketCount, -1);
    index->next.assign(static_cast<size_t>(rowCount), -1);
    // Inserting from the last row keeps every chain in ascending row order.
    for (int32_t row = rowCount - 1; row >= 0; --row) {
        // A chain holds all rows of a bucket, whatever their keys, so a search has to check each
        // with RowEqualsProbe.
        const size_t bucket = static_cast<size_t>(HashRowKey(*this, *index, row) & index->mask);
        index->next[static_cast<size_t>(row)] = index->buckets[bucket];
        index->buckets[bucket] = row;
    }
    FIndexes.push_back(std::move(index));
    return *FIndexes.back();
}

// Accepts a date, optionally followed by "T", a time to the second, a fraction and a "Z".
// dayNumber is written only if the whole text is valid.
bool ParseDateTimeText(std::string_view text, double& dayNumber)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day)) return false;
    // The month is tested before the day, since DaysInMonth needs a valid one. February 29 passes
    // only in a leap year.
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    size_t at = 10;
    int64_t ms = 0;
    if (at < text.size()) {
        // The "T" and hh:mm:ss take nine characters; the length is tested before the colons are
        // looked up.
        if (text[at] != 'T' || text.size() < at + 9 || text[at + 3] != ':' || text[at + 6] != ':') return false;
        if (!ReadDigits(text, at + 1, 2, hour) || !ReadDigits(text, at + 4, 2, minute) || !ReadDigits(text, at + 7, 2, second))
            return false;
        if (hour > 23 || minute > 59 || second > 59) return false;
        at += 9;
        if (at < text.size() && text[at] == '.') {
            ++at;
            int digits = 0;
            int64_t fraction = 0;   // first four digits: milliseconds and a rounding digit
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                // Digits after the fourth are read but ignored. ".1234567" gives 1234 and,
                // rounded, 123 ms.
                if (digits < 4) fraction = fraction * 10 + (text[at] - '0');
                ++digits;
                ++at;
            }
            if (digits == 0) return false;
            // Fills short fractions up to four digits: ".5" becomes 5000 and then 500 ms.
            for (int d = digits; d < 4; ++d) fraction *= 10;
            ms = (fraction + 5) / 10;
        }
        // The "Z" changes nothing in the result. Anything else left over, such as an offset, makes
        // the text invalid.
        if (at < text.size() && text[at] == 'Z') ++at;
        if (at != text.size()) return false;
    }
    int64_t days = DaysFromOleEpoch(year, month, day);
    int64_t totalMs = ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
    // Rounding can reach the next day: 23:59:59.9996 has 1000 ms, which makes 86400000 in all and
    // so midnight of the following day.
    if (totalMs >= 86400000) {
        totalMs -= 86400000;
        ++days;
    }
    // Before the epoch the whole part counts days backwards but the fraction still runs forwards.
    const double time = static_cast<double>(totalMs) / 86400000.0;
    // Six in the morning is a quarter of a day, so on day -1 it gives -1.25, not -0.75.
    dayNumber = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return true;
}

// Writes the text without a terminating zero and returns its length, or 0 if the day number cannot
// be decoded. The buffer must hold MaxDateTimeText characters.
size_t FormatDateTimeText(double dayNumber, char* out)
{
    const auto p = DecodeOleDate(dayNumber);
    if (!p) return 0;
    // Record sets carry a date-time per row and field, so the digits are written directly
    // rather than through a formatted print.
    PutDigits(out, 4, p->year);
    out[4] = '-';
    PutDigits(out + 5, 2, p->month);
    out[7] = '-';
    PutDigits(out + 8, 2, p->day);
    out[10] = 'T';
    PutDigits(out + 11, 2, p->hour);
    out[13] = ':';
    PutDigits(out + 14, 2, p->minute);
    out[16] = ':';
    PutDigits(out + 17, 2, p->second);
    // Whole seconds end here. Otherwise the fraction always has three digits, so 7 ms is written
    // as ".007".
    if (p->millisecond == 0) return 19;
    out[19] = '.';
    PutDigits(out + 20, 3, p->millisecond);
    return MaxDateTimeText;
}

// Appends to what `out` already holds. For a day number that cannot be decoded the length is 0, so
// `out` stays as it was and the result is false.
bool FormatDateTimeText(double dayNumber, std::string& out)
{
    char buffer[MaxDateTimeText];
    const size_t length = FormatDateTimeText(dayNumber, buffer);
    out.append(buffer, length);
    return length > 0;
}
