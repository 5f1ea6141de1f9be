// TDBGridEh: painting of the title row, the indicator column, the data cells and the lines.
#include "TDBGridEh.h"

#include "Hints.h"

#include "PaintCheckBox.h"
#include "TDBGridEh_p.h"

#include "TApplication.h"
#include "TDataSet.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace {

const QColor BaseColor(255, 255, 255);
const QColor FixedColor(240, 240, 240);
const QColor FixedTextColor(0, 0, 0);
const QColor TextColor(0, 0, 0);
const QColor DataLineColor(192, 192, 192);
const QColor FixedLineColor(128, 128, 128);
const QColor BevelLight(255, 255, 255);
const QColor BevelShadow(160, 160, 160);
const QColor FocusColor(0, 120, 215);
const QColor FocusTextColor(255, 255, 255);
const QColor RowHighlightColor(204, 228, 247);

// MarkerRoom and TextMargin are used twice: when a text is drawn and when CellToolTip works out
// whether that text was cut. Both places must keep the same arithmetic, or tool tips appear for
// texts that fit.
constexpr int TextMargin = 2;
constexpr int MarkerWidth = 7;
constexpr int MarkerRoom = MarkerWidth + 4;

int QtAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    case taLeftJustify: break;
    }
    return Qt::AlignLeft;
}

