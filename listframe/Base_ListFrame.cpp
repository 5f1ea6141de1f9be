// TBaseListFrame: its components, construction, the binding of the data set (RefreshList),
// reading node IDs, and the colours of the grid's cells.
#include "Base_ListFrame.h"
#include "ui_Base_ListFrame.h"

#include "Recordset.h"
#include "ShortCut.h"
#include "StandardImages.h"
#include "TADODataSet.h"
#include "TAction.h"
#include "TActionList.h"
#include "TColumnEh.h"
#include "TCursorGuard.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "TFieldDef.h"
#include "TImageList.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "TScreen.h"
#include "VariantList.h"
#include "WorkProgress.h"
#include "psADOData.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

// The actions of ActionList1 as the form resource defines them, in list order: name,
// caption, picture, shortcut, visible, enabled and handlers. This table is the one place
// where they are defined; the .ui holds the widgets.
struct ActionDef {
    TAction* TBaseListFrame::*Member;
    const char* Name;
    const char16_t* Caption;
    int ImageIndex;
    int ShortCut;
    bool Visible;
    bool Enabled;
    void (TBaseListFrame::*OnExecute)(QObject*);
    void (TBaseListFrame::*OnUpdate)(QObject*);
};

using F = TBaseListFrame;
const ActionDef kActions[] = {
    {&F::acAdd, "acAdd", u"新建", 2, VK_INSERT, true, true, &F::acAddExecute, nullptr},
    {&F::acOpen, "acOpen", u"查看", 19, VK_RETURN, false, true, &F::acOpenExecute, &F::acSelectUpdate},
    {&F::acEdit, "acEdit", u"编辑", 3, scNone, true, true, &F::acEditExecute, &F::acSelectUpdate},
    {&F::acDel, "acDel", u"删除", 4, VK_DELETE, true, true, &F::acDelExecute, &F::acSelectUpdate},
    {&F::acUndo, "acUndo", u"撤销", 6, scNone, false, false, &F::acUndoExecute, nullptr},
    {&F::acVerify, "acVerify", u"复核", 25, scNone, false, false, &F::acVerifyExecute, nullptr},
    {&F::acUnVerify, "acUnVerify", u"取消复核", 29, scNone, false, false, &F::acUnVerifyExecute, nullptr},
    {&F::acRefresh, "acRefresh", u"刷新", 11, VK_F5, true, true, &F::acRefreshExecute, nullptr},
    {&F::acFind, "acFind", u"查找", 21, scCtrl + 'F', true, true, &F::acFindExecute, &F::acFindUpdate},
    {&F::acClose, "acClose", u"关闭", 12, scNone, true, true, &F::acCloseExecute, nullptr},
};

// The items of PopupMenu1, top to bottom: an item linked to an action, or a separator line
// with its own visibility.
struct MenuItemDef {
    TMenuItem* TBaseListFrame::*Member;
    const char* Name;
    TAction* TBaseListFrame::*Action;   // nullptr: a separator "-"
    bool SeparatorVisible;
    bool Default;
};

const MenuItemDef kMenuItems[] = {
    {&F::NacOpen, "NacOpen", &F::acOpen, false, false},
    {&F::NacVerify, "NacVerify", &F::acVerify, false, false},
    {&F::NacUnVerify, "NacUnVerify", &F::acUnVerify, false, false},
    {&F::Nac_Sep1, "Nac_Sep1", nullptr, false, false},
    {&F::NacAdd, "NacAdd", &F::acAdd, false, false},
    {&F::NacEdit, "NacEdit", &F::acEdit, false, true},
    {&F::NacDel, "NacDel", &F::acDel, false, false},
    {&F::NacUndo, "NacUndo", &F::acUndo, false, false},
    {&F::Nac_Sep2, "Nac_Sep2", nullptr, true, false},
    {&F::NacRefresh, "NacRefresh", &F::acRefresh, false, false},
    {&F::NacFind, "NacFind", &F::acFind, false, false},
};

// Row height at 96 pixels per inch.
constexpr int kRowHeightAt96 = 18;

// Cell colours, as the platform writes them: 0x00BBGGRR.
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kHighlight = 0xF6E8DF;   // light blue: red 223, green 232, blue 246
constexpr quint32 kEvenRow = 0xF0FFF5;     // light green: red 245, green 255, blue 240
constexpr quint32 kBlack = 0x000000;
constexpr quint32 kRed = 0x0000FF;

QColor ColorFromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

bool IsOpen(const TDataSet* dataSet) { return dataSet && dataSet->Active(); }
bool HasRecords(const TDataSet* dataSet) { return IsOpen(dataSet) && !dataSet->IsEmpty(); }

// Disables a data set's controls and enables exactly that data set again at the end, also
// when an error passes, and only if it still exists.
class TFrozenControls {
public:
    explicit TFrozenControls(TDataSet* dataSet) : FDataSet(dataSet)
    {
        if (FDataSet)
            FDataSet->DisableControls();
    }
    ~TFrozenControls()
    {
        if (FDataSet)
            FDataSet->EnableControls();
    }
    TFrozenControls(const TFrozenControls&) = delete;
    TFrozenControls& operator=(const TFrozenControls&) = delete;

private:
    QPointer<TDataSet> FDataSet;
};

} // namespace

