// TDBGridEh: the read-only data grid bound to a TDataSource, painted by the grid itself.
#pragma once

#include "GridExport.h"
#include "GridLayout.h"
#include "GridTypes.h"
#include "TEvent.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <memory>

class QPainter;
class TColumnEh;
class TDBGridColumnsEh;
class TDataSet;
class TDataSource;
class TDBGridEh;
class TPopupMenu;
struct TDBGridEhPrivate;

// The shift state of a Qt event: keys held, buttons held, and whether it is a double click.
VQ_GRID_EXPORT TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton,
                                        bool doubleClick = false);

// Cell parameters: (grid, column, the cell's font, its font colour, its background, draw state).
using TGetCellParamsEvent = TEvent<void(QObject* Sender, TColumnEh* Column, QFont& AFont, QColor& FontColor,
                                        QColor& Background, TGridDrawState State)>;
// Cell drawing: (grid, cell rectangle, index of the column in Columns, column, draw state).
using TDrawColumnCellEvent = TEvent<void(QObject* Sender, const QRect& Rect, int DataCol, TColumnEh* Column,
                                         TGridDrawState State)>;
// Click on a title that acts as a button: (grid, index of the column in Columns, column).
using TTitleBtnClickEvent = TEvent<void(QObject* Sender, int ACol, TColumnEh* Column)>;
// Click on a column title: (column).
using TTitleClickEvent = TEvent<void(TColumnEh* Column)>;
// Mouse press: (grid, button, shift state, x, y in client coordinates).
using TMouseEvent = TEvent<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
// Key press: (grid, virtual-key code, which the handler may set to 0 to swallow the key, shift state).
using TKeyEvent = TEvent<void(QObject* Sender, int& Key, TShiftState Shift)>;

// A column the user has just resized with the mouse: (grid, column).
using TColumnResizedEvent = TEvent<void(QObject* Sender, TColumnEh* Column)>;

// Settings that columns take from their grid unless they set their own.
class VQ_GRID_EXPORT TColumnDefValuesEh {
public:
    explicit TColumnDefValuesEh(TDBGridEh* grid) : FGrid(grid) {}
    // Column titles act as buttons (TColumnTitleEh::TitleButton of columns without their own).
    bool TitleButton() const { return FTitleButton; }
    void SetTitleButton(bool button);

private:
    TDBGridEh* FGrid;
    bool FTitleButton = false;
};