// The second pair of lines runs over the shared corners, so the top right and bottom left pixels
// take the second colour. The pen stays changed afterwards; a caller that minds must save the
// painter.
void PaintBevel(QPainter& painter, const QRect& rect, bool sunken)
{
    painter.setPen(sunken ? BevelShadow : BevelLight);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(sunken ? BevelLight : BevelShadow);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

// The sort marker: a small triangle pointing up (ascending) or down (descending).
void PaintSortMarker(QPainter& painter, const QRect& titleRect, TSortMarkerEh marker)
{
    // With titleRect.right() at 99 the marker spans x 91 to 97. PaintTitleCell ends the title text
    // at 86, which leaves four free pixels between the two.
    const int left = titleRect.right() - TextMargin - MarkerWidth + 1;
    const int middle = titleRect.center().y();
    QPolygon triangle;
    // Every value but smUpEh points down, so the caller has to sort out smNoneEh first.
    if (marker == smUpEh)
        triangle << QPoint(left, middle + 2) << QPoint(left + MarkerWidth - 1, middle + 2)
                 << QPoint(left + MarkerWidth / 2, middle - 2);
    else
        triangle << QPoint(left, middle - 2) << QPoint(left + MarkerWidth - 1, middle - 2)
                 << QPoint(left + MarkerWidth / 2, middle + 2);
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(QColor(96, 96, 96));
    painter.drawPolygon(triangle);
}

// Sets the painter of the cell events for one cell and clears it again, also on error.
class TCanvasScope {
public:
    // FCanvas is a reference to the grid's own pointer. The destructor stores nullptr, not the
    // painter that was set before, so two scopes on one grid must not be nested.
    TCanvasScope(QPainter*& canvas, QPainter* painter) : FCanvas(canvas) { FCanvas = painter; }
    ~TCanvasScope() { FCanvas = nullptr; }
    TCanvasScope(const TCanvasScope&) = delete;
    TCanvasScope& operator=(const TCanvasScope&) = delete;

private:
    QPainter*& FCanvas;
};

// Shared by PaintDataCell and DefaultDrawColumnCell, so a cell looks the same whether the grid or
// a draw event asks for it. It fills the whole rect first and thereby covers anything drawn there
// before.
void DrawCellContent(QPainter& painter, const QRect& rect, const TColumnEh* column, const TColCellParamsEh& params,
                     bool flat)
{
    painter.fillRect(rect, params.Background);
    // A check box column ignores params.Text, and any state other than cbChecked is drawn as an
    // empty box.
    if (column->Checkboxes()) {
        const QRect inner = rect.adjusted(1, 1, -1, -1);
        PaintCheckBox(&painter, CenteredCheckBoxRect(inner), params.CheckState == cbChecked, true, flat);
        return;
    }
    if (params.Text.isEmpty())
        return;
    painter.setFont(params.Font);
    painter.setPen(params.FontColor);
    const int align = QtAlignment(params.Alignment);
    // Wrapped text starts at the top and is not elided, which is why CellToolTip skips such
    // columns.
    if (column->WordWrap()) {
        const QRect inner = rect.adjusted(TextMargin, TextMargin, -TextMargin, -TextMargin);
        painter.drawText(inner, align | Qt::AlignTop | Qt::TextWordWrap, params.Text);
    } else {
        // A text that does not fit ends in "…" instead of being cut through a character; the
        // grid's tool tip shows it whole.
        const QRect inner = rect.adjusted(TextMargin, 0, -TextMargin, 0);
        // Measured with params.Font, the font just set on the painter; other metrics would elide
        // too early or too late.
        const QString shown = QFontMetrics(params.Font).elidedText(params.Text, Qt::ElideRight, inner.width());
        painter.drawText(inner, align | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

}  // namespace

// Paints the whole viewport each time, whatever region the event names.
void TDBGridEh::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    PaintGrid(painter);
}

// One layout serves the whole paint, so rows, titles and lines agree on their positions. An
// exception from a cell event ends the data rows at that cell, but the title row and the lines are
// still painted, and nothing is thrown on into Qt's event handling.
void TDBGridEh::PaintGrid(QPainter& painter)
{
    const TGridLayout layout = Layout();
    painter.fillRect(QRect(QPoint(0, 0), layout.Input().Viewport), BaseColor);
    std::exception_ptr error;
    try {
        PaintDataRows(painter, layout);
    } catch (...) {
        // The exception_ptr keeps the exception alive after the catch block, until the timer below
        // hands it on.
        error = std::current_exception();
    }
    PaintTitleRow(painter, layout);
    PaintGridLines(painter, layout);
    // A cell event that fails is reported after the paint, once until the data, the columns
    // or the cell events change, so that a failing handler does not raise a report per repaint.
    if (error && !d->PaintErrorPending && !d->PaintErrorReported) {
        // Pending covers the time between this paint and the timer; Reported covers the time after
        // it. Without Pending, two repaints in quick succession would each queue a report.
        d->PaintErrorPending = true;
        QPointer<TDBGridEh> self(this);
        // A zero timer runs from the event loop, when this paint is over. With the grid as context
        // object the call is dropped if the grid is destroyed first.
        QTimer::singleShot(0, this, [self, error]() {
            if (!self)
                return;
            // Both flags change before HandleException runs, so a repaint during the report finds
            // Reported set and queues no second one.
            self->d->PaintErrorPending = false;
            self->d->PaintErrorReported = true;
            Application()->HandleException(error, self);
        });
    }
}

void TDBGridEh::PaintTitleRow(QPainter& painter, const TGridLayout& layout)
{
    if (layout.TitleOffset() == 0)
        return;
    const int height = layout.Input().TitleHeight;
    if (layout.IndicatorOffset() == 1)
        PaintTitleCell(painter, QRect(0, 0, layout.Input().IndicatorWidth, height), nullptr, false);
    for (const TGridColumnSlot& slot : layout.Slots()) {
        // A title looks pressed only while the pointer is over it. Dragging off clears
        // PressedTitleDown but need not clear PressedTitle, so the title can sink again when the
        // pointer returns.
        const bool pressed = slot.Column == d->PressedTitle && d->PressedTitleDown;
        PaintTitleCell(painter, QRect(slot.Left, 0, slot.Width, height), d->Columns.Items(slot.Column), pressed);
    }
}

// A null column gives the blank corner above the indicator column: background and bevel, no text.
// The clip holds everything inside rect, and the save and restore pair keeps that clip from
// reaching the next cell.
void TDBGridEh::PaintTitleCell(QPainter& painter, const QRect& rect, TColumnEh* column, bool pressed)
{
    if (rect.width() <= 0)
        return;
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, FixedColor);
    if ((d->OptionsEh & dghFixed3D) && !d->Flat)
        PaintBevel(painter, rect, pressed);
    if (column) {
        QRect textRect = rect.adjusted(TextMargin, 0, -TextMargin, 0);
        const TSortMarkerEh marker = column->Title()->SortMarker();
        if (marker != smNoneEh) {
            PaintSortMarker(painter, rect, marker);
            textRect.setRight(textRect.right() - MarkerRoom);
        }
        // Moves the text alone by one pixel; the sort marker is already drawn and stays in place.
        if (pressed)
            textRect.translate(1, 1);
        painter.setFont(d->TitleFont);
        painter.setPen(FixedTextColor);
        const QString shown =
            QFontMetrics(d->TitleFont).elidedText(column->Title()->Caption(), Qt::ElideRight, textRect.width());
        painter.drawText(textRect, QtAlignment(column->Title()->Alignment()) | Qt::AlignVCenter | Qt::TextSingleLine,
                         shown);
    }
    painter.restore();
}

void TDBGridEh::PaintIndicatorCell(QPainter& painter, const QRect& rect, bool current)
{
    painter.fillRect(rect, FixedColor);
    if ((d->OptionsEh & dghFixed3D) && !d->Flat)
        PaintBevel(painter, rect, false);
    if (!current)
        return;
    const QPoint c = rect.center();
    QPolygon triangle;
    // A triangle pointing right, 5 pixels wide and 9 high around the centre of the cell.
    triangle << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4) << QPoint(c.x() + 2, c.y());
    painter.setPen(FixedTextColor);
    painter.setBrush(FixedTextColor);
    painter.drawPolygon(triangle);
}

