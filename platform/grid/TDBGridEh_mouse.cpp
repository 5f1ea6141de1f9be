// TDBGridEh: mouse handling — title buttons, column resizing, clicks on rows, popup menu.
#include "TDBGridEh.h"

#include "TDBGridEh_p.h"

#include "TApplication.h"
#include "TDataSet.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QMouseEvent>
#include <cstdlib>

namespace {

constexpr int ResizeTolerance = 3;   // pixels either side of a title's right edge
constexpr int MinColumnWidth = 1;

// Returns false and leaves result unset for a button with no counterpart here, such as a side
// button, so callers must test the return value before reading it.
bool ToMouseButton(Qt::MouseButton button, TMouseButton& result)
{
    switch (button) {
    case Qt::LeftButton: result = mbLeft; return true;
    case Qt::RightButton: result = mbRight; return true;
    case Qt::MiddleButton: result = mbMiddle; return true;
    default: return false;
    }
}

}  // namespace

void TDBGridEh::mousePressEvent(QMouseEvent* event)
{
    // A press still held back from earlier is delivered first, so handlers see presses in the
    // order they were made.
    FlushPendingPress();
    if (IsSecondPressOfDoubleClick(event)) {
        // The second press is held back because OnDblClick has to fire before it. A clone is kept
        // since Qt's event object does not outlive this handler.
        d->PendingPress.reset(static_cast<QMouseEvent*>(event->clone()));
        event->accept();
        return;
    }
    PressAt(event, false);
}

// Qt's own test for a double click: the same button pressed again within the double-click
// interval and distance; the press after a double click starts afresh.
bool TDBGridEh::IsSecondPressOfDoubleClick(const QMouseEvent* event)
{
    // Each call also records the press for the next comparison, so it must run exactly once per
    // press.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF global = event->globalPosition();
    const bool second = event->button() == d->LastPressButton
        && event->timestamp() - d->LastPressTime < static_cast<quint64>(hints->mouseDoubleClickInterval())
        && std::abs(global.x() - d->LastPressGlobal.x()) <= hints->mouseDoubleClickDistance()
        && std::abs(global.y() - d->LastPressGlobal.y()) <= hints->mouseDoubleClickDistance();
    // Forgetting the button after a match makes a third quick press count as a first one, so three
    // fast clicks give one double click and one single press.
    d->LastPressButton = second ? Qt::NoButton : event->button();
    d->LastPressTime = event->timestamp();
    d->LastPressGlobal = global;
    return second;
}

// A held-back press that no double click followed is a press after all.
void TDBGridEh::FlushPendingPress()
{
    // Moving the pointer into a local empties PendingPress before any handler runs, so a nested
    // mouse event cannot deliver the same press twice.
    if (std::unique_ptr<QMouseEvent> pending = std::move(d->PendingPress))
        PressAt(pending.get(), false);
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The held-back press is dropped because PressAt below delivers it as the double click's
    // press; keeping it would fire OnMouseDown twice.
    d->PendingPress.reset();
    // A double click reports itself first, then the press it carries, marked ssDouble.
    if (event->button() == Qt::LeftButton) {
        // An OnDblClick handler may destroy the grid, so the guard is checked before any member is
        // touched again.
        QPointer<TDBGridEh> self(this);
        SafeCall([this] { d->OnDblClick(this); }, this);
        if (!self)
            return;
    }
    PressAt(event, true);
}

void TDBGridEh::PressAt(QMouseEvent* event, bool doubleClick)
{
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const TGridCoord coord = MouseCoord(pos.x(), pos.y());
    // The edge test comes before the title test: a left press within 3 pixels of a column edge
    // starts a resize and does not press the title button.
    const int resize = event->button() == Qt::LeftButton ? ResizeColumnAt(pos) : -1;
    if (resize >= 0) {
        d->ResizeColumn = resize;
        d->ResizeStartX = pos.x();
        d->ResizeStartWidth = d->Columns.Items(resize)->Width();
    } else if (TitleOffset() == 1 && coord.Y == 0) {
        if (event->button() == Qt::LeftButton && coord.X >= IndicatorOffset()) {
            // Grid-counting X becomes a Columns index: with the indicator shown, X = 3 is column
            // 2. The indicator's own title, X = 0, is excluded by the condition above.
            d->PressedTitle = coord.X - IndicatorOffset();
            d->PressedTitleDown = true;
            viewport()->update();
        }
    } else if (coord.Y >= TitleOffset()) {
        MoveToClickedRow(coord);
    }
    event->accept();
    FireMouseDown(event, doubleClick);
}

