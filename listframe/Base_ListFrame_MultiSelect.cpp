// TBaseListFrame: multi-select with a check-box column, and the frame's cell painting.
#include "Base_ListFrame.h"

#include "ListFrameWalk_p.h"

#include "PaintCheckBox.h"
#include "Recordset.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "VariantList.h"

#include <QPainter>
#include <algorithm>
#include <exception>
#include <vector>

namespace {

const QString SelectFieldName = QStringLiteral("_Select");
const QString SelectColumnSpec = QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=0");

bool IsSelectColumn(const TColumnEh* Column)
{
    // The field name is compared exactly: the frame made the column with this name.
    return Column && Column->FieldName() == SelectFieldName;
}

void Repaint(TDBGridEh* Grid)
{
    Grid->viewport()->update();
}

// Walks a data set that is not an ADO data set with its controls disabled, and goes back to
// the record it stood on, also when the walk is left by an error.
class TRestorePositionGuard {
public:
    explicit TRestorePositionGuard(TDataSet* DataSet) : FDataSet(DataSet), FBookmark(DataSet->GetBookmark())
    {
        FDataSet->DisableControls();
    }
    ~TRestorePositionGuard()
    {
        try {
            if (!FBookmark.IsNull() && FDataSet->BookmarkValid(FBookmark))
                FDataSet->GotoBookmark(FBookmark);
        } catch (...) {
            // Going back is best effort: the record may have gone; the controls come back anyway.
        }
        FDataSet->EnableControls();
    }
    TRestorePositionGuard(const TRestorePositionGuard&) = delete;
    TRestorePositionGuard& operator=(const TRestorePositionGuard&) = delete;

private:
    TDataSet* FDataSet;
    TBookmark FBookmark;
};

// Adds a walked record's node ID when the owner lets it be selected.
void AddIfSelectable(const TCanSelectEvent& CanSelectEvent, TVariantList& Selection, const Variant& NodeID)
{
    bool canSelect = true;
    if (CanSelectEvent.Assigned())
        CanSelectEvent(NodeID, canSelect);
    if (canSelect)
        Selection.Add(NodeID);
}

// Adds the records with record numbers Lo..Hi, in the order the grid shows them.
void SelectRange(TDataSet* DataSet, const QStringList& Names, int Lo, int Hi, const TCanSelectEvent& CanSelectEvent,
                 TVariantList& Selection)
{
    if (Lo < 1 || Lo > DataSet->RecordCount())
        return;
    if (auto* ado = qobject_cast<TCustomADODataSet*>(DataSet); ado && ado->Recordset()) {
        // A clone with the data set's filter and then its sort holds the rows as the grid shows
        // them, so the range is the one the user sees; the data set itself does not move.
        const Recordset& source = *ado->Recordset();
        const std::shared_ptr<Recordset> clone = source.Clone(adLockReadOnly);
        clone->SetFilter(source.Filter());
        clone->SetSort(source.Sort());
        if (Lo > clone->RecordCount())
            return;
        clone->SetAbsolutePosition(Lo);
        const TNodeIDReader reader(Names, *clone);
        while (!clone->Eof()) {
            const int position = clone->AbsolutePosition();
            if (position < 1 || position > Hi)
                break;
            AddIfSelectable(CanSelectEvent, Selection, reader.Read());
            clone->MoveNext();
        }
        return;
    }
    TRestorePositionGuard restore(DataSet);
    DataSet->SetRecNo(Lo);
    const TNodeIDReader reader(Names, *DataSet);
    while (!DataSet->Eof() && DataSet->RecNo() <= Hi) {
        AddIfSelectable(CanSelectEvent, Selection, reader.Read());
        DataSet->Next();
    }
}

// Adds every record the owner lets be selected, in stored order.
void SelectAll(TDataSet* DataSet, const QStringList& Names, const TCanSelectEvent& CanSelectEvent,
               TVariantList& Selection)
{
    if (auto* ado = qobject_cast<TCustomADODataSet*>(DataSet); ado && ado->Recordset()) {
        const Recordset& source = *ado->Recordset();
        const std::shared_ptr<Recordset> clone = source.Clone(adLockReadOnly);
        clone->SetFilter(source.Filter());
        const int count = clone->RecordCount();
        if (count <= 0)
            return;
        // The node IDs go into the selection in one batch, which it indexes in one pass; what
        // was gathered before an error of the owner's handler is selected all the same.
        const TNodeIDReader reader(Names, *clone);
        std::vector<Variant> selectable;
        selectable.reserve(static_cast<size_t>(count));
        try {
            for (int position = 1; position <= count; ++position) {
                Variant nodeID = reader.ReadAt(position);
                bool canSelect = true;
                if (CanSelectEvent.Assigned())
                    CanSelectEvent(nodeID, canSelect);
                if (canSelect)
                    selectable.push_back(std::move(nodeID));
            }
        } catch (...) {
            Selection.AddAll(std::move(selectable));
            throw;
        }
        Selection.AddAll(std::move(selectable));
        return;
    }
    TRestorePositionGuard restore(DataSet);
    DataSet->First();
    const TNodeIDReader reader(Names, *DataSet);
    while (!DataSet->Eof()) {
        AddIfSelectable(CanSelectEvent, Selection, reader.Read());
        DataSet->Next();
    }
}

// Repaints the grid when it goes out of scope, however the walk before it ended.
struct TRepaintGuard {
    TDBGridEh* Grid;
    ~TRepaintGuard() { Repaint(Grid); }
};

} // namespace