// Draws one row per shown record by making that record the active one for a moment, so that
// columns and cell events read its values. An exception leaves through the row's scope, and
// PaintGrid catches it.
void TDBGridEh::PaintDataRows(QPainter& painter, const TGridLayout& layout)
{
    TDataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    // Read before any scope changes the active record, so the loop compares with the grid's real
    // current record.
    const int current = dataSet->RecNo();
    const int rowHeight = layout.Input().RowHeight;
    const int focused = SelectedIndex();
    const bool hasFocus = this->hasFocus();
    const bool rowHighlight = (d->OptionsEh & dghRowHighlight) != 0;
    const int rows = layout.ShownRecordRows();
    for (int row = 0; row < rows; ++row) {
        const int recNo = layout.RecordOfDataRow(row);
        // The row's record becomes the active one while its cells are drawn; the current
        // record stays where it is and nothing is notified.
        const TActiveRecordScope scope(dataSet, recNo);
        // A record that cannot be made active leaves its row in the base colour that PaintGrid
        // filled in.
        if (!scope.Valid())
            continue;
        ++d->PaintedRecords;
        const int top = layout.DataRowTop(row);
        const bool isCurrent = recNo == current;
        if (layout.IndicatorOffset() == 1)
            PaintIndicatorCell(painter, QRect(0, top, layout.Input().IndicatorWidth, rowHeight), isCurrent);
        for (const TGridColumnSlot& slot : layout.Slots()) {
            // Each cell of the current row is gdCurrent. gdSelected goes to the whole row with
            // dghRowHighlight, otherwise to the focused column alone; gdFocused also needs
            // keyboard focus. Example: focused column 2, no row highlight, focus elsewhere: column
            // 2 gets gdCurrent and gdSelected, the others gdCurrent.
            TGridDrawState state = isCurrent ? gdCurrent : 0;
            if (isCurrent && (rowHighlight || slot.Column == focused))
                state |= gdSelected;
            if (isCurrent && slot.Column == focused && hasFocus)
                state |= gdFocused;
            PaintDataCell(painter, QRect(slot.Left, top, slot.Width, rowHeight), slot.Column,
                          d->Columns.Items(slot.Column), state);
        }
        // Drawn after the row's cells, so that no cell event paints over the frame. SlotOf gives
        // null when the focused column has no slot in the layout, and then there is no frame.
        if (isCurrent && hasFocus) {
            if (const TGridColumnSlot* slot = layout.SlotOf(focused))
                PaintFocusFrame(painter, QRect(slot->Left, top, slot->Width, rowHeight));
        }
    }
}

