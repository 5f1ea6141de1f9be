// TGridLayout: where the grid's cells lie on the screen, and which cell lies under a point.
#pragma once

#include "GridExport.h"
#include "GridTypes.h"

#include <QRect>
#include <QSize>
#include <vector>

// What the layout is computed from; every size is in pixels.
struct TGridLayoutInput {
    QSize Viewport;
    int IndicatorWidth = 0;      // 0: no indicator column
    int TitleHeight = 0;         // 0: no title row
    int RowHeight = 18;
    int ColLineWidth = 0;        // width of the line right of each cell
    int RowLineWidth = 0;        // height of the line below each cell
    int FrozenCols = 0;          // leading columns that stay in place (hidden ones counted)
    int LeftColumn = 0;          // column index of the first scrolled column shown
    int TopRow = 1;              // record number shown in the first data row
    int RecordCount = 0;
    std::vector<int> Widths;     // per column, in collection order
    std::vector<bool> Visible;   // per column, in collection order
};

// One column as placed on the screen.
struct TGridColumnSlot {
    int Column = -1;      // index in the column collection
    int Left = 0;
    int Width = 0;        // without the column line
    bool Frozen = false;
};

// The cell geometry of one screen. Rows and columns outside the viewport are not placed, so
// the cost depends on what is visible, never on the record count.
class VQ_GRID_EXPORT TGridLayout {
public:
    TGridLayout() = default;
    explicit TGridLayout(TGridLayoutInput input);

    const TGridLayoutInput& Input() const { return FIn; }
    // Visible columns placed on the screen, frozen ones first, left to right.
    const std::vector<TGridColumnSlot>& Slots() const { return FSlots; }
    // Slot of column `column`, or nullptr when it is not on the screen.
    const TGridColumnSlot* SlotOf(int column) const;

    int IndicatorOffset() const { return FIn.IndicatorWidth > 0 ? 1 : 0; }
    int TitleOffset() const { return FIn.TitleHeight > 0 ? 1 : 0; }
    // x where the scrolled columns begin (right of the indicator and the frozen columns).
    int FrozenRight() const { return FFrozenRight; }
    // x right of the last placed column's line.
    int ColumnsRight() const { return FColumnsRight; }
    // y where the first data row begins, and the distance from one row to the next.
    int DataTop() const { return FDataTop; }
    int RowPitch() const { return FIn.RowHeight + FIn.RowLineWidth; }

    // Data rows that fit completely, and that show at least partly (both at least 0).
    int FullRowCount() const;
    int PartialRowCount() const;
    // Data rows that hold a record on this screen (partly shown ones included).
    int ShownRecordRows() const;

    // Record number shown in data row `dataRow` (0-based), or -1 when that row shows none.
    int RecordOfDataRow(int dataRow) const;
    // Grid-counting row of record `recNo`, or -1 when it is not on the screen.
    int GridRowOfRecord(int recNo) const;
    // Top of data row `dataRow` (0-based).
    int DataRowTop(int dataRow) const { return FDataTop + dataRow * RowPitch(); }

    // The cell under `point`, in the grid's counting; {-1, -1} when outside all cells.
    TGridCoord HitTest(const QPoint& point) const;
    // The rectangle of the cell at `coord` (lines excluded); empty when it is not on the screen.
    QRect CellRect(const TGridCoord& coord) const;

    // Largest scroll position (count of scrollable visible columns skipped) that still leaves
    // the viewport showing columns; 0 when everything fits.
    int MaxHorizontalScroll() const { return FMaxHorizontalScroll; }
    // Scroll position of the current LeftColumn (scrollable visible columns before it).
    int HorizontalScroll() const { return FHorizontalScroll; }
    // The column index that scroll position `position` starts with, or -1 when there is none.
    int ColumnAtHorizontalScroll(int position) const;

private:
    void PlaceColumns();
    void ComputeHorizontalScrollRange();
    int HitColumn(int x) const;
    int HitRow(int y) const;

    TGridLayoutInput FIn;
    std::vector<TGridColumnSlot> FSlots;
    std::vector<int> FScrollable;   // visible non-frozen columns, in order
    int FFrozenRight = 0;
    int FColumnsRight = 0;
    int FDataTop = 0;
    int FMaxHorizontalScroll = 0;
    int FHorizontalScroll = 0;
};
