/*
 * Computes the geometry of one grid screen from sizes, scroll position and record count. The
 * constructor normalizes the input, places the columns and works out the scroll range; after that
 * the queries only read the results. Columns are stored as slots, while rows are derived by
 * arithmetic from the row pitch. Grid coordinates count the indicator column and title row when
 * present, so IndicatorOffset and TitleOffset translate between them and column or data row
 * indexes.
 */
#include "GridLayout.h"

#include <algorithm>

TGridLayout::TGridLayout(TGridLayoutInput input) : FIn(std::move(input))
{
    // Row counts and hit tests divide by RowPitch, so a height of 0 must not get through.
    FIn.RowHeight = std::max(1, FIn.RowHeight);
    // Columns without a visibility entry count as visible, and surplus entries are dropped.
    FIn.Visible.resize(FIn.Widths.size(), true);
    FIn.FrozenCols = std::clamp(FIn.FrozenCols, 0, static_cast<int>(FIn.Widths.size()));
    FDataTop = FIn.TitleHeight > 0 ? FIn.TitleHeight + FIn.RowLineWidth : 0;
    // Placing the columns comes first: the scroll range is computed from the FScrollable and
    // FFrozenRight it fills in.
    PlaceColumns();
    ComputeHorizontalScrollRange();
}

void TGridLayout::PlaceColumns()
{
    const int count = static_cast<int>(FIn.Widths.size());
    int x = FIn.IndicatorWidth > 0 ? FIn.IndicatorWidth + FIn.ColLineWidth : 0;
    for (int c = 0; c < FIn.FrozenCols; ++c) {
        if (!FIn.Visible[c])
            continue;
        const int width = std::max(0, FIn.Widths[c]);
        FSlots.push_back({c, x, width, true});
        x += width + FIn.ColLineWidth;
    }
    FFrozenRight = x;
    for (int c = FIn.FrozenCols; c < count; ++c) {
        if (FIn.Visible[c])
            FScrollable.push_back(c);
    }
    // LeftColumn may name a hidden or frozen column: start with the first scrollable one at or after it.
    const auto first = std::lower_bound(FScrollable.begin(), FScrollable.end(), FIn.LeftColumn);
    FHorizontalScroll = static_cast<int>(first - FScrollable.begin());
    // Stops at the first column that would start beyond the right edge, so the last one placed may
    // be cut off.
    for (auto it = first; it != FScrollable.end() && x < FIn.Viewport.width(); ++it) {
        const int width = std::max(0, FIn.Widths[*it]);
        FSlots.push_back({*it, x, width, false});
        x += width + FIn.ColLineWidth;
    }
    FColumnsRight = x;
}

void TGridLayout::ComputeHorizontalScrollRange()
{
    // The last position from which the remaining columns all fit; at least the last column shows.
    const int available = FIn.Viewport.width() - FFrozenRight;
    int used = 0;
    int position = static_cast<int>(FScrollable.size());
    // Walks back from the last column, adding widths. With 100 pixels available and columns of 40,
    // 50 and 60 without lines, 60 fits but 110 does not, so the result is 2. The last column is
    // accepted even when it is wider than the space.
    while (position > 0) {
        const int width = std::max(0, FIn.Widths[FScrollable[position - 1]]) + FIn.ColLineWidth;
        if (used + width > available && position < static_cast<int>(FScrollable.size()))
            break;
        used += width;
        --position;
    }
    FMaxHorizontalScroll = position;
}

int TGridLayout::ColumnAtHorizontalScroll(int position) const
{
    if (position < 0 || position >= static_cast<int>(FScrollable.size()))
        return -1;
    return FScrollable[position];
}

const TGridColumnSlot* TGridLayout::SlotOf(int column) const
{
    for (const TGridColumnSlot& slot : FSlots) {
        if (slot.Column == column)
            return &slot;
    }
    return nullptr;
}

int TGridLayout::FullRowCount() const
{
    const int height = FIn.Viewport.height() - FDataTop;
    // The last row's line may fall outside the viewport without hiding the row.
    return height <= 0 ? 0 : (height + FIn.RowLineWidth) / RowPitch();
}

int TGridLayout::PartialRowCount() const
{
    const int height = FIn.Viewport.height() - FDataTop;
    // Rounds up to count a cut-off row: 50 pixels at a pitch of 19 give (50 + 18) / 19 = 3.
    return height <= 0 ? 0 : (height + RowPitch() - 1) / RowPitch();
}

int TGridLayout::ShownRecordRows() const
{
    // Record numbers start at 1, hence the + 1: with 10 records and TopRow 8, three remain. A
    // TopRow past the end is clamped to none.
    const int remaining = FIn.RecordCount - FIn.TopRow + 1;
    return std::clamp(remaining, 0, PartialRowCount());
}

int TGridLayout::RecordOfDataRow(int dataRow) const
{
    if (dataRow < 0 || dataRow >= ShownRecordRows())
        return -1;
    return FIn.TopRow + dataRow;
}

int TGridLayout::GridRowOfRecord(int recNo) const
{
    const int dataRow = recNo - FIn.TopRow;
    if (recNo < 1 || dataRow < 0 || dataRow >= ShownRecordRows())
        return -1;
    return TitleOffset() + dataRow;
}

int TGridLayout::HitColumn(int x) const
{
    if (x < 0 || x >= FIn.Viewport.width())
        return -1;
    if (FIn.IndicatorWidth > 0 && x < FIn.IndicatorWidth + FIn.ColLineWidth)
        return 0;
    for (const TGridColumnSlot& slot : FSlots) {
        // The line right of a cell belongs to that cell, so a click on it still hits the column.
        if (x >= slot.Left && x < slot.Left + slot.Width + FIn.ColLineWidth)
            return IndicatorOffset() + slot.Column;
    }
    return -1;
}

int TGridLayout::HitRow(int y) const
{
    if (y < 0 || y >= FIn.Viewport.height())
        return -1;
    if (FIn.TitleHeight > 0 && y < FDataTop)
        return 0;
    // `y` is at or below FDataTop here, so the division cannot produce a negative row.
    const int dataRow = (y - FDataTop) / RowPitch();
    return RecordOfDataRow(dataRow) < 0 ? -1 : TitleOffset() + dataRow;
}

TGridCoord TGridLayout::HitTest(const QPoint& point) const
{
    const int x = HitColumn(point.x());
    const int y = HitRow(point.y());
    if (x < 0 || y < 0)
        return {};
    return {x, y};
}

// Maps a coordinate from HitTest back to its cell. The rectangle is not clipped, so a partly shown
// cell reaches past the viewport.
QRect TGridLayout::CellRect(const TGridCoord& coord) const
{
    int left = 0, width = 0;
    if (coord.X == 0 && IndicatorOffset() == 1) {
        width = FIn.IndicatorWidth;
    } else {
        // With an indicator, X = 3 means column 2 of the collection; without one, X is the column
        // index itself.
        const TGridColumnSlot* slot = SlotOf(coord.X - IndicatorOffset());
        if (!slot)
            return {};
        left = slot->Left;
        width = slot->Width;
    }
    int top = 0, height = 0;
    if (coord.Y == 0 && TitleOffset() == 1) {
        height = FIn.TitleHeight;
    } else {
        const int dataRow = coord.Y - TitleOffset();
        if (RecordOfDataRow(dataRow) < 0)
            return {};
        top = DataRowTop(dataRow);
        height = FIn.RowHeight;
    }
    return QRect(left, top, width, height);
}