TBaseListFrame::TBaseListFrame(QWidget* AOwner) : TFrame(AOwner), ui(std::make_unique<Ui::BaseListFrame>())
{
    ui->setupUi(this);
    BuildComponents();

    FSelection.reset();
    FAnchorRow = -1;
    FSavedOnPopup.Clear();
    FVerifyEnabled = false;
    FVerifyModes = TVerifyModes{vmUndo};

    DBGridEh1->SetRowHeight(ScreenPixelsPerInch() * kRowHeightAt96 / 96);
    DBGridEh1->SetOnDrawColumnCell(TDrawColumnCellEvent(this, &TBaseListFrame::GridDrawColumnCell));

    for (TAction* action : ActionList1->Actions()) {
        if (action->Hint().isEmpty() && !action->Caption().isEmpty())
            action->SetHint(action->Caption());
    }
}

TBaseListFrame::~TBaseListFrame()
{
    FSelection.reset();
    FLookFields.clear();
    // The grid may still paint or report while Qt takes the children apart; it must not
    // reach this frame's handlers any more.
    if (DBGridEh1) {
        DBGridEh1->SetOnGetCellParams({});
        DBGridEh1->SetOnDrawColumnCell({});
        DBGridEh1->SetOnDblClick({});
        DBGridEh1->SetOnKeyDown({});
        DBGridEh1->SetOnColumnResized({});
        DBGridEh1->SetOnTitleBtnClick({});
        DBGridEh1->SetOnTitleClick({});
        DBGridEh1->SetOnMouseDown({});
        DBGridEh1->SetDataSource(nullptr);
    }
}

void TBaseListFrame::BuildComponents()
{
    DBGridEh1 = ui->DBGridEh1;

    dsData = new TDataSource(this);
    dsData->setObjectName(QStringLiteral("dsData"));

    ImageList = StandardImages::ListFrame(this);
    ImageList->setObjectName(QStringLiteral("ImageList"));

    ActionList1 = new TActionList(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    ActionList1->SetImages(ImageList);
    for (const ActionDef& def : kActions) {
        TAction* action = ActionList1->AddAction(QString::fromLatin1(def.Name), QString::fromUtf16(def.Caption),
                                                 def.ImageIndex, def.ShortCut);
        action->SetVisible(def.Visible);
        action->SetEnabled(def.Enabled);
        action->SetOnExecute(TNotifyEvent(this, def.OnExecute));
        if (def.OnUpdate)
            action->SetOnUpdate(TNotifyEvent(this, def.OnUpdate));
        this->*def.Member = action;
    }

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->SetImages(ImageList);
    for (const MenuItemDef& def : kMenuItems) {
        auto* item = new TMenuItem(PopupMenu1);
        item->setObjectName(QString::fromLatin1(def.Name));
        if (def.Action) {
            item->SetAction(this->*def.Action);
        } else {
            item->SetCaption(QStringLiteral("-"));
            item->SetVisible(def.SeparatorVisible);
        }
        PopupMenu1->Items()->Add(item);
        if (def.Default)
            item->SetDefault(true);
        this->*def.Member = item;
    }

    QFont titleFont(QStringLiteral("MS Sans Serif"));
    titleFont.setPixelSize(11);
    DBGridEh1->SetDataSource(dsData);
    DBGridEh1->SetPopupMenu(PopupMenu1);
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                          dgConfirmDelete | dgCancelOnExit);
    DBGridEh1->SetOptionsEh(dghFixed3D | dghHighlightFocus | dghClearSelection | dghRowHighlight);
    DBGridEh1->SetTitleFont(titleFont);
    DBGridEh1->SetFooterFont(titleFont);
    DBGridEh1->SetOnDblClick(TNotifyEvent(this, &TBaseListFrame::GridListDblClick));
    DBGridEh1->SetOnGetCellParams(TGetCellParamsEvent(this, &TBaseListFrame::DBGridEh1GetCellParams));
    DBGridEh1->SetOnKeyDown(TKeyEvent(this, &TBaseListFrame::DBGridEh1KeyDown));
}

// ---- The binding of the data set

