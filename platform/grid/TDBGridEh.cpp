// TDBGridEh: properties, data binding, columns and scrolling.
#include "TDBGridEh.h"

#include "TDBGridEh_p.h"

#include "TApplication.h"
#include "TDataSet.h"
#include "TScreen.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <algorithm>

namespace {

// IndicatorWidth() passes this through the screen's scaling on each call, so code that needs the
// width in pixels has to ask that method and not read the constant.
constexpr int IndicatorWidthAt96 = 12;
constexpr int SortMarkerRoom = 4;   // title height beyond the title font's line
// Wider than any screen; laying columns out no wider keeps the sums of their widths in an int.
constexpr int MaxLaidOutColumnWidth = 1 << 20;

// Widens or narrows the auto-fit columns so that the visible columns fill the viewport,
// in proportion to their widths; the columns' Width settings stay as they are.
void FitColumnWidths(TGridLayoutInput& in, const TDBGridColumnsEh& columns)
{
    // What is left for the columns once the indicator and the line beside it are taken off. The
    // loop below also takes off one line per visible column and the widths of the columns that do
    // not fit themselves.
    int available = in.Viewport.width() - (in.IndicatorWidth > 0 ? in.IndicatorWidth + in.ColLineWidth : 0);
    int fitting = 0;
    for (int i = 0; i < columns.Count(); ++i) {
        if (!in.Visible[i])
            continue;
        available -= in.ColLineWidth;
        if (columns.Items(i)->AutoFitColWidth())
            fitting += in.Widths[i];
        else
            available -= in.Widths[i];
    }
    // With no width to share out, the division below would be by zero; with no room left, the
    // columns keep their set widths and the grid scrolls instead. Past this point at least one
    // fitting column exists, so lastFitting ends up as a valid index.
    if (fitting <= 0 || available <= 0)
        return;
    int given = 0, lastFitting = -1;
    for (int i = 0; i < columns.Count(); ++i) {
        if (!in.Visible[i] || !columns.Items(i)->AutoFitColWidth())
            continue;
        // The product is formed in 64 bits because a width of up to 1 << 20 times the available
        // width can exceed an int. The division rounds down: three columns of 64 in 100 available
        // pixels get 64 * 100 / 192 = 33 each.
        in.Widths[i] = static_cast<int>(static_cast<qint64>(in.Widths[i]) * available / fitting);
        given += in.Widths[i];
        lastFitting = i;
    }
    // In the example of three columns in 100 pixels, 99 are given, so the last fitting column
    // becomes 34 wide and no gap stays at the right edge.
    in.Widths[lastFitting] += available - given;   // the rounding remainder
}

}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    if (doubleClick)
        shift |= ssDouble;
    return shift;
}

void TColumnDefValuesEh::SetTitleButton(bool button)
{
    if (FTitleButton == button)
        return;
    FTitleButton = button;
    FGrid->LayoutChanged();
}

// The fonts are copied before LayoutChanged() because the layout measures TitleFont for the height
// of the title row.
TDBGridEh::TDBGridEh(QWidget* parent) : QAbstractScrollArea(parent), d(std::make_unique<TDBGridEhPrivate>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt delivers mouse moves only while a button is held.
    viewport()->setMouseTracking(true);
    // Qt then does not fill the viewport with the palette's background before painting.
    viewport()->setAutoFillBackground(false);
    d->TitleFont = font();
    d->FooterFont = font();
    LayoutChanged();
}

// The links are cut and the follower is withdrawn while d still exists: the follower is a member
// of d, so a data source that kept its address would point into freed memory.
TDBGridEh::~TDBGridEh()
{
    QObject::disconnect(d->DataSetChangedLink);
    QObject::disconnect(d->DataSourceDestroyedLink);
    if (d->DataSource)
        d->DataSource->RemoveRecordFollower(&d->Follower);
}

// ---- Data ----

TDataSource* TDBGridEh::DataSource() const { return d->DataSource; }

