/*
 * Gives each record set its own filtered, sorted and navigable order over rows that it shares and
 * does not copy. The order is a list of store row numbers, or no list at all while neither filter
 * nor sort applies, so row n then sits at position n + 1. SetFilter and SetSort both go through
 * Rebuild, which swaps the list, returns the cursor to the first row and then tells the listener.
 * Reads turn a 1-based position into a row number with RowAt before asking the store. Look-ups go
 * the other way: a hash index of the store yields row numbers, which PositionOfRow maps back to
 * positions in the current order.
 */
#include "Recordset.h"

#include "DataErrors.h"
#include "RecordsetView_p.h"

#include <algorithm>
#include <climits>

namespace {

// Also thrown by ValueAt and TextViewAt for a position outside the view, not just for a cursor at
// BOF or EOF.
const QString kNoCurrentRecord = QStringLiteral(
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
const QString kItemNotFound =
    QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
const QString kNotTextColumn = QStringLiteral("The field does not hold text.");

// Digits of the largest value for integer types (4294967295 has ten, 9223372036854775807 has
// nineteen) and reliable significant digits for floating types. Types without a case give 0, which
// callers read as not known.
int DefaultPrecision(DataTypeEnum type)
{
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt: return 3;
    case adSmallInt:
    case adUnsignedSmallInt: return 5;
    case adInteger:
    case adUnsignedInt: return 10;
    case adBigInt:
    case adCurrency: return 19;
    case adSingle: return 7;
    case adDouble: return 15;
    case adNumeric: return 38;
    default: return 0;
    }
}

bool StartsWith(QStringView text, QStringView prefix, bool caseInsensitive)
{
    return text.startsWith(prefix, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

}  // namespace

// ---- RecordsetField / RecordsetFields

const QString& RecordsetField::Name() const { return FRecordset->Store().schema[static_cast<size_t>(FColumn)].name; }
DataTypeEnum RecordsetField::Type() const { return FRecordset->Store().schema[static_cast<size_t>(FColumn)].type; }

// The schema's scale counts only for decimal storage; for other columns it is ignored and 0
// reported. The column index is not checked here, since RecordsetFields::Item has already done so.
int RecordsetField::NumericScale() const
{
    const ColumnSchema& s = FRecordset->Store().schema[static_cast<size_t>(FColumn)];
    return StorageOf(s.type) == Storage::Decimal ? s.scale : 0;
}

// A precision set in the schema wins. With 0 there, an adInteger column reports 10 and a type
// without a default reports 0.
int RecordsetField::Precision() const
{
    const ColumnSchema& s = FRecordset->Store().schema[static_cast<size_t>(FColumn)];
    return s.precision > 0 ? s.precision : DefaultPrecision(s.type);
}

int RecordsetField::DefinedSize() const { return FRecordset->Store().schema[static_cast<size_t>(FColumn)].DefinedSize(); }
int RecordsetField::Attributes() const { return FRecordset->Store().schema[static_cast<size_t>(FColumn)].Attributes(); }
// Follows the cursor: the same handle returns another row's value once the record set has moved.
Variant RecordsetField::Value() const { return FRecordset->Value(FColumn); }

int RecordsetFields::Count() const { return FRecordset->FieldCount(); }

RecordsetField RecordsetFields::Item(int index) const
{
    if (index < 0 || index >= Count()) throw EDatabaseError(kItemNotFound);
    return RecordsetField(FRecordset, index);
}

RecordsetField RecordsetFields::Item(const QString& name) const
{
    const int index = IndexOf(name);
    if (index < 0) throw EDatabaseError(kItemNotFound);
    return RecordsetField(FRecordset, index);
}

int RecordsetFields::IndexOf(const QString& name) const { return FRecordset->FindColumn(name); }

// ---- Recordset

Recordset::Recordset(std::shared_ptr<const RowStore> store) : FStore(std::move(store)), FFilter(adFilterNone) {}

Recordset::~Recordset() = default;

// Passes on just the store pointer, so the clone also starts without a listener and without a kept
// index.
std::shared_ptr<Recordset> Recordset::Clone(int lockType) const
{
    auto clone = std::make_shared<Recordset>(FStore);
    clone->FLockType = lockType;
    return clone;
}

int Recordset::RecordCount() const
{
    return FView ? static_cast<int>(FView->rows.size()) : FStore->rowCount;
}

// With no rows both Bof and Eof are true, because the cursor rests at 0 and 0 >= RecordCount().
bool Recordset::Bof() const { return RecordCount() == 0 || FPosition < 0; }
bool Recordset::Eof() const { return FPosition >= RecordCount(); }

void Recordset::MoveFirst()
{
    FPosition = 0;
    Notify(RecordsetChange::Position);
}

// The max keeps an empty view at 0; a cursor of -1 there would make Eof false.
void Recordset::MoveLast()
{
    FPosition = std::max(0, RecordCount() - 1);
    Notify(RecordsetChange::Position);
}

// Stepping off the last row is allowed once: with three rows the cursor goes from 2 to 3, which is
// EOF, and the next call throws. From BOF it goes to the first row.
void Recordset::MoveNext()
{
    if (Eof()) throw EDatabaseError(kNoCurrentRecord);
    ++FPosition;
    Notify(RecordsetChange::Position);
}

// The mirror of MoveNext: from EOF it returns to the last row, and from the first row it goes to
// -1, which is BOF. An empty view throws, as Bof is true there.
void Recordset::MovePrevious()
{
    if (Bof()) throw EDatabaseError(kNoCurrentRecord);
    --FPosition;
    Notify(RecordsetChange::Position);
}

int Recordset::AbsolutePosition() const
{
    if (FPosition < 0) return adPosBOF;
    if (FPosition >= RecordCount()) return adPosEOF;
    return FPosition + 1;
}

void Recordset::SetAbsolutePosition(int position)
{
    if (position < 1 || position > RecordCount())
        throw EDatabaseError(QStringLiteral("Absolute position %1 is out of range 1..%2").arg(position).arg(RecordCount()));
    // Staying on the same row sends no notification, unlike MoveFirst and MoveLast, which notify
    // even when the cursor does not move.
    if (FPosition == position - 1) return;
    FPosition = position - 1;
    Notify(RecordsetChange::Position);
}

Variant Recordset::Filter() const { return FFilter; }

void Recordset::SetFilter(const Variant& filter)
{
    // Empty, Null, the integer adFilterNone and blank text all mean no filter. They are stored as
    // the one value adFilterNone, so that Filter() reports a single form and Rebuild can see that
    // nothing changed when comparing with FFilter.
    const bool none = filter.IsEmptyOrNull() || (filter.Type() == VarType::Integer && filter.AsIntegerUnchecked() == adFilterNone) ||
                      (filter.Type() == VarType::String && filter.AsStringUnchecked().trimmed().isEmpty());
    if (!none && filter.Type() != VarType::String)
        throw EDatabaseError(QStringLiteral("Filter %1 is not supported").arg(filter.ToString()));
    Rebuild(none ? Variant(adFilterNone) : filter, FSort);
}

void Recordset::SetSort(const QString& sort)
{
    Rebuild(FFilter, sort.trimmed());
}

void Recordset::Rebuild(const Variant& filter, const QString& sort)
{
    // Parse both first, so that a bad text leaves the view as it was.
    const std::vector<SortKey> keys = ParseSortText(*FStore, sort);
    const bool filterChanged = !(filter == FFilter);
    // A sort change reuses the earlier filter result, which stays right because the rows are
    // immutable. The list is kept in stored order, apart from the sorted one: with filtered {2, 5,
    // 9} now shown as {9, 2, 5}, a new sort starts again from {2, 5, 9}, so ties fall back to
    // stored order and not to the previous sort.
    std::shared_ptr<const std::vector<int32_t>> filtered = FView ? FView->filtered : nullptr;
    if (filterChanged) {
        filtered = nullptr;
        if (filter.Type() == VarType::String) {
            const std::unique_ptr<RowFilter> predicate = ParseFilterText(*FStore, filter.AsStringUnchecked());
            auto rows = std::make_shared<std::vector<int32_t>>();
            for (int32_t row = 0; row < FStore->rowCount; ++row) {
                if (predicate->Matches(row)) rows->push_back(row);
            }
            rows->shrink_to_fit();
            filtered = std::move(rows);
        }
    }
    // Stays null without filter and sort keys, which spares the row list and lets positions be
    // computed. A filter that matches nothing still gives a view, with zero rows, as its list is
    // non-null though empty.
    std::shared_ptr<View> view;
    if (filtered || !keys.empty()) {
        view = std::make_shared<View>();
        view->filtered = filtered;
        if (filtered) {
            view->rows = *filtered;
        } else {
            view->rows.resize(static_cast<size_t>(FStore->rowCount));
            for (int32_t row = 0; row < FStore->rowCount; ++row) view->rows[static_cast<size_t>(row)] = row;
        }
        SortRows(*FStore, keys, view->rows);
    }
    // Parsing is done by now, so a bad text has already thrown before any member is touched. The
    // listener comes last, so it sees the new view, texts and cursor together. FLastIndex may
    // stay, since indexes hold store rows and not view positions.
    FView = std::move(view);
    FFilter = filter;
    FSort = sort;
    FPosition = 0;
    Notify(RecordsetChange::View);
}

int Recordset::FieldCount() const { return FStore->ColumnCount(); }
int Recordset::FindColumn(const QString& name) const { return FStore->FindColumn(name); }

Variant Recordset::Value(int column) const
{
    if (Bof() || Eof()) throw EDatabaseError(kNoCurrentRecord);
    if (column < 0 || column >= FieldCount()) throw EDatabaseError(kItemNotFound);
    // The cursor is 0-based and RowAt takes 1-based positions, hence the + 1.
    return FStore->Value(column, RowAt(FPosition + 1));
}

Variant Recordset::ValueAt(int column, int position) const
{
    if (position < 1 || position > RecordCount()) throw EDatabaseError(kNoCurrentRecord);
    if (column < 0 || column >= FieldCount()) throw EDatabaseError(kItemNotFound);
    return FStore->Value(column, RowAt(position));
}

QStringView Recordset::TextViewAt(int column, int position) const
{
    if (position < 1 || position > RecordCount()) throw EDatabaseError(kNoCurrentRecord);
    if (column < 0 || column >= FieldCount()) throw EDatabaseError(kItemNotFound);
    const ColumnData& c = FStore->columns[static_cast<size_t>(column)];
    if (c.storage != Storage::Text) throw EDatabaseError(kNotTextColumn);
    return c.TextAt(RowAt(position));
}

// Out-of-range positions and columns count as null here, whereas ValueAt and TextViewAt throw for
// them.
bool Recordset::IsNullAt(int column, int position) const
{
    if (position < 1 || position > RecordCount() || column < 0 || column >= FieldCount()) return true;
    return FStore->IsNull(column, RowAt(position));
}

// Does not check the position; callers must keep it within 1..RecordCount(), or the vector access
// runs outside the list.
int64_t Recordset::RowAt(int position) const
{
    return FView ? FView->rows[static_cast<size_t>(position - 1)] : position - 1;
}

// Built once per view, on the first look-up that needs it, so a view that is just scrolled never
// pays for it. Rows outside the view keep 0. With five stored rows and view rows {4, 1}, the
// result is {0, 2, 0, 0, 1}: row 4 is at position 1 and row 1 at position 2.
const std::vector<int32_t>* Recordset::InversePositions() const
{
    if (!FView) return nullptr;
    const View& view = *FView;
    std::call_once(view.inverseOnce, [&view, this] {
        view.inverse.assign(static_cast<size_t>(FStore->rowCount), 0);
        for (size_t i = 0; i < view.rows.size(); ++i) view.inverse[static_cast<size_t>(view.rows[i])] = static_cast<int32_t>(i + 1);
    });
    return &view.inverse;
}

int Recordset::PositionOfRow(int64_t row) const
{
    if (row < 0 || row >= FStore->rowCount) return 0;
    if (!FView) return static_cast<int>(row + 1);
    return (*InversePositions())[static_cast<size_t>(row)];
}

// Columns must match in order as well, so {1, 2} and {2, 1} are different indexes. An integer
// table serves either case setting, because letter case has no bearing on integers.
const KeyIndex& Recordset::IndexOf(const std::vector<int>& columns, bool caseInsensitive) const
{
    // Indexes live as long as the store, so the last one can be kept at hand.
    if (FLastIndex && FLastIndex->columns == columns &&
        (FLastIndex->caseInsensitive == caseInsensitive || FLastIndex->integerTable))
        return *FLastIndex;
    FLastIndex = &FStore->Index(columns, caseInsensitive);
    return *FLastIndex;
}

// Finds the smallest view position among rows with equal keys, starting at `row`. A sort can put
// any of them first, so the whole chain is walked. For chain 1, 4, 7 and view rows {7, 4}, row 1
// gives 0 and is skipped, row 4 gives 2 and row 7 gives 1, so the result is 1.
int Recordset::FirstPositionInChain(const KeyIndex& index, int32_t row) const
{
    if (!FView) return row + 1;   // chains run in row order: the first row is the first position
    int best = 0;
    for (; row >= 0; row = index.nextSame[static_cast<size_t>(row)]) {
        const int position = PositionOfRow(row);
        if (position > 0 && (best == 0 || position < best)) best = position;
    }
    return best;
}

// Three outcomes must be kept apart: -1 says this index cannot answer, 0 is a definite miss, and a
// positive number is the position. A caller that took -1 for a miss would lose rows that exist.
int Recordset::FindInKeptIntegerIndex(int column, int64_t value) const
{
    const KeyIndex* last = FLastIndex;
    if (!last || !last->integerTable || last->columns[0] != column) return -1;
    // Must precede the cast: 4294967301 would wrap to 5 and find the wrong row.
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    const int32_t first = last->FirstRowOf(static_cast<int32_t>(value));
    if (first < 0) return 0;
    return FView ? FirstPositionInChain(*last, first) : first + 1;
}

// Columns not stored as Int32 go to the overload for several columns, which sends back just Int32
// ones, so the two cannot call each other endlessly. For an Int32 column the match is always on
// the full value, whatever partialKey says.
int Recordset::FindFirst(int column, const Variant& key, bool caseInsensitive, bool partialKey) const
{
    // The look-up of a node ID by its integer key field, again and again: keep it short.
    if (key.Type() == VarType::Integer) {
        const int position = FindInKeptIntegerIndex(column, key.AsIntegerUnchecked());
        if (position >= 0) return position;
    }
    if (column < 0 || column >= FStore->ColumnCount()) throw EDatabaseError(kItemNotFound);
    const ColumnData& data = FStore->columns[static_cast<size_t>(column)];
    if (data.storage != Storage::Int32) return FindFirst(std::vector<int>{column}, std::vector<Variant>{key}, caseInsensitive, partialKey);
    int64_t value = 0;
    const bool isNull = key.IsEmptyOrNull();
    if (!isNull) {
        if (key.Type() == VarType::Integer) {
            value = key.AsIntegerUnchecked();
        } else {
            KeyPart part;
            // A key that cannot be converted to the column's form matches no row, so the answer is
            // a miss and not an error.
            if (!MakeKeyPart(*FStore, column, key, caseInsensitive, part)) return 0;
            value = part.integer;
        }
        if (value < INT32_MIN || value > INT32_MAX) return 0;
    }
    // Keeps the integer table in FLastIndex, so the next integer key for this column is answered
    // by FindInKeptIntegerIndex at the top.
    if (!FLastIndex || !FLastIndex->integerTable || FLastIndex->columns[0] != column) FLastIndex = &FStore->Index({column}, false);
    const KeyIndex& index = *FLastIndex;
    // Rows with Null have their own chain from firstNull, so a Null key finds Null rows and is not
    // confused with the value 0.
    const int32_t first = isNull ? index.firstNull : index.FirstRowOf(static_cast<int32_t>(value));
    return first < 0 ? 0 : FirstPositionInChain(index, first);
}

int Recordset::FindFirst(const std::vector<int>& columns, const std::vector<Variant>& keys, bool caseInsensitive,
                         bool partialKey) const
{
    // No columns, or a count that differs from the keys, is reported as not found; a column
    // outside the record set throws instead.
    if (columns.empty() || columns.size() != keys.size()) return 0;
    if (columns.size() == 1 && !partialKey && columns[0] >= 0 && columns[0] < FieldCount() &&
        FStore->columns[static_cast<size_t>(columns[0])].storage == Storage::Int32)
        return FindFirst(columns[0], keys[0], caseInsensitive, partialKey);
    for (int column : columns) {
        if (column < 0 || column >= FieldCount()) throw EDatabaseError(kItemNotFound);
    }
    std::vector<KeyPart> probe(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!MakeKeyPart(*FStore, columns[i], keys[i], caseInsensitive, probe[i])) return 0;
    }
    bool partialText = false;
    if (partialKey) {
        for (int column : columns) partialText |= FStore->columns[static_cast<size_t>(column)].storage == Storage::Text;
    }
    if (partialText) {
        // Prefix matches cannot use a hash index: walk the view in order.
        KeyIndex single;
        single.caseInsensitive = caseInsensitive;
        for (int position = 1; position <= RecordCount(); ++position) {
            const int64_t row = RowAt(position);
            bool all = true;
            for (size_t i = 0; i < columns.size() && all; ++i) {
                const ColumnData& c = FStore->columns[static_cast<size_t>(columns[i])];
                // Just text columns with a non-null key match by prefix. Number columns and Null
                // keys in the same search must be equal, tested one column at a time through
                // `single`.
                if (c.storage == Storage::Text && !probe[i].isNull) {
                    all = !c.IsNull(row) && StartsWith(c.TextAt(row), probe[i].text, caseInsensitive);
                } else {
                    single.columns = {columns[i]};
                    all = RowEqualsProbe(*FStore, single, row, {probe[i]});
                }
            }
            if (all) return position;
        }
        return 0;
    }
    const KeyIndex& index = IndexOf(columns, caseInsensitive);
    const uint64_t hash = HashProbe(*FStore, index, probe);
    int best = 0;
    for (int32_t row = index.buckets[static_cast<size_t>(hash & index.mask)]; row >= 0;
         row = index.next[static_cast<size_t>(row)]) {
        // Different keys can share a bucket, so every candidate is compared in full.
        if (!RowEqualsProbe(*FStore, index, row, probe)) continue;
        if (!FView) return row + 1;   // chains run in row order: the first match is the first position
        const int position = PositionOfRow(row);
        if (position > 0 && (best == 0 || position < best)) best = position;
    }
    return best;
}

uint64_t Recordset::StoreIdentity() const { return FStore->identity; }

// The check matters because calling an empty std::function throws.
void Recordset::Notify(RecordsetChange change) const
{
    if (FListener) FListener(change);
}

bool Recordset::CheckConsistency(QString* reason) const
{
    auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    for (const ColumnData& c : FStore->columns) {
        if (c.RowCount() != FStore->rowCount) return fail(QStringLiteral("a column does not hold one value per row"));
    }
    const int count = RecordCount();
    if (FPosition < -1 || FPosition > count) return fail(QStringLiteral("cursor %1 outside -1..%2").arg(FPosition).arg(count));
    if (!FView) return true;
    std::vector<uint8_t> seen(static_cast<size_t>(FStore->rowCount), 0);
    for (int32_t row : FView->rows) {
        if (row < 0 || row >= FStore->rowCount) return fail(QStringLiteral("view holds row %1 outside the store").arg(row));
        // The post-increment tests the old count, so the first visit passes and a second one
        // fails.
        if (seen[static_cast<size_t>(row)]++) return fail(QStringLiteral("view holds row %1 twice").arg(row));
    }
    if (FView->filtered) {
        if (FView->filtered->size() != FView->rows.size()) return fail(QStringLiteral("view and filter differ in size"));
        if (!std::is_sorted(FView->filtered->begin(), FView->filtered->end()))
            return fail(QStringLiteral("filter result is not in stored order"));
        for (int32_t row : *FView->filtered) {
            if (!seen[static_cast<size_t>(row)]) return fail(QStringLiteral("filtered row %1 missing from the view").arg(row));
        }
    } else if (FView->rows.size() != static_cast<size_t>(FStore->rowCount)) {
        return fail(QStringLiteral("unfiltered view misses rows"));
    }
    // The parsed keys are not kept, so they are derived again from the sort text. Equal keys must
    // appear with rising row numbers, which is what makes the sort stable. Without keys, as with a
    // filter alone, the same test demands plain stored order.
    const std::vector<SortKey> keys = ParseSortText(*FStore, FSort);
    for (size_t i = 1; i < FView->rows.size(); ++i) {
        const int c = CompareRowsByKeys(*FStore, keys, FView->rows[i - 1], FView->rows[i]);
        if (c > 0 || (c == 0 && FView->rows[i - 1] > FView->rows[i]))
            return fail(QStringLiteral("positions %1 and %2 are out of sort order").arg(i).arg(i + 1));
    }
    return true;
}