void TBaseListFrame::SetMultiSelect(bool Value)
{
    if (Value == GetMultiSelect())
        return;
    FAnchorRow = -1;
    if (Value) {
        FSelection = std::make_unique<TVariantList>();
        TColumnEh* column = ColumnByFieldName(SelectFieldName, true);
        ApplyColumnSpec(column, SelectColumnSpec);
        column->SetOnGetCellParams(TGetColCellParamsEventEh(this, &TBaseListFrame::SelectColumnGetCellParams));
        DBGridEh1->SetOnTitleClick(TTitleClickEvent(this, &TBaseListFrame::GridTitleClick));
        DBGridEh1->SetOnMouseDown(TMouseEvent(this, &TBaseListFrame::GridMouseDown));
        if (DBGridEh1->FrozenCols() > 0)
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
        const Variant current = GetCurrentNodeID();
        if (!current.IsEmptyOrNull())
            FSelection->Add(current);
    } else {
        FSelection.reset();
        if (DBGridEh1->OnTitleClick().BelongsTo(this))
            DBGridEh1->SetOnTitleClick({});
        if (DBGridEh1->OnMouseDown().BelongsTo(this))
            DBGridEh1->SetOnMouseDown({});
        delete ColumnByFieldName(SelectFieldName, false);
        if (DBGridEh1->FrozenCols() > 0)
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() - 1);
    }
    Repaint(DBGridEh1);
}

void TBaseListFrame::SelectColumnGetCellParams(QObject* Sender, bool EditMode, TColCellParamsEh& Params)
{
    if (!GetMultiSelect())
        return;
    Params.CheckState = FSelection->IndexOf(GetCurrentNodeID()) >= 0 ? cbChecked : cbUnchecked;
}

void TBaseListFrame::GridDrawColumnCell(QObject* Sender, const QRect& Rect, int DataCol, TColumnEh* Column,
                                        TGridDrawState State)
{
    QPainter* canvas = DBGridEh1->Canvas();
    if (!canvas || !Column)
        return;
    // The grid draws its data cells flat, never three-dimensionally: the margin is 2 pixels
    // across, and 2 down (1 when the grid is flat).
    const QRect cell = Rect;
    const int marginX = 2;
    const int marginY = DBGridEh1->Flat() ? 1 : 2;
    canvas->fillRect(cell, canvas->brush());

    if (!Column->Checkboxes()) {
        int flags = 0;
        switch (Column->Alignment()) {
        case taRightJustify: flags |= Qt::AlignRight; break;
        case taCenter: flags |= Qt::AlignHCenter; break;
        default: flags |= Qt::AlignLeft; break;
        }
        flags |= Column->WordWrap() ? (Qt::AlignTop | Qt::TextWordWrap) : (Qt::AlignVCenter | Qt::TextSingleLine);
        const QRect textRect = cell.adjusted(marginX, marginY, -marginX, -marginY);
        // A line too long for the cell ends in "…" (the grid's tool tip shows it whole).
        const QString text = Column->WordWrap()
            ? Column->DisplayText()
            : canvas->fontMetrics().elidedText(Column->DisplayText(), Qt::ElideRight, textRect.width());
        canvas->drawText(textRect, flags, text);
        return;
    }

    const QRect box = CenteredCheckBoxRect(cell);
    bool canSelect = true;
    if (GetMultiSelect() && FOnCanSelect.Assigned() && IsSelectColumn(Column))
        FOnCanSelect(GetCurrentNodeID(), canSelect);
    if (canSelect) {
        TColCellParamsEh params;
        params.State = State;
        Column->GetColCellParams(params);
        PaintCheckBox(canvas, box, params.CheckState == cbChecked, true, DBGridEh1->Flat());
    } else {
        PaintCheckBox(canvas, box, false, false, DBGridEh1->Flat());
    }
}