void TBaseListFrame::RefreshList(Variant NodeID)
{
    if (!FOnRefresh.Assigned())
        return;

    TDataSet* D = dsData->DataSet();
    // Exactly the data set frozen here is thawed at the end, whatever the handler hands back.
    TFrozenControls frozen(IsOpen(D) ? D : nullptr);
    TCursorGuard hourglass(Qt::WaitCursor);
    // A refresh that runs long (a large list) shows how far it is: read, sorted, positioned.
    TWorkProgress progress(window(), QStringLiteral("正在刷新列表"), 3, false);

    int R = -1;
    if (NodeID.IsEmptyOrNull())
        GetCurrentNodeID(NodeID);
    else if (IsOpen(dsData->DataSet()))
        R = dsData->DataSet()->RecNo();

    auto* ado = qobject_cast<TCustomADODataSet*>(D);
    if (FSortEnabled && ado) {
        const QString S = ado->Sort();
        FOnRefresh(D);
        auto* handedBack = qobject_cast<TCustomADODataSet*>(D);
        // A record set that already carries this sort text shows that order; sorting it again
        // would only cost time.
        if (!S.isEmpty() && handedBack && handedBack->Sort() != S)
            handedBack->SetSort(S);
    } else {
        FOnRefresh(D);
    }

    progress.Step(1);
    if (dsData->DataSet() != D)
        dsData->SetDataSet(D);

    if (IsOpen(D))
        FKeysFromRecordset = CheckKeysFromRecordset(D);

    ValidateSelection();
    progress.Step(2);

    if (!IsOpen(D))
        return;
    if (FLookField.isEmpty()) {
        if (TField* first = D->Fields(0))
            SetLookField(first->FieldName());
        return;
    }
    if (NodeID.IsEmptyOrNull() || D->IsEmpty())
        return;
    if (D->Locate(LocateKeyFields(), NodeID, loCaseInsensitive))
        return;
    if (R > 0) {
        TDataSet* bound = dsData->DataSet();
        R = std::min(R, bound->RecordCount());
        if (IsOpen(bound) && R > 0)
            bound->SetRecNo(R);
    }
}

// ---- Node IDs

void TBaseListFrame::GetCurrentNodeID(Variant& NodeID)
{
    NodeID = Variant::Null();
    TDataSet* D = dsData->DataSet();
    if (!HasRecords(D) || FLookField.isEmpty())
        return;
    auto* ado = qobject_cast<TCustomADODataSet*>(D);
    if (FKeysFromRecordset && ado && ado->Recordset()) {
        // The data set's record number is a position in its record set's view (filter, then
        // sort): the key is read there in place, without moving the record set's cursor. The
        // grid asks for the node ID of every painted cell, so nothing is copied per call.
        ReadNodeID(D, ado->Recordset().get(), D->RecNo(), NodeID);
    } else {
        ReadNodeID(D, nullptr, 0, NodeID);
    }
}

void TBaseListFrame::ReadNodeID(TDataSet* DataSet, const Recordset* ARecordset, int Position, Variant& NodeID)
{
    auto valueOf = [&](const QString& name) -> Variant {
        if (ARecordset)
            return ARecordset->ValueAt(ARecordset->Fields().Item(name).Index(), Position);
        return DataSet->FieldByName(name)->Value();
    };
    if (FLookFields.size() == 1) {
        NodeID = valueOf(FLookFields.first());
        return;
    }
    std::vector<Variant> values;
    values.reserve(static_cast<size_t>(FLookFields.size()));
    for (const QString& name : FLookFields)
        values.push_back(valueOf(name));
    NodeID = VarArrayOf(std::move(values));
}

namespace {

// The numeric scale of the record-set column `name` of an ADO data set (0 without one).
int RecordsetScale(const TCustomADODataSet* dataSet, const QString& name)
{
    const std::shared_ptr<Recordset>& recordset = dataSet->Recordset();
    return recordset ? recordset->Fields().Item(name).NumericScale() : 0;
}

} // namespace

bool TBaseListFrame::CheckKeysFromRecordset(TDataSet* DataSet)
{
    auto* ado = qobject_cast<TCustomADODataSet*>(DataSet);
    if (!ado)
        return false;
    // A decimal key with more than 4 places, or a key column the record set hides, is read
    // through the record set.
    if (!FLookField.isEmpty()) {
        for (const QString& name : FLookFields) {
            const TFieldDef* def = DataSet->FieldDefs()->Find(name);
            const bool throughRecordset =
                def->DataType() == ftBCD ? RecordsetScale(ado, name) > 4 : def->HasAttribute(faHiddenCol);
            if (throughRecordset)
                return true;
        }
        return false;
    }
    TField* first = DataSet->Fields(0);
    return first && first->DataType() == ftBCD && RecordsetScale(ado, first->FieldName()) > 4;
}

// ---- Cell colours

void TBaseListFrame::DBGridEh1GetCellParams(QObject* Sender, TColumnEh* Column, QFont& AFont, QColor& FontColor,
                                            QColor& Background, TGridDrawState State)
{
    TDataSet* D = DBGridEh1->DataSet();
    bool highlighted = false;
    if (GetMultiSelect())
        highlighted = FSelection->Count() > 0 && FSelection->IndexOf(GetCurrentNodeID()) >= 0;
    else
        highlighted = (State & gdSelected) != 0 && HasRecords(D);

    Background = ColorFromBgr(kWhite);
    if (highlighted)
        Background = ColorFromBgr(kHighlight);
    else if (IsOpen(D) && D->RecNo() % 2 == 0)
        Background = ColorFromBgr(kEvenRow);

    FontColor = ColorFromBgr(kBlack);
    if (FVerifyEnabled && IsOpen(D)) {
        if (TField* status = D->FindField(QStringLiteral("L_XGBZ")); status && status->AsInteger() != 0)
            FontColor = ColorFromBgr(kRed);
    }
}