// The grid shows the records of its data source's data set, one row per record, and paints
// only the rows on the screen. While it paints a row, that row is the data set's active record
// (TActiveRecordScope), so field values and RecNo read in the cell events are the row's; the
// current record does not move.
//
// Client coordinates (MouseCoord, CellRect, the X and Y of OnMouseDown) are those of
// viewport(), where the cells are painted. Every event handler runs under the application's
// SafeCall, so no exception leaves the grid into Qt's event loop; a cell event that raises
// while painting ends the painting of the rows and is reported once, after the paint, until the data, the columns
// or the cell events change.
class VQ_GRID_EXPORT TDBGridEh : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    // ---- Data ----
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* dataSource);
    // The data source's data set, or nullptr.
    TDataSet* DataSet() const;
    // The columns, in display order.
    TDBGridColumnsEh* Columns() const;
    TColumnDefValuesEh* ColumnDefValues() const;

    // ---- Settings ----
    TGridOptions Options() const;
    void SetOptions(TGridOptions options);
    TGridOptionsEh OptionsEh() const;
    void SetOptionsEh(TGridOptionsEh options);
    // The grid never edits; the flag is kept for owners that read it.
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    // Check boxes and fixed cells drawn flat instead of sunken and raised.
    bool Flat() const;
    void SetFlat(bool flat);
    // Leading columns (hidden ones counted) that stay in place when the grid scrolls sideways.
    int FrozenCols() const;
    void SetFrozenCols(int count);
    // Height of a data row in pixels; 0 goes back to DefaultRowHeight.
    int RowHeight() const;
    void SetRowHeight(int height);
    // The row height that fits the grid's font.
    int DefaultRowHeight() const;
    // Height of the title row (fits the title font and a sort marker; at least RowHeight).
    int TitleRowHeight() const;
    int IndicatorWidth() const;
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);
    QFont FooterFont() const;
    void SetFooterFont(const QFont& font);
    // Columns with AutoFitColWidth share the grid's width when this is on.
    bool AutoFitColWidths() const;
    void SetAutoFitColWidths(bool autoFit);
    // The popup menu shown by a right click or the menu key (not owned; nullptr: none).
    TPopupMenu* PopupMenu() const;
    void SetPopupMenu(TPopupMenu* menu);

    // ---- Position ----
    // Index in Columns of the focused column, -1 when there is none; setting an index out of
    // range or of a hidden column does nothing.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TColumnEh* SelectedColumn() const;
    // Grid-counting column of the first scrolled column shown (right of the frozen ones).
    int LeftCol() const;
    void SetLeftCol(int col);
    // Record number shown in the first data row (1 when empty).
    int TopRow() const;
    void SetTopRow(int recNo);
    // Data rows that fit completely on the screen.
    int VisibleRowCount() const;

    // ---- Hit-testing, in the grid's own counting ----
    // 1 when the indicator column is shown, else 0; the first data column's X.
    int IndicatorOffset() const;
    // 1 when the title row is shown, else 0; the first data row's Y.
    int TitleOffset() const;
    // The cell under a client point; {-1, -1} outside all cells (below the last record, right
    // of the last column, outside the viewport).
    TGridCoord MouseCoord(int x, int y) const;
    // A screen point in client coordinates.
    QPoint ClientFromGlobal(const QPoint& global) const;
    // The whole text of the cell under a client point when the cell shows it shortened
    // (ending in "…"); empty when it fits, and for check boxes and wrapped cells. What the
    // grid's tool tip shows.
    QString CellToolTip(const QPoint& point) const;
    // The rectangle of a cell in client coordinates (lines excluded); empty when not shown.
    QRect CellRect(const TGridCoord& coord) const;
    // Record number shown in grid row `row`, or -1 for the title row and rows without a record.
    int RecNoOfRow(int row) const;
    // Grid row that shows record `recNo`, or -1 when it is not on the screen.
    int RowOfRecNo(int recNo) const;
    // The column of grid-counting column `x`, or nullptr for the indicator and out of range.
    TColumnEh* ColumnOfCol(int x) const;
    // The cell geometry of the present screen.
    TGridLayout Layout() const;

    // ---- Drawing ----
    // The painter of the cell being drawn, valid inside the cell events (nullptr otherwise);
    // its brush, font and pen carry the cell's background, font and font colour.
    QPainter* Canvas() const;
    // Draws the cell as the grid does without an OnDrawColumnCell handler: the background from
    // the canvas brush, then the column's text (aligned, wrapped when WordWrap) or check box.
    void DefaultDrawColumnCell(const QRect& rect, int dataCol, TColumnEh* column, TGridDrawState state);

    // ---- Events ----
    const TGetCellParamsEvent& OnGetCellParams() const;
    void SetOnGetCellParams(TGetCellParamsEvent handler);
    // When assigned, the grid fills each data cell's background and leaves the content to it.
    const TDrawColumnCellEvent& OnDrawColumnCell() const;
    void SetOnDrawColumnCell(TDrawColumnCellEvent handler);
    const TTitleBtnClickEvent& OnTitleBtnClick() const;
    void SetOnTitleBtnClick(TTitleBtnClickEvent handler);
    const TTitleClickEvent& OnTitleClick() const;
    void SetOnTitleClick(TTitleClickEvent handler);
    // Fired for every press, after a press on a data row has made that row's record current.
    const TMouseEvent& OnMouseDown() const;
    void SetOnMouseDown(TMouseEvent handler);
    // Fired by a double click with the left button, before the press that it carries.
    const TNotifyEvent& OnDblClick() const;
    void SetOnDblClick(TNotifyEvent handler);
    // Fired for every key pressed while the grid has the focus, before the grid handles it.
    const TKeyEvent& OnKeyDown() const;
    void SetOnKeyDown(TKeyEvent handler);
    // Fired when the user lets go of a column edge after dragging it.
    const TColumnResizedEvent& OnColumnResized() const;
    void SetOnColumnResized(TColumnResizedEvent handler);

    // Checks the grid's invariants (columns owned by this grid, focused column, scroll
    // positions, title press state); false and a reason when broken. For tests.
    bool CheckConsistency(QString* reason = nullptr) const;
    // Number of records made active for painting since the grid was created. For tests.
    qint64 PaintedRecordCount() const;
    // The title that is drawn pressed, as a column index, -1 when none. For tests.
    int PressedTitle() const;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TDBGridColumnsEh;
    friend class TColumnDefValuesEh;
    friend struct TDBGridEhPrivate;
    // Notifications of the column collection.
    void ColumnInserted(int index);
    void ColumnRemoved(int index);
    void ColumnMoved(int from, int to);
    void ColumnsChanged(int focusNear = 0);

    void DataSetChanged();
    void RecordChanged();
    void LayoutChanged();
    void UpdateView(bool keepCurrentVisible);
    void ClampPositions(bool keepCurrentVisible);
    void ApplyScrollBars(const TGridLayout& layout);

    void PaintGrid(QPainter& painter);
    void PaintTitleRow(QPainter& painter, const TGridLayout& layout);
    void PaintTitleCell(QPainter& painter, const QRect& rect, TColumnEh* column, bool pressed);
    void PaintDataRows(QPainter& painter, const TGridLayout& layout);
    void PaintDataCell(QPainter& painter, const QRect& rect, int dataCol, TColumnEh* column, TGridDrawState state);
    void PaintIndicatorCell(QPainter& painter, const QRect& rect, bool current);
    void PaintFocusFrame(QPainter& painter, const QRect& rect);
    void PaintGridLines(QPainter& painter, const TGridLayout& layout);

    bool IsSecondPressOfDoubleClick(const QMouseEvent* event);
    void FlushPendingPress();
    void PressAt(QMouseEvent* event, bool doubleClick);
    void MoveToClickedRow(const TGridCoord& coord);
    int ResizeColumnAt(const QPoint& point) const;
    void FireMouseDown(QMouseEvent* event, bool doubleClick);
    void FireTitleClicks(int column);

    bool HandleNavigationKey(int key, TShiftState shift);
    void MoveFocusedColumn(int step);
    void ScrollColumnIntoView(int column);

    std::unique_ptr<TDBGridEhPrivate> d;
};