// Leaves the old source completely before joining the new one, so the grid follows one source at a
// time. Setting the same source again returns early, which keeps the follower from being added
// twice. A null source is allowed: the grid then lays out no records.
void TDBGridEh::SetDataSource(TDataSource* dataSource)
{
    if (d->DataSource == dataSource)
        return;
    QObject::disconnect(d->DataSetChangedLink);
    QObject::disconnect(d->DataSourceDestroyedLink);
    if (d->DataSource)
        d->DataSource->RemoveRecordFollower(&d->Follower);
    d->DataSource = dataSource;
    if (dataSource) {
        d->DataSetChangedLink = connect(dataSource, &TDataSource::DataSetChanged, this, &TDBGridEh::DataSetChanged);
        dataSource->AddRecordFollower(&d->Follower);
        // The end of the source is handled as a change of data, so the view is laid out again. The
        // link is kept so that a replaced source no longer refreshes this grid when it is
        // destroyed later.
        d->DataSourceDestroyedLink = connect(dataSource, &QObject::destroyed, this, &TDBGridEh::DataSetChanged);
    }
    DataSetChanged();
}

TDataSet* TDBGridEh::DataSet() const
{
    return d->DataSource ? d->DataSource->DataSet() : nullptr;
}

TDBGridColumnsEh* TDBGridEh::Columns() const { return &d->Columns; }
TColumnDefValuesEh* TDBGridEh::ColumnDefValues() const { return &d->ColumnDefValues; }

// ---- Settings ----

TGridOptions TDBGridEh::Options() const { return d->Options; }

void TDBGridEh::SetOptions(TGridOptions options)
{
    if (d->Options == options)
        return;
    d->Options = options;
    // Titles, indicator and both kinds of lines take up room in Layout(), so a change of options
    // needs new positions and scroll bars, not just a repaint.
    LayoutChanged();
}

TGridOptionsEh TDBGridEh::OptionsEh() const { return d->OptionsEh; }

void TDBGridEh::SetOptionsEh(TGridOptionsEh options)
{
    if (d->OptionsEh == options)
        return;
    d->OptionsEh = options;
    // Layout() does not read these options, so repainting is enough.
    viewport()->update();
}

bool TDBGridEh::ReadOnly() const { return d->ReadOnly; }
void TDBGridEh::SetReadOnly(bool readOnly) { d->ReadOnly = readOnly; }

bool TDBGridEh::Flat() const { return d->Flat; }

void TDBGridEh::SetFlat(bool flat)
{
    if (d->Flat == flat)
        return;
    d->Flat = flat;
    viewport()->update();
}

int TDBGridEh::FrozenCols() const { return d->FrozenCols; }

// Negative counts become 0. A count above the number of columns is stored as given and capped
// where it is compared with column positions, so it takes full effect once enough columns have
// been added.
void TDBGridEh::SetFrozenCols(int count)
{
    count = std::max(0, count);
    if (d->FrozenCols == count)
        return;
    d->FrozenCols = count;
    LayoutChanged();
}

// A stored height of 0 stands for "follow the font".
int TDBGridEh::RowHeight() const
{
    return d->RowHeight > 0 ? d->RowHeight : DefaultRowHeight();
}

// Zero or a negative value brings back the height derived from the font.
void TDBGridEh::SetRowHeight(int height)
{
    height = std::max(0, height);
    if (d->RowHeight == height)
        return;
    d->RowHeight = height;
    LayoutChanged();
}

int TDBGridEh::DefaultRowHeight() const
{
    return QFontMetrics(font()).height() + 3;
}

// The title row is at least as high as a data row. With rows of 17 and a title font 20 high it
// becomes max(17, 20 + 4) = 24.
int TDBGridEh::TitleRowHeight() const
{
    return std::max(RowHeight(), QFontMetrics(d->TitleFont).height() + SortMarkerRoom);
}

int TDBGridEh::IndicatorWidth() const
{
    return Screen()->ScaleFrom96(IndicatorWidthAt96);
}

QFont TDBGridEh::TitleFont() const { return d->TitleFont; }

void TDBGridEh::SetTitleFont(const QFont& font)
{
    d->TitleFont = font;
    LayoutChanged();
}