// The focused cell is framed whatever colours the cell events chose, so that the keyboard's
// place can always be seen.
void TDBGridEh::PaintFocusFrame(QPainter& painter, const QRect& rect)
{
    if (rect.width() < 3 || rect.height() < 3)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(TextColor, 1, Qt::DotLine));
    // drawRect with a one pixel pen covers one pixel more than the rect's width and height; the
    // adjustment keeps the frame off the grid lines.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

// The look of a cell is settled in steps: defaults from the state, then OnGetCellParams, then the
// column's GetColCellParams. After that either DrawCellContent or the OnDrawColumnCell handler
// does the drawing.
void TDBGridEh::PaintDataCell(QPainter& painter, const QRect& rect, int dataCol, TColumnEh* column,
                              TGridDrawState state)
{
    if (rect.width() <= 0)
        return;
    TColCellParamsEh params;
    params.Font = font();
    params.FontColor = TextColor;
    params.Background = BaseColor;
    params.State = state;
    // The focus colours win over the highlight. Without dghHighlightFocus the focused cell falls
    // through to the highlight colour, because PaintDataRows sets gdSelected wherever it sets
    // gdFocused.
    if ((state & gdFocused) && (d->OptionsEh & dghHighlightFocus)) {
        params.Background = FocusColor;
        params.FontColor = FocusTextColor;
    } else if (state & gdSelected) {
        params.Background = RowHighlightColor;
    }
    painter.save();
    painter.setClipRect(rect);
    // Restores the painter even when a cell event throws. PaintGrid goes on with the same painter,
    // and without this the titles and lines would be clipped to the failed cell.
    struct Restore {
        QPainter& P;
        ~Restore() { P.restore(); }
    } restore{painter};
    // Declared after restore and so destroyed before it: Canvas() is null again by the time the
    // painter gets its old state back.
    const TCanvasScope canvas(d->Canvas, &painter);
    d->OnGetCellParams(this, column, params.Font, params.FontColor, params.Background, state);
    column->GetColCellParams(params);
    if (!d->OnDrawColumnCell.Assigned()) {
        DrawCellContent(painter, rect, column, params, d->Flat);
        return;
    }
    // Font, pen and brush are set for the handler, and they are also how DefaultDrawColumnCell
    // gets the cell's look back. The fill comes first, so a handler that draws nothing still
    // leaves a clean background.
    painter.fillRect(rect, params.Background);
    painter.setFont(params.Font);
    painter.setPen(params.FontColor);
    painter.setBrush(params.Background);
    d->OnDrawColumnCell(this, rect, dataCol, column, state);
}

// Null except while PaintDataCell runs the events of a cell; the pointer must not be kept beyond
// the event.
QPainter* TDBGridEh::Canvas() const { return d->Canvas; }

// Meant to be called from an OnDrawColumnCell handler; outside a cell event there is no canvas and
// it does nothing. Font and colours come from the painter, so a handler can set another pen or
// brush first and have the standard drawing use it. The text is not passed in, so the column is
// asked for it again.
void TDBGridEh::DefaultDrawColumnCell(const QRect& rect, int dataCol, TColumnEh* column, TGridDrawState state)
{
    QPainter* painter = d->Canvas;
    if (!painter || !column)
        return;
    TColCellParamsEh params;
    params.Font = painter->font();
    params.FontColor = painter->pen().color();
    params.Background = painter->brush().color();
    params.State = state;
    column->GetColCellParams(params);
    DrawCellContent(*painter, rect, column, params, d->Flat);
}

