#pragma once
// TGridSnapshot: the list a data grid shows, as printing and exporting take it: the visible
// columns in order with their titles, widths and value lists, and the rows in the data set's
// current order (sort and filter as shown), read without moving the current record.
#include "HostLibExport.h"

#include "GridTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TDBGridEh;
class TDataSet;
class TField;

// What one cell of the list holds, as an export writes it.
enum class TShownValueKind : uint8_t {
    Empty,    // no value (Null, or the column has no field)
    Text,     // Text holds the shown text
    Word,     // the value's word from the column's value list: Words[Word]
    Number,   // Number holds the value
    Date      // Number holds the date-time as an OLE Automation day number
};

struct TShownValue {
    TShownValueKind Kind = TShownValueKind::Empty;
    double Number = 0;
    int Word = -1;
    QString Text;
};

// One column of the list as shown.
struct VQ_HOSTLIB_EXPORT TShownColumn {
    int GridIndex = -1;          // position among the grid's columns (hidden ones counted)
    QString FieldName;
    QString Title;               // the title caption
    int Width = 0;               // width in pixels at 96 pixels per inch
    int ScreenWidth = 0;         // width in the screen's pixels, as the grid has it
    TAlignment Alignment = taLeftJustify;
    TAlignment TitleAlignment = taLeftJustify;
    QStringList Words;           // the value list's words (the pick list), "" when none
    // The field's display format ("#,##0.00", "yyyy-mm-dd hh:nn:ss"), "" when none.
    QString DisplayFormat;
    bool Frozen = false;         // stays in place when the grid scrolls sideways
};

class VQ_HOSTLIB_EXPORT TGridSnapshot {
public:
    // An empty list: no columns, no rows.
    TGridSnapshot();
    // The list GRID shows now (an empty list for nullptr). A check-box column without a field
    // of the data set (the selection marker of multi-select) is not part of the list.
    explicit TGridSnapshot(TDBGridEh* grid);
    ~TGridSnapshot();
    TGridSnapshot(TGridSnapshot&&) noexcept;
    TGridSnapshot& operator=(TGridSnapshot&&) noexcept;

    const std::vector<TShownColumn>& Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    // Leading shown columns that stay in place when the grid scrolls sideways.
    int FrozenCount() const { return FFrozenCount; }
    // Records of the data set in its current order; 0 when it is closed.
    int RowCount() const;

    // Calls VISIT(row) for rows FIRST .. FIRST+COUNT-1 (0-based, clipped to the list) with
    // that row as the data set's active record: Value and Text read it. The user's current
    // record does not move and the controls bound to the data set see nothing.
    void ForRows(int first, int count, const std::function<void(int row)>& visit) const;

    // The value of shown column COLUMN for the active record.
    TShownValue Value(int column) const;
    // The text shown in column COLUMN for the active record (the value list's word, or the
    // field's display text).
    QString Text(int column) const;

    // Checks that Text agrees with the grid's own column text for every row; false and the
    // first disagreement when not. For tests.
    bool CheckConsistency(QString* reason = nullptr) const;

private:
    struct ColumnReader;
    TDataSet* FDataSet = nullptr;
    std::vector<TShownColumn> FColumns;
    std::vector<ColumnReader> FReaders;
    int FFrozenCount = 0;
};