QFont TDBGridEh::FooterFont() const { return d->FooterFont; }
void TDBGridEh::SetFooterFont(const QFont& font) { d->FooterFont = font; }

bool TDBGridEh::AutoFitColWidths() const { return d->AutoFitColWidths; }

void TDBGridEh::SetAutoFitColWidths(bool autoFit)
{
    if (d->AutoFitColWidths == autoFit)
        return;
    d->AutoFitColWidths = autoFit;
    LayoutChanged();
}

TPopupMenu* TDBGridEh::PopupMenu() const { return d->PopupMenu; }
void TDBGridEh::SetPopupMenu(TPopupMenu* menu) { d->PopupMenu = menu; }

// ---- Position ----

int TDBGridEh::SelectedIndex() const
{
    // The focus is held as a column pointer, not as a position, so it stays with its column when
    // columns are moved or inserted.
    return d->Focused ? d->Columns.IndexOf(d->Focused) : -1;
}

// An index out of range, a hidden column and the column already focused are all ignored, which
// keeps the rule that the focused column is visible.
void TDBGridEh::SetSelectedIndex(int index)
{
    TColumnEh* column = d->Columns.Items(index);
    if (!column || !column->Visible() || column == d->Focused)
        return;
    d->Focused = column;
    ScrollColumnIntoView(index);
    // Needed in addition to the scrolling call, which returns without a repaint when the column is
    // frozen.
    viewport()->update();
}

TColumnEh* TDBGridEh::SelectedColumn() const { return d->Focused; }

int TDBGridEh::LeftCol() const
{
    // LeftColumn is a position in the collection, while callers use the grid's counting: with the
    // indicator shown, position 2 is reported as 3.
    return IndicatorOffset() + d->LeftColumn;
}

void TDBGridEh::SetLeftCol(int col)
{
    // Frozen columns cannot be the first scrolled one. With the indicator, 2 frozen columns and 6
    // in all, col 1 means position 0 and is raised to 2. The upper end is only a rough limit;
    // ClampPositions() pulls the value back further when the columns would no longer fill the
    // grid.
    const int column = std::clamp(col - IndicatorOffset(), std::min(d->FrozenCols, d->Columns.Count()),
                                  std::max(0, d->Columns.Count()));
    if (d->LeftColumn == column)
        return;
    d->LeftColumn = column;
    LayoutChanged();
}

int TDBGridEh::TopRow() const { return d->TopRow; }

// The number is stored unchecked and LayoutChanged() brings it into range: with 100 records and 10
// full rows, 98 ends up as 91. The current record may scroll out of view here, since
// LayoutChanged() does not hold on to it.
void TDBGridEh::SetTopRow(int recNo)
{
    if (d->TopRow == recNo)
        return;
    d->TopRow = recNo;
    LayoutChanged();
}

int TDBGridEh::VisibleRowCount() const { return Layout().FullRowCount(); }

// ---- Hit-testing ----

int TDBGridEh::IndicatorOffset() const { return (d->Options & dgIndicator) ? 1 : 0; }
int TDBGridEh::TitleOffset() const { return (d->Options & dgTitles) ? 1 : 0; }

TGridCoord TDBGridEh::MouseCoord(int x, int y) const { return Layout().HitTest(QPoint(x, y)); }

QPoint TDBGridEh::ClientFromGlobal(const QPoint& global) const { return viewport()->mapFromGlobal(global); }

QRect TDBGridEh::CellRect(const TGridCoord& coord) const { return Layout().CellRect(coord); }

int TDBGridEh::RecNoOfRow(int row) const
{
    // The title row and points above the rows give -1. With titles shown, grid row 1 is data row
    // 0.
    return row < TitleOffset() ? -1 : Layout().RecordOfDataRow(row - TitleOffset());
}

int TDBGridEh::RowOfRecNo(int recNo) const { return Layout().GridRowOfRecord(recNo); }

// The indicator column maps to position -1, for which Items() returns nullptr.
TColumnEh* TDBGridEh::ColumnOfCol(int x) const { return d->Columns.Items(x - IndicatorOffset()); }