void TDBGridEh::PaintGridLines(QPainter& painter, const TGridLayout& layout)
{
    const TGridLayoutInput& in = layout.Input();
    const int titleHeight = in.TitleHeight;
    const int rowsBottom = layout.DataTop() + layout.ShownRecordRows() * layout.RowPitch();
    // The last pixel row of the vertical lines. With DataTop() 21 and three rows of pitch 18 it is
    // 74; with no rows it is 20, and the lines cross the title row only.
    const int linesBottom = std::max(rowsBottom, layout.DataTop()) - 1;
    const int right = layout.ColumnsRight() - 1;
    if (in.ColLineWidth > 0) {
        painter.setPen(DataLineColor);
        for (const TGridColumnSlot& slot : layout.Slots()) {
            // The first pixel right of the cell: a slot at 12 with width 50 fills 12 to 61 and its
            // line is at 62.
            const int x = slot.Left + slot.Width;
            painter.drawLine(x, 0, x, linesBottom);
        }
        if (layout.IndicatorOffset() == 1) {
            painter.setPen(FixedLineColor);
            painter.drawLine(in.IndicatorWidth, 0, in.IndicatorWidth, linesBottom);
        }
        // The edge between the frozen and the scrolled columns.
        if (in.FrozenCols > 0 && layout.FrozenRight() > in.IndicatorWidth + in.ColLineWidth) {
            // Drawn after the lighter column lines, so the dark edge replaces the one at the same
            // place.
            painter.setPen(FixedLineColor);
            painter.drawLine(layout.FrozenRight() - 1, 0, layout.FrozenRight() - 1, linesBottom);
        }
    }
    if (in.RowLineWidth > 0) {
        painter.setPen(DataLineColor);
        for (int row = 0; row < layout.ShownRecordRows(); ++row) {
            const int y = layout.DataRowTop(row) + in.RowHeight;
            painter.drawLine(0, y, right, y);
        }
        if (layout.TitleOffset() == 1) {
            painter.setPen(FixedLineColor);
            painter.drawLine(0, titleHeight, right, titleHeight);
        }
    }
}

// Answers the full text of a title or data cell that is too narrow for it, and an empty string in
// all other cases.
QString TDBGridEh::CellToolTip(const QPoint& point) const
{
    const TGridLayout layout = Layout();
    const TGridCoord coord = layout.HitTest(point);
    if (coord.X < IndicatorOffset() || coord.Y < 0)
        return {};
    TColumnEh* column = ColumnOfCol(coord.X);
    const QRect rect = layout.CellRect(coord);
    if (column == nullptr || column->Checkboxes() || rect.isEmpty())
        return {};
    QString text;
    QFont font;
    // The same width the paint leaves for the text: a cell 100 wide gives 96, a title with a sort
    // marker 85.
    int room = rect.width() - 2 * TextMargin;
    if (coord.Y < TitleOffset()) {
        text = column->Title()->Caption();
        font = d->TitleFont;
        if (column->Title()->SortMarker() != smNoneEh)
            room -= MarkerRoom;
    } else {
        if (column->WordWrap())
            return {};
        TDataSet* dataSet = DataSet();
        const int recNo = layout.RecordOfDataRow(coord.Y - TitleOffset());
        if (dataSet == nullptr || recNo < 1)
            return {};
        // Makes the record under the pointer active, so the column gives that row's text and not
        // the current record's.
        const TActiveRecordScope scope(dataSet, recNo);
        if (!scope.Valid())
            return {};
        TColCellParamsEh params;
        params.Font = this->font();
        try {
            column->GetColCellParams(params);
        } catch (...) {
            return {};   // a failing cell event is reported by the paint, not by a tool tip
        }
        text = params.Text;
        font = params.Font;
    }
    // A text exactly as wide as the room is not elided, hence the strict comparison.
    return QFontMetrics(font).horizontalAdvance(text) > room ? text : QString();
}

bool TDBGridEh::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = CellToolTip(help->pos());
        // Hiding removes the tip of the cell the pointer was over before. The cell's rectangle
        // passed to showText lets Qt close the tip once the pointer leaves that cell.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            // Cell texts are the server's: shown as they are, never as markup.
            QToolTip::showText(help->globalPos(), PlainToolTip(text), viewport(),
                               CellRect(MouseCoord(help->pos().x(), help->pos().y())));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