void TBaseListFrame::GridMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TDataSet* dataSet = dsData->DataSet();
    // Without a look field records have no node IDs to select.
    if (!DataSetHasRecords(dataSet) || !GetMultiSelect() || FLookField.isEmpty())
        return;
    const TGridCoord cell = DBGridEh1->MouseCoord(X, Y);
    if (cell.X < 0 || cell.Y < DBGridEh1->TitleOffset())
        return;
    const TColumnEh* column = DBGridEh1->ColumnOfCol(cell.X);
    const int rec = dataSet->RecNo();
    const bool inSelectColumn = IsSelectColumn(column);

    const auto askCanSelect = [this](const Variant& NodeID) {
        bool canSelect = true;
        if (FOnCanSelect.Assigned())
            FOnCanSelect(NodeID, canSelect);
        return canSelect;
    };

    const bool exactlyCtrlLeft = Button == mbLeft && Shift == (ssCtrl | ssLeft);
    if (inSelectColumn || exactlyCtrlLeft) {
        if (!inSelectColumn)
            FAnchorRow = rec;
        const Variant nodeID = GetCurrentNodeID();
        if (!askCanSelect(nodeID))
            return;
        const int position = FSelection->IndexOf(nodeID);
        if (position >= 0)
            FSelection->Delete(position);
        else
            FSelection->Add(nodeID);
        Repaint(DBGridEh1);
        return;
    }

    if (Button == mbLeft && (Shift & ssShift)) {
        if (FAnchorRow < 0) {
            FAnchorRow = rec;
            return;
        }
        FSelection->Clear();
        // An error of the walk leaves a shorter range, shown all the same.
        const TRepaintGuard repaint{DBGridEh1};
        SelectRange(dataSet, NodeIDFieldNames(*this), std::min(rec, FAnchorRow), std::max(rec, FAnchorRow),
                    FOnCanSelect, *FSelection);
        return;
    }

    if (Button != mbLeft) {
        FAnchorRow = -1;
        return;
    }

    FAnchorRow = rec;
    const Variant nodeID = GetCurrentNodeID();
    if (!askCanSelect(nodeID))
        return;
    if (FMultiSelectEx) {
        const int position = FSelection->IndexOf(nodeID);
        if (position >= 0)
            FSelection->Delete(position);
        else
            FSelection->Add(nodeID);
    } else {
        FSelection->Clear();
        FSelection->Add(nodeID);
    }
    Repaint(DBGridEh1);
}

void TBaseListFrame::GridTitleClick(TColumnEh* Column)
{
    if (!GetMultiSelect() || !IsSelectColumn(Column))
        return;
    FAnchorRow = -1;
    if (FSelection->Count() > 0) {
        FSelection->Clear();
        Repaint(DBGridEh1);
        return;
    }
    TDataSet* dataSet = dsData->DataSet();
    if (!dataSet || !dataSet->Active() || FLookField.isEmpty())
        return;
    const TRepaintGuard repaint{DBGridEh1};
    SelectAll(dataSet, NodeIDFieldNames(*this), FOnCanSelect, *FSelection);
}

void TBaseListFrame::ValidateSelection()
{
    if (!GetMultiSelect())
        return;
    TDataSet* dataSet = dsData->DataSet();
    if (!dataSet || !dataSet->Active() || FLookField.isEmpty()) {
        FSelection->Clear();
        return;
    }
    // Decide for every position first and rebuild the list once: deleting positions one by
    // one would renumber the rest of the list each time.
    const int count = FSelection->Count();
    std::vector<char> keep(static_cast<size_t>(count), 1);
    std::exception_ptr error;
    const QString keyFields = LocateKeyFields();
    for (int i = count - 1; i >= 0; --i) {
        const Variant& nodeID = FSelection->Get(i);
        if (!dataSet->Locate(keyFields, nodeID, loCaseInsensitive)) {
            keep[static_cast<size_t>(i)] = 0;
            continue;
        }
        if (error || !FOnCanSelect.Assigned())
            continue;
        bool canSelect = true;
        try {
            FOnCanSelect(nodeID, canSelect);
        } catch (...) {
            // Keep pruning what the data set no longer holds, then let the error go on.
            error = std::current_exception();
        }
        if (!canSelect)
            keep[static_cast<size_t>(i)] = 0;
    }
    if (std::find(keep.begin(), keep.end(), 0) != keep.end()) {
        TVariantList kept;
        for (int i = 0; i < count; ++i)
            if (keep[static_cast<size_t>(i)])
                kept.Add(FSelection->Get(i));
        *FSelection = std::move(kept);
    }
    if (error)
        std::rethrow_exception(error);
}