// Builds a fresh snapshot from the present settings, positions and viewport size on each call. A
// layout obtained earlier does not follow later changes, so code that alters LeftColumn, TopRow or
// the columns must call this again before relying on the result. Parts that are switched off enter
// with size 0.
TGridLayout TDBGridEh::Layout() const
{
    TGridLayoutInput in;
    in.Viewport = viewport()->size();
    in.IndicatorWidth = (d->Options & dgIndicator) ? IndicatorWidth() : 0;
    in.TitleHeight = (d->Options & dgTitles) ? TitleRowHeight() : 0;
    in.RowHeight = RowHeight();
    in.ColLineWidth = (d->Options & dgColLines) ? 1 : 0;
    in.RowLineWidth = (d->Options & dgRowLines) ? 1 : 0;
    in.FrozenCols = d->FrozenCols;
    in.LeftColumn = d->LeftColumn;
    in.TopRow = d->TopRow;
    const TDataSet* dataSet = DataSet();
    // A closed or absent data set counts as empty. ClampPositions() relies on this: a record count
    // above 0 tells it that DataSet() is not null.
    in.RecordCount = dataSet && dataSet->Active() ? dataSet->RecordCount() : 0;
    const int count = d->Columns.Count();
    in.Widths.reserve(count);
    in.Visible.reserve(count);
    // Hidden columns get entries too, so an index into Widths and Visible equals the column's
    // position in the collection; FitColumnWidths() depends on that.
    for (int i = 0; i < count; ++i) {
        const TColumnEh* column = d->Columns.Items(i);
        in.Widths.push_back(std::min(column->Width(), MaxLaidOutColumnWidth));
        in.Visible.push_back(column->Visible());
    }
    if (d->AutoFitColWidths)
        FitColumnWidths(in, d->Columns);
    return TGridLayout(std::move(in));
}

// ---- Events ----

const TGetCellParamsEvent& TDBGridEh::OnGetCellParams() const { return d->OnGetCellParams; }

void TDBGridEh::SetOnGetCellParams(TGetCellParamsEvent handler)
{
    d->OnGetCellParams = std::move(handler);
    // A new handler starts with this flag cleared, as new data and changed columns do. A mere move
    // to another record leaves it set.
    d->PaintErrorReported = false;
    viewport()->update();
}

const TDrawColumnCellEvent& TDBGridEh::OnDrawColumnCell() const { return d->OnDrawColumnCell; }

void TDBGridEh::SetOnDrawColumnCell(TDrawColumnCellEvent handler)
{
    d->OnDrawColumnCell = std::move(handler);
    d->PaintErrorReported = false;
    viewport()->update();
}

const TTitleBtnClickEvent& TDBGridEh::OnTitleBtnClick() const { return d->OnTitleBtnClick; }
void TDBGridEh::SetOnTitleBtnClick(TTitleBtnClickEvent handler) { d->OnTitleBtnClick = std::move(handler); }
const TTitleClickEvent& TDBGridEh::OnTitleClick() const { return d->OnTitleClick; }
void TDBGridEh::SetOnTitleClick(TTitleClickEvent handler) { d->OnTitleClick = std::move(handler); }
const TMouseEvent& TDBGridEh::OnMouseDown() const { return d->OnMouseDown; }
void TDBGridEh::SetOnMouseDown(TMouseEvent handler) { d->OnMouseDown = std::move(handler); }
const TNotifyEvent& TDBGridEh::OnDblClick() const { return d->OnDblClick; }
void TDBGridEh::SetOnDblClick(TNotifyEvent handler) { d->OnDblClick = std::move(handler); }
const TKeyEvent& TDBGridEh::OnKeyDown() const { return d->OnKeyDown; }
void TDBGridEh::SetOnKeyDown(TKeyEvent handler) { d->OnKeyDown = std::move(handler); }
const TColumnResizedEvent& TDBGridEh::OnColumnResized() const { return d->OnColumnResized; }
void TDBGridEh::SetOnColumnResized(TColumnResizedEvent handler) { d->OnColumnResized = std::move(handler); }

// ---- Consistency ----

