// TBaseListFrame: verify and undo modes (status columns, action visibility).
#include "Base_ListFrame.h"

#include "DelimitedText.h"
#include "TAction.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "vqPubUtils.h"

namespace {

const QString StatusFieldName = QStringLiteral("L_XGBZ");
const QString MakerFieldName = QStringLiteral("VC_MAKER");
const QString VerifierFieldName = QStringLiteral("VC_FHR");
const QString UserDictionary = QStringLiteral("用户列表");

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
        // An owner's own column of one of these fields is used as it is, and stays the
        // owner's when verify mode goes.
        FVerifyAddedColumns.clear();
        for (const QString& name : {StatusFieldName, MakerFieldName, VerifierFieldName})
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
        if (DBGridEh1->FrozenCols() > 0)
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() - 1);
    }
    acVerify->SetVisible(FVerifyEnabled);
    acUndo->SetVisible(FVerifyEnabled && FVerifyModes.Contains(vmUndo));
    acUnVerify->SetVisible(FVerifyEnabled && FVerifyModes.Contains(vmUnVerify));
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
