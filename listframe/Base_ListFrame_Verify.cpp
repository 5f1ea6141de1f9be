// TBaseListFrame: verify and undo modes (status columns, action visibility).
#include "Base_ListFrame.h"

#include "DelimitedText.h"
#include "TAction.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "vqPubUtils.h"

#include <algorithm>

namespace {

const QString StatusFieldName = QStringLiteral("L_XGBZ");
const QString MakerFieldName = QStringLiteral("VC_MAKER");
const QString VerifierFieldName = QStringLiteral("VC_FHR");
const QString UserDictionary = QStringLiteral("用户列表");
const QString StatusFieldNames[] = {StatusFieldName, MakerFieldName, VerifierFieldName};

// Shows the users' names in a column that holds user keys. A dictionary that gives nothing
// leaves the column's lists as they are (a fresh column keeps empty lists).
void FillUserLists(TColumnEh* Column)
{
    QStringList codes;
    QStringList captions;
    if (FillDictionary(UserDictionary, &codes, &captions, false) <= 0)
        return;
    Column->SetKeyList(codes);
    Column->SetPickList(captions);
}

} // namespace

void TBaseListFrame::SetVerifyEnabled(bool Value)
{
    const bool enabled = Value && !FVerifyModes.IsEmpty();
    if (enabled == FVerifyEnabled)
        return;
    FVerifyEnabled = enabled;
    if (enabled) {
        // An owner's own column of one of these fields shows verify mode's title and width
        // while the mode is on, and stays the owner's, as the owner made it, when it goes.
        // Its look is taken before any column is added, so that the column it stood in front
        // of is one that outlasts the mode.
        FVerifyOwnerColumns.clear();
        for (const QString& name : StatusFieldNames)
            if (TColumnEh* own = ColumnByFieldName(name, false))
                FVerifyOwnerColumns.append(LookOf(own));
        FVerifyAddedColumns.clear();
        for (const QString& name : StatusFieldNames)
            if (ColumnByFieldName(name, false) == nullptr)
                FVerifyAddedColumns.append(ColumnByFieldName(name, true));
        TColumnEh* status = ColumnByFieldName(StatusFieldName, true);
        ApplyColumnSpec(status, QStringLiteral("Width=30;Title=状态;align=left;Index=")
                                    + (GetMultiSelect() ? QStringLiteral("1") : QStringLiteral("0")));
        status->SetKeyList(ReadDelimitedText(QStringLiteral("1,2,3"), u','));
        status->SetPickList(ReadDelimitedText(QStringLiteral("新增,修改,删除"), u','));

        TColumnEh* maker = ColumnByFieldName(MakerFieldName, true);
        ApplyColumnSpec(maker, QStringLiteral("Width=60;Title=修改人"));
        FillUserLists(maker);

        TColumnEh* verifier = ColumnByFieldName(VerifierFieldName, true);
        ApplyColumnSpec(verifier, QStringLiteral("Width=60;Title=复核人"));
        FillUserLists(verifier);

        if (DBGridEh1->FrozenCols() > 0)
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
    } else {
        for (const QPointer<TColumnEh>& column : std::as_const(FVerifyAddedColumns))
            delete column.data();
        FVerifyAddedColumns.clear();
        // From the right: a column that stood in front of another owner's column goes back
        // once that one is in its place again.
        std::sort(FVerifyOwnerColumns.begin(), FVerifyOwnerColumns.end(),
                  [](const TOwnerColumnLook& a, const TOwnerColumnLook& b) { return a.Index > b.Index; });
        for (const TOwnerColumnLook& look : std::as_const(FVerifyOwnerColumns))
            RestoreLook(look);
        FVerifyOwnerColumns.clear();
        if (DBGridEh1->FrozenCols() > 0)
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() - 1);
    }
    acVerify->SetVisible(FVerifyEnabled);
    acUndo->SetVisible(FVerifyEnabled && FVerifyModes.Contains(vmUndo));
    acUnVerify->SetVisible(FVerifyEnabled && FVerifyModes.Contains(vmUnVerify));
}

TBaseListFrame::TOwnerColumnLook TBaseListFrame::LookOf(TColumnEh* Column) const
{
    TOwnerColumnLook look;
    look.Column = Column;
    look.Index = Column->Index();
    look.Follower = DBGridEh1->Columns()->Items(look.Index + 1);
    look.WasLast = look.Follower.isNull();
    look.Caption = Column->Title()->Caption();
    look.TitleAlignment = Column->Title()->Alignment();
    look.Width = Column->Width();
    look.Alignment = Column->Alignment();
    look.WordWrap = Column->WordWrap();
    look.Checkboxes = Column->Checkboxes();
    look.AutoFitColWidth = Column->AutoFitColWidth();
    look.KeyList = Column->KeyList();
    look.PickList = Column->PickList();
    return look;
}

void TBaseListFrame::RestoreLook(const TOwnerColumnLook& Look)
{
    TColumnEh* column = Look.Column.data();
    if (column == nullptr)
        return;
    column->Title()->SetCaption(Look.Caption);
    column->Title()->SetAlignment(Look.TitleAlignment);
    column->SetWidth(Look.Width);
    // A column that showed what its field gives by itself follows its field again; only an
    // alignment of the owner's own making is set.
    column->RestoreDefaultAlignment();
    if (column->Alignment() != Look.Alignment)
        column->SetAlignment(Look.Alignment);
    column->SetWordWrap(Look.WordWrap);
    column->SetCheckboxes(Look.Checkboxes);
    column->SetAutoFitColWidth(Look.AutoFitColWidth);
    column->SetKeyList(Look.KeyList);
    column->SetPickList(Look.PickList);

    // Back in front of the column it stood in front of; the last column goes back to the end.
    // When that column has gone meanwhile, there is no place to go back to, and it stays.
    if (Look.WasLast) {
        column->SetIndex(DBGridEh1->Columns()->Count() - 1);
        return;
    }
    if (Look.Follower.isNull())
        return;
    const int from = column->Index();
    const int follower = Look.Follower->Index();
    column->SetIndex(from < follower ? follower - 1 : follower);
}

void TBaseListFrame::SetVerifyModes(TVerifyModes Value)
{
    if (Value == FVerifyModes)
        return;
    FVerifyModes = Value;
    if (!FVerifyEnabled)
        return;
    if (Value.IsEmpty()) {
        SetVerifyEnabled(false);
        return;
    }
    acUndo->SetVisible(Value.Contains(vmUndo));
    acUnVerify->SetVisible(Value.Contains(vmUnVerify));
}