bool TDBGridEh::CheckConsistency(QString* reason) const
{
    // Lets each check below fail in one statement. The reason is optional, and it is left
    // untouched when all checks pass.
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const int count = d->Columns.Count();
    for (int i = 0; i < count; ++i) {
        const TColumnEh* column = d->Columns.Items(i);
        if (column->Collection() != &d->Columns || column->Index() != i)
            return fail(QStringLiteral("column %1 is not owned at its position").arg(i));
    }
    // IndexOf() is tested first, so Visible() is not called on a column that is no longer in the
    // collection.
    if (d->Focused && (d->Columns.IndexOf(d->Focused) < 0 || !d->Focused->Visible()))
        return fail(QStringLiteral("the focused column is not a visible column of this grid"));
    bool anyVisible = false;
    for (int i = 0; i < count; ++i)
        anyVisible = anyVisible || d->Columns.Items(i)->Visible();
    if (anyVisible && !d->Focused)
        return fail(QStringLiteral("no focused column although columns are visible"));
    const int frozen = std::min(d->FrozenCols, count);
    // LeftColumn may equal the column count, which is the valid state of a grid without columns or
    // with all of them frozen.
    if (d->LeftColumn < frozen || d->LeftColumn > count)
        return fail(QStringLiteral("LeftCol %1 lies among the frozen columns or past the end").arg(d->LeftColumn));
    const TGridLayout layout = Layout();
    if (layout.HorizontalScroll() > layout.MaxHorizontalScroll())
        return fail(QStringLiteral("scrolled past the last position from which the columns fill the grid"));
    const TDataSet* dataSet = DataSet();
    const int records = dataSet && dataSet->Active() ? dataSet->RecordCount() : 0;
    // Record numbers start at 1. Without records only the lower limit is checked.
    if (d->TopRow < 1 || (records > 0 && d->TopRow > records))
        return fail(QStringLiteral("TopRow %1 outside 1..%2").arg(d->TopRow).arg(records));
    // Both positions are -1 when there is nothing pressed or resized, which passes.
    if (d->PressedTitle >= count || d->ResizeColumn >= count)
        return fail(QStringLiteral("a pressed title or resized column that no longer exists"));
    return true;
}

qint64 TDBGridEh::PaintedRecordCount() const { return d->PaintedRecords; }

// The title can stay remembered in d->PressedTitle while it is not shown as down; callers get -1
// during that time.
int TDBGridEh::PressedTitle() const { return d->PressedTitleDown ? d->PressedTitle : -1; }

// ---- Column notifications ----

void TDBGridEh::ColumnInserted(int index)
{
    // Positions at or after the new column shift by one: a pressed title at 2 becomes 3 after an
    // insertion at 1. The value -1 is below any valid index and stays as it is.
    if (d->PressedTitle >= index)
        ++d->PressedTitle;
    if (d->ResizeColumn >= index)
        ++d->ResizeColumn;
    ColumnsChanged();
}

// Keeps the stored positions on the same columns after a removal. A press or resize on the removed
// column itself is dropped, and positions behind it move down by one.
void TDBGridEh::ColumnRemoved(int index)
{
    if (d->PressedTitle == index)
        d->PressedTitle = -1, d->PressedTitleDown = false;
    else if (d->PressedTitle > index)
        --d->PressedTitle;
    if (d->ResizeColumn == index)
        d->ResizeColumn = -1;
    else if (d->ResizeColumn > index)
        --d->ResizeColumn;
    // When the leftmost column itself is removed, the position stays, because the next column has
    // slid into it.
    if (d->LeftColumn > index)
        --d->LeftColumn;
    // Passing the position lets the focus go to the column that took the removed one's place.
    ColumnsChanged(index);
}

void TDBGridEh::ColumnMoved(int from, int to)
{
    // Maps an old position to the new one. Moving 1 to 3 turns 1 into 3, 2 into 1 and 3 into 2,
    // while 4 stays; moving 3 to 1 turns 3 into 1, 1 into 2 and 2 into 3. A value of -1 matches no
    // case. The focused column needs no such mapping, being held by pointer.
    auto follow = [from, to](int& column) {
        if (column == from)
            column = to;
        else if (from < column && column <= to)
            --column;
        else if (to <= column && column < from)
            ++column;
    };
    follow(d->PressedTitle);
    follow(d->ResizeColumn);
    ColumnsChanged();
}

