// Private state of TDBGridEh. Not API: only the grid's own .cpp files include it.
#pragma once

#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"

#include "TDataSource.h"
#include "TPopupMenu.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <exception>
#include <memory>

struct TDBGridEhPrivate {
    explicit TDBGridEhPrivate(TDBGridEh* grid) : Columns(grid), ColumnDefValues(grid), Follower(grid) {}

    // The grid follows its data source's current record on every move.
    struct RecordFollower final : IRecordFollower {
        explicit RecordFollower(TDBGridEh* grid) : Grid(grid) {}
        void RecordMoved() override { Grid->RecordChanged(); }
        TDBGridEh* Grid;
    };

    QPointer<TDataSource> DataSource;
    QMetaObject::Connection DataSetChangedLink;
    QMetaObject::Connection DataSourceDestroyedLink;

    TDBGridColumnsEh Columns;
    TColumnDefValuesEh ColumnDefValues;
    RecordFollower Follower;

    TGridOptions Options = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs
        | dgConfirmDelete | dgCancelOnExit;
    TGridOptionsEh OptionsEh = dghFixed3D | dghHighlightFocus | dghClearSelection;
    bool ReadOnly = true;
    bool Flat = false;
    bool AutoFitColWidths = false;
    int FrozenCols = 0;
    int RowHeight = 0;   // 0: DefaultRowHeight
    QFont TitleFont;
    QFont FooterFont;
    QPointer<TPopupMenu> PopupMenu;

    QPointer<TColumnEh> Focused;   // the focused column
    int LeftColumn = 0;            // column index of the first scrolled column shown
    int TopRow = 1;                // record number of the first data row
    bool UpdatingScrollBars = false;

    QPainter* Canvas = nullptr;    // set while a cell event runs
    qint64 PaintedRecords = 0;

    // Mouse state.
    int PressedTitle = -1;         // column whose title button is held down
    bool PressedTitleDown = false; // the pointer is still over that title
    int ResizeColumn = -1;         // column being resized
    int ResizeStartX = 0;
    int ResizeStartWidth = 0;
    bool InMouseDown = false;      // a click is moving the current record
    // Qt delivers the second press of a double click both as a press and as a double click;
    // the press is held back until it is clear which of the two it is.
    std::unique_ptr<QMouseEvent> PendingPress;
    Qt::MouseButton LastPressButton = Qt::NoButton;
    quint64 LastPressTime = 0;
    QPointF LastPressGlobal;

    // An error raised by a cell event while painting, reported once after the paint.
    bool PaintErrorPending = false;
    bool PaintErrorReported = false;

    TGetCellParamsEvent OnGetCellParams;
    TDrawColumnCellEvent OnDrawColumnCell;
    TTitleBtnClickEvent OnTitleBtnClick;
    TTitleClickEvent OnTitleClick;
    TMouseEvent OnMouseDown;
    TNotifyEvent OnDblClick;
    TKeyEvent OnKeyDown;
    TColumnResizedEvent OnColumnResized;
};
