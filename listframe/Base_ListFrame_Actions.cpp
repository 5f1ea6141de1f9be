// TBaseListFrame: record actions, refresh, double click, copy keys, bringing to the front.
#include "Base_ListFrame.h"

#include "ListFrameWalk_p.h"

#include "TAction.h"
#include "TActionList.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "TForm.h"
#include "TMenuItem.h"
#include "VariantList.h"

#include <QClipboard>
#include <QScopedValueRollback>
#include <QCursor>
#include <QGuiApplication>

namespace {

// The virtual-key code of the letter C.
constexpr int VK_C = 67;

// What a double click runs for one popup menu entry while the entry is visible: its action,
// else its click handler, else the fallback action.
void RunMenuEntry(TMenuItem* Item, TAction* Fallback)
{
    if (!Item || !Item->Visible())
        return;
    if (TAction* action = Item->Action())
        action->Execute();
    else if (Item->OnClick().Assigned())
        Item->OnClick()(Item);
    else if (Fallback)
        Fallback->Execute();
}

void CopyToClipboard(const QString& Text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Text);
}

// Raises a record event for the target record and reloads on it when the owner says the data
// changed.
void RunRecordEvent(TBaseListFrame& Frame, const TEditNodeEvent& Event, const Variant& nodeID)
{
    if (!Event.Assigned())
        return;
    if (nodeID.IsEmptyOrNull())
        return;
    if (Event(nodeID))
        Frame.RefreshList(nodeID);
}

} // namespace

// ---- Record actions ----

Variant TBaseListFrame::TargetNodeID()
{
    if (FDoubleClickTarget)
        return *FDoubleClickTarget;
    if (MultiSelect())
        return FSelection->Count() > 0 ? FSelection->Get(0) : Variant::Null();
    return GetCurrentNodeID();
}

void TBaseListFrame::acAddExecute(QObject* Sender)
{
    if (!FOnAddNode.Assigned())
        return;
    Variant nodeID = Variant::Null();
    if (FOnAddNode(nodeID))
        RefreshList(nodeID);
}

void TBaseListFrame::acOpenExecute(QObject* Sender)
{
    if (!FOnOpenNode.Assigned())
        return;
    const Variant nodeID = TargetNodeID();
    if (nodeID.IsEmptyOrNull())
        return;
    FOnOpenNode(nodeID);
}

void TBaseListFrame::acEditExecute(QObject* Sender)
{
    RunRecordEvent(*this, FOnEditNode, TargetNodeID());
}

void TBaseListFrame::acDelExecute(QObject* Sender)
{
    RunRecordEvent(*this, FOnDelNode, TargetNodeID());
}

void TBaseListFrame::acVerifyExecute(QObject* Sender)
{
    RunRecordEvent(*this, FOnVerifyNode, TargetNodeID());
}

void TBaseListFrame::acUndoExecute(QObject* Sender)
{
    RunRecordEvent(*this, FOnUndoNode, TargetNodeID());
}

void TBaseListFrame::acUnVerifyExecute(QObject* Sender)
{
    RunRecordEvent(*this, FOnUnVerifyNode, TargetNodeID());
}

void TBaseListFrame::acRefreshExecute(QObject* Sender)
{
    RefreshFrame();
}

void TBaseListFrame::acCloseExecute(QObject* Sender)
{
    // The form that holds the frame, even when it sits inside another form or a host's
    // window: that form is what the user closes, and it decides through its close query.
    TForm* form = nullptr;
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* found = qobject_cast<TForm*>(w))
            form = found;
    if (form)
        form->close();
}

void TBaseListFrame::acSelectUpdate(QObject* Sender)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (!action)
        return;
    action->SetEnabled(DataSetHasRecords(dsData->DataSet()) && action->OnExecute().Assigned()
                       && (!GetMultiSelect() || FSelection->Count() > 0 || FDoubleClickTarget));
}

void TBaseListFrame::RefreshFrame()
{
    RefreshList(Variant::Null());
    if (GetMultiSelect() && FSelection->Count() == 0) {
        const Variant current = GetCurrentNodeID();
        if (!current.IsEmptyOrNull())
            FSelection->Add(current);
    }
}

void TBaseListFrame::SetOnOpenNode(const TEditNodeEvent& Value)
{
    FOnOpenNode = Value;
    if (!FOnOpenNode.Assigned())
        return;
    acOpen->SetVisible(true);
    Nac_Sep1->SetVisible(true);
    NacOpen->SetDefault(true);
}

// ---- Grid ----

void TBaseListFrame::GridListDblClick(QObject* Sender)
{
    const QPoint point = DBGridEh1->ClientFromGlobal(QCursor::pos());
    const TGridCoord cell = DBGridEh1->MouseCoord(point.x(), point.y());
    if (cell.X < 0 || cell.Y < DBGridEh1->TitleOffset())
        return;
    // With MultiSelectEx the first press only added the row to (or took it from) the
    // selection; the user still means the row that was double-clicked, which that press made
    // current, not the first one selected. A press that left nothing selected leaves the
    // record actions nothing to act on, as any empty selection does.
    const bool actOnClickedRow = FMultiSelectEx && GetMultiSelect() && FSelection->Count() > 0;
    const QScopedValueRollback<std::optional<Variant>> target(
        FDoubleClickTarget, actOnClickedRow ? std::optional(GetCurrentNodeID()) : std::nullopt);
    RunMenuEntry(NacEdit, acEdit);
    RunMenuEntry(NacOpen, acOpen);
}

void TBaseListFrame::DBGridEh1KeyDown(QObject* Sender, int& Key, TShiftState Shift)
{
    if (Key != VK_C || !(Shift & ssCtrl) || !DataSetHasRecords(dsData->DataSet()))
        return;
    const TColumnEh* column = DBGridEh1->SelectedColumn();
    if (!column)
        return;
    if (Shift & ssShift) {
        CopyToClipboard(column->DisplayText());
        return;
    }
    if (const TField* field = column->Field())
        CopyToClipboard(field->DisplayText());
}

// ---- Bringing to the front ----

void TBaseListFrame::SetZOrder(bool TopMost)
{
    TFrame::SetZOrder(TopMost);
    if (!TopMost)
        return;
    if (isVisible() && isEnabled())
        setFocus();
    TForm* form = TForm::FormOf(this);
    if (!form)
        return;
    for (int i = 1; i < form->ActionListCount(); ++i) {
        TActionList* list = form->ActionList(i);
        if (list && list->parent() == this)
            form->MoveActionList(i, 0);
    }
}