void TDBGridEh::ColumnsChanged(int focusNear)
{
    // The focused column may have been freed (it is out of the collection before its QObject
    // part is gone) or hidden: take the nearest visible one, looking right first.
    if (!d->Focused || d->Columns.IndexOf(d->Focused) < 0 || !d->Focused->Visible()) {
        d->Focused = nullptr;
        const int count = d->Columns.Count();
        // The search begins at focusNear itself, which after a removal holds the former right
        // neighbour.
        for (int i = std::max(0, focusNear); i < count && !d->Focused; ++i) {
            if (d->Columns.Items(i)->Visible())
                d->Focused = d->Columns.Items(i);
        }
        // Reached with a result still missing only if no column from focusNear onwards is visible.
        // If the last of five columns (index 4) was removed, count is 4 and this search starts at
        // 3. With no visible column at all, the focus stays null.
        for (int i = std::min(focusNear, count) - 1; i >= 0 && !d->Focused; --i) {
            if (d->Columns.Items(i)->Visible())
                d->Focused = d->Columns.Items(i);
        }
    }
    d->PaintErrorReported = false;
    LayoutChanged();
}

// ---- Data notifications ----

void TDBGridEh::DataSetChanged()
{
    // This reset is what sets a change of data apart from RecordChanged(), which does the rest.
    d->PaintErrorReported = false;
    RecordChanged();
}

// Scrolls as needed to keep the current record in view.
void TDBGridEh::RecordChanged()
{
    UpdateView(true);
}

// Unlike RecordChanged(), leaves the view where the user scrolled it, even if the current record
// is outside it.
void TDBGridEh::LayoutChanged()
{
    UpdateView(false);
}

// Each pass corrects the positions first, because the ranges and values of the scroll bars are
// computed from them.
void TDBGridEh::UpdateView(bool keepCurrentVisible)
{
    // Showing or hiding a scroll bar resizes the viewport, which changes how many rows and
    // columns fit: repeat until the sizes settle.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize before = viewport()->size();
        ClampPositions(keepCurrentVisible);
        ApplyScrollBars(Layout());
        // An unchanged viewport means that the positions were computed for the final size. The
        // limit of three passes ends the loop even if a bar keeps appearing and disappearing.
        if (viewport()->size() == before)
            break;
    }
    viewport()->update();
}

void TDBGridEh::ClampPositions(bool keepCurrentVisible)
{
    const int frozen = std::min(d->FrozenCols, d->Columns.Count());
    // Must come before Layout(), which takes LeftColumn as input.
    d->LeftColumn = std::clamp(d->LeftColumn, frozen, std::max(frozen, d->Columns.Count()));
    TGridLayout layout = Layout();
    // Scrolled further than needed (the grid grew, columns narrowed or were hidden): columns
    // would stay off the screen beside blank space, with no scroll bar to bring them back.
    if (layout.HorizontalScroll() > layout.MaxHorizontalScroll()) {
        const int first = layout.ColumnAtHorizontalScroll(layout.MaxHorizontalScroll());
        // Without a column at that scroll position, the view returns to the first column after the
        // frozen ones.
        d->LeftColumn = first < 0 ? frozen : first;
        // The old layout still describes the former leftmost column.
        layout = Layout();
    }
    const int records = layout.Input().RecordCount;
    // Counts as one row even when the viewport is lower than a row, so that the page step and the
    // limits below stay usable.
    const int fullRows = std::max(1, layout.FullRowCount());
    int top = d->TopRow;
    const int current = records > 0 ? DataSet()->RecNo() : -1;
    if (keepCurrentVisible && current >= 1) {
        // A row that a click has just made current may stay partly shown: scrolling now would
        // move another record under the pointer before OnMouseDown reads it.
        const int rows = d->InMouseDown ? std::max(1, layout.PartialRowCount()) : fullRows;
        // Scrolls by the smallest amount that shows the record. With top 1 and 10 rows, record 15
        // gives 15 - 10 + 1 = 6, so rows 6 to 15 show; a record above the top becomes the top row.
        if (current < top)
            top = current;
        else if (current >= top + rows)
            top = current - rows + 1;
    }
    // The last full page is the limit: 100 records with 10 full rows allow a top of at most 91.
    // With fewer records than rows the top is 1.
    d->TopRow = std::clamp(top, 1, std::max(1, records - fullRows + 1));
}