void TDBGridEh::MoveToClickedRow(const TGridCoord& coord)
{
    const int recNo = RecNoOfRow(coord.Y);
    TDataSet* dataSet = DataSet();
    if (recNo < 1 || !dataSet)
        return;
    // The clicked cell becomes the focused one without scrolling, so that the cell under the
    // pointer is still the clicked one when OnMouseDown asks MouseCoord.
    if (TColumnEh* column = ColumnOfCol(coord.X); column && column->Visible())
        d->Focused = column;
    d->InMouseDown = true;
    // SafeCall keeps an exception raised by SetRecNo from leaving this method, so the flag is
    // cleared on the next line either way.
    SafeCall([dataSet, recNo] { dataSet->SetRecNo(recNo); }, this);
    d->InMouseDown = false;
    viewport()->update();
}

void TDBGridEh::FireMouseDown(QMouseEvent* event, bool doubleClick)
{
    TMouseButton button;
    if (!ToMouseButton(event->button(), button))
        return;
    // The pressed button is added to the held ones so that the shift state contains it even if the
    // event's buttons do not.
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons() | event->button(), doubleClick);
    const QPoint pos = event->position().toPoint();
    SafeCall([&] { d->OnMouseDown(this, button, shift, pos.x(), pos.y()); }, this);
}

void TDBGridEh::mouseMoveEvent(QMouseEvent* event)
{
    FlushPendingPress();
    const QPoint pos = event->position().toPoint();
    if (d->ResizeColumn >= 0) {
        if (TColumnEh* column = d->Columns.Items(d->ResizeColumn))
            column->SetWidth(std::max(MinColumnWidth, d->ResizeStartWidth + pos.x() - d->ResizeStartX));
        return;
    }
    if (d->PressedTitle >= 0) {
        const TGridCoord coord = MouseCoord(pos.x(), pos.y());
        // Dragging off the pressed title draws it raised and dragging back presses it again; the
        // release counts as a click only while it is down.
        const bool over = coord.Y == 0 && TitleOffset() == 1 && coord.X - IndicatorOffset() == d->PressedTitle;
        if (over != d->PressedTitleDown) {
            d->PressedTitleDown = over;
            viewport()->update();
        }
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (ResizeColumnAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    }
}

void TDBGridEh::mouseReleaseEvent(QMouseEvent* event)
{
    // A held-back press must take effect first, since it sets the resize or title state that this
    // release ends.
    FlushPendingPress();
    if (event->button() != Qt::LeftButton)
        return;
    if (d->ResizeColumn >= 0) {
        TColumnEh* column = d->Columns.Items(d->ResizeColumn);
        // The drag is ended before OnColumnResized runs, so a handler that triggers more mouse
        // events does not find a resize in progress.
        d->ResizeColumn = -1;
        viewport()->unsetCursor();
        if (column != nullptr && d->OnColumnResized.Assigned())
            SafeCall([&] { d->OnColumnResized(this, column); }, this);
        return;
    }
    if (d->PressedTitle < 0)
        return;
    const int column = d->PressedTitle;
    const bool over = d->PressedTitleDown;
    d->PressedTitle = -1;
    d->PressedTitleDown = false;
    viewport()->update();
    if (over)
        FireTitleClicks(column);
}

void TDBGridEh::FireTitleClicks(int index)
{
    // QPointer turns null if a handler frees the column. OnTitleBtnClick fires only for titles
    // acting as buttons, OnTitleClick for every clicked title, after it.
    QPointer<TColumnEh> column = d->Columns.Items(index);
    if (!column)
        return;
    QPointer<TDBGridEh> self(this);
    if (column->Title()->TitleButton())
        SafeCall([&] { d->OnTitleBtnClick(this, index, column); }, this);
    // The button handler may have freed the column or the grid.
    if (self && column)
        SafeCall([&] { d->OnTitleClick(column); }, this);
}

int TDBGridEh::ResizeColumnAt(const QPoint& point) const
{
    if (!(d->Options & dgColumnResize) || !(d->Options & dgTitles))
        return -1;
    const TGridLayout layout = Layout();
    if (point.y() < 0 || point.y() >= layout.DataTop())
        return -1;
    int best = -1;
    // Starting one above the tolerance makes the strict comparison accept a distance of exactly 3:
    // an edge at x = 100 is hit from 97 to 103. On a tie the earlier slot wins.
    int bestDistance = ResizeTolerance + 1;
    for (const TGridColumnSlot& slot : layout.Slots()) {
        const int distance = std::abs(point.x() - (slot.Left + slot.Width));
        if (distance < bestDistance) {
            best = slot.Column;
            bestDistance = distance;
        }
    }
    return best;
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent* event)
{
    if (!d->PopupMenu) {
        // Without a menu the event is ignored, so Qt offers it to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    const QPoint global = event->globalPos();
    SafeCall([this, global] { d->PopupMenu->Popup(global, this); }, this);
}
