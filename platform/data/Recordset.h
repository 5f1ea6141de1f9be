// Recordset: rows stored once in typed columns, shared between clones, each clone with its own
// cursor, sort and filter (the ADO-style _Recordset the list frame and the host library call).
#pragma once

#include "AdoTypes.h"
#include "DataExport.h"
#include "Variant.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RowStore;
class Recordset;

// One column of a record set, read at the record set's current row (a light handle; valid as
// long as the record set is).
class VQ_DATA_EXPORT RecordsetField {
public:
    RecordsetField(const Recordset* recordset, int column) : FRecordset(recordset), FColumn(column) {}

    const QString& Name() const;
    DataTypeEnum Type() const;
    int NumericScale() const;          // decimals of numeric/currency columns, 0 otherwise
    int Precision() const;             // significant digits, 0 when not known
    int DefinedSize() const;           // maximum length of text columns, byte size otherwise
    int Attributes() const;            // FieldAttributeEnum bits
    bool IsHidden() const { return (Attributes() & adFldHidden) != 0; }
    bool IsKeyColumn() const { return (Attributes() & adFldKeyColumn) != 0; }
    // Value at the current row; throws EDatabaseError at Bof/Eof.
    Variant Value() const;
    int Index() const { return FColumn; }

private:
    const Recordset* FRecordset;
    int FColumn;
};

// The columns of a record set, by position or by name (case-insensitive).
class VQ_DATA_EXPORT RecordsetFields {
public:
    explicit RecordsetFields(const Recordset* recordset) : FRecordset(recordset) {}
    int Count() const;
    RecordsetField Item(int index) const;                  // throws EDatabaseError when out of range
    RecordsetField Item(const QString& name) const;        // throws EDatabaseError when missing
    RecordsetField operator[](int index) const { return Item(index); }
    RecordsetField operator[](const QString& name) const { return Item(name); }
    int IndexOf(const QString& name) const;                // -1 when missing

private:
    const Recordset* FRecordset;
};

// What changed in a record set's view, for the data set bound to it.
enum class RecordsetChange { View, Position };

// A record set: shared immutable rows plus this instance's view (filter, then sort) and cursor.
//
// Sort text: "field [ASC|DESC]" keys separated by ","; stable (ties keep the stored order);
// Nulls sort first ascending. Filter text: comparisons `field op value` with op one of
// = <> < > <= >= LIKE, values as numbers, 'text' ('' for a quote), #yyyy-mm-dd[ hh:mm:ss]#
// or NULL (with = and <> only), combined with AND, OR and parentheses; LIKE takes * or % as
// wildcards at the start and/or end. Text comparisons in filters ignore case. An empty text or
// the constant adFilterNone removes the filter. Unknown field names and bad texts throw
// EDatabaseError and leave the view unchanged.
class VQ_DATA_EXPORT Recordset {
public:
    explicit Recordset(std::shared_ptr<const RowStore> store);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // A new record set over the same rows, with its own cursor on the first row, no filter and
    // no sort, and the given lock type (adLockReadOnly = 1).
    std::shared_ptr<Recordset> Clone(int lockType = adLockUnspecified) const;
    int LockType() const { return FLockType; }

    // Rows in the current view.
    int RecordCount() const;
    // Cursor.
    // (EOF is a C macro, so the ADO names BOF/EOF are spelled Bof/Eof.)
    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();       // throws EDatabaseError when already at EOF
    void MovePrevious();   // throws EDatabaseError when already at BOF
    // 1-based position in the current view; adPosBOF/adPosEOF when there is no current row.
    int AbsolutePosition() const;
    // Moves to position 1..RecordCount(); throws EDatabaseError otherwise.
    void SetAbsolutePosition(int position);

    // Filter: the text set, or adFilterNone (0) when none.
    Variant Filter() const;
    void SetFilter(const Variant& filter);
    void SetFilter(const QString& filter) { SetFilter(Variant(filter)); }
    void SetFilter(const char* filter) { SetFilter(Variant(QString::fromUtf8(filter))); }
    // Sort text as set ("" when unsorted).
    QString Sort() const { return FSort; }
    void SetSort(const QString& sort);

    // Columns.
    RecordsetFields Fields() const { return RecordsetFields(this); }
    int FieldCount() const;
    // Column index of `name` (case-insensitive), -1 when missing.
    int FindColumn(const QString& name) const;

    // Values: at the current row, and at a 1-based position of the view (O(1)).
    Variant Value(int column) const;                    // throws EDatabaseError at Bof/Eof
    Variant ValueAt(int column, int position) const;    // throws when out of range
    bool IsNullAt(int column, int position) const;
    // The text of a text column at a 1-based view position, read in place without a copy: valid
    // as long as the rows are (this record set or a clone of it). Null gives an empty view
    // (IsNullAt tells the two apart). Throws EDatabaseError when out of range or when the column
    // does not hold text.
    QStringView TextViewAt(int column, int position) const;
    // Row of the store at a 1-based view position; and the view position of a row (0 when the
    // row is not in the view).
    int64_t RowAt(int position) const;
    int PositionOfRow(int64_t row) const;

    // First view position (1-based) whose columns equal `keys` (one per column), 0 when none;
    // uses a hash index of the store built on first use.
    int FindFirst(const std::vector<int>& columns, const std::vector<Variant>& keys, bool caseInsensitive,
                  bool partialKey) const;
    int FindFirst(int column, const Variant& key, bool caseInsensitive, bool partialKey) const;
    // As FindFirst for an integer key of an integer column, answered only by the index kept from
    // the last look-up: -1 when that index is not the column's integer table (FindFirst then
    // builds or picks it).
    int FindInKeptIntegerIndex(int column, int64_t value) const;

    // The shared rows; StoreIdentity() distinguishes stores (for bookmarks).
    const RowStore& Store() const { return *FStore; }
    const std::shared_ptr<const RowStore>& SharedStore() const { return FStore; }
    uint64_t StoreIdentity() const;

    // Called after this record set's view or position changed (one listener: the bound data set).
    void SetChangeListener(std::function<void(RecordsetChange)> listener) { FListener = std::move(listener); }

    // Checks that the view is a duplicate-free selection of the store's rows, ordered by the sort
    // keys, and that the cursor is in range; false and a reason when broken. For tests.
    bool CheckConsistency(QString* reason = nullptr) const;

private:
    friend class TDataSet;
    struct View;
    // Moves to a valid 1-based position without telling the listener (its own move).
    void MoveQuietly(int position) { FPosition = position - 1; }
    void Rebuild(const Variant& filter, const QString& sort);
    void Notify(RecordsetChange change) const;
    const std::vector<int32_t>* InversePositions() const;
    const struct KeyIndex& IndexOf(const std::vector<int>& columns, bool caseInsensitive) const;
    int FirstPositionInChain(const struct KeyIndex& index, int32_t row) const;

    std::shared_ptr<const RowStore> FStore;
    std::shared_ptr<const View> FView;   // nullptr: all rows in stored order
    Variant FFilter;
    QString FSort;
    int FPosition = 0;                   // 0-based; -1 = BOF, RecordCount() = EOF
    int FLockType = adLockUnspecified;
    std::function<void(RecordsetChange)> FListener;
    mutable const struct KeyIndex* FLastIndex = nullptr;   // the index the last look-up used
};