void TDBGridEh::ApplyScrollBars(const TGridLayout& layout)
{
    // Their signals still run, so that the scroll area shows or hides them, but neither
    // scrollContentsBy nor resizeEvent may act on them while they are half-set.
    const bool wasUpdating = d->UpdatingScrollBars;
    d->UpdatingScrollBars = true;
    const int records = layout.Input().RecordCount;
    const int fullRows = std::max(1, layout.FullRowCount());
    QScrollBar* vertical = verticalScrollBar();
    // The range is set before the value because a Qt scroll bar confines its value to the present
    // range. With 100 records and 10 full rows it runs from 0 to 90; an empty range lets Qt hide
    // the bar.
    vertical->setRange(0, std::max(0, records - fullRows));
    vertical->setPageStep(fullRows);
    vertical->setSingleStep(1);
    // The bar counts from 0 and TopRow from 1.
    vertical->setValue(d->TopRow - 1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, layout.MaxHorizontalScroll());
    horizontal->setPageStep(1);
    horizontal->setSingleStep(1);
    // This bar works in the layout's scroll positions, not in column numbers; scrollContentsBy()
    // translates back with ColumnAtHorizontalScroll().
    horizontal->setValue(layout.HorizontalScroll());
    d->UpdatingScrollBars = wasUpdating;
}

void TDBGridEh::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Resizes caused by ApplyScrollBars() are left to the loop in UpdateView(), which would
    // otherwise be entered again from within itself.
    if (!d->UpdatingScrollBars)
        RecordChanged();
}

// Ignores the distances and reads the new positions from the bars, because the grid scrolls by
// whole records and columns. The bars are not written back, so a drag in progress is not
// disturbed.
void TDBGridEh::scrollContentsBy(int, int)
{
    if (d->UpdatingScrollBars)
        return;
    const TGridLayout layout = Layout();
    const int records = layout.Input().RecordCount;
    d->TopRow = std::clamp(verticalScrollBar()->value() + 1, 1, std::max(1, records));
    const int column = layout.ColumnAtHorizontalScroll(horizontalScrollBar()->value());
    if (column >= 0)
        d->LeftColumn = column;
    viewport()->update();
}

void TDBGridEh::ScrollColumnIntoView(int column)
{
    // Frozen columns do not scroll, so there is nothing to do for them.
    if (column < std::min(d->FrozenCols, d->Columns.Count()))
        return;
    if (column < d->LeftColumn) {
        // A column left of the scrolled part becomes the leftmost one, which is the shortest way
        // to show it.
        d->LeftColumn = column;
        LayoutChanged();
        return;
    }
    // Scroll right one column at a time until the column shows completely (or is leftmost).
    for (;;) {
        // Taken anew on each round, since the step at the end changes LeftColumn.
        const TGridLayout layout = Layout();
        const TGridColumnSlot* slot = layout.SlotOf(column);
        // In a viewport 300 wide, a column at 260 with width 64 ends at 324 and needs another
        // step. The test for the leftmost column stops the loop for a column wider than the grid.
        // Without a slot the scrolling goes on.
        if (slot && (slot->Left + slot->Width <= layout.Input().Viewport.width() || column == d->LeftColumn))
            break;
        const int next = layout.ColumnAtHorizontalScroll(layout.HorizontalScroll() + 1);
        // Ends the search when there is nothing further to scroll to, or when the step would carry
        // the wanted column out on the left.
        if (next < 0 || next > column)
            break;
        d->LeftColumn = next;
    }
    // The loop changes only LeftColumn; this call brings the scroll bars in line and repaints.
    LayoutChanged();
}
