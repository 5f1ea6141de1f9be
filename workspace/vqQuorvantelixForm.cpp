// TvqQuorvantelixForm: its components, creation, showing and destruction, the selection
// option, the list request and the host contract.
#include "vqQuorvantelixForm.h"

#include "TBusyScope.h"
#include "ui_vqQuorvantelixForm.h"

#include "ActionLink.h"
#include "Base_ListFrame.h"
#include "ClientAlign.h"
#include "Exception.h"
#include "FormFonts.h"
#include "FormModuleInfo.h"
#include "HostMessage.h"
#include "ListReportActions.h"
#include "NodeChangeGuard.h"
#include "StandardImages.h"
#include "TAction.h"
#include "TActionList.h"
#include "TApplication.h"
#include "TBusyScope.h"
#include "TImageList.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "Vqiniutils.h"
#include "WidgetHooks.h"
#include "XMLOperator.h"
#include "YwlbNode.h"
#include "vqComboBook.h"
#include "vqPubUtils.h"
#include "vqHistoryForm.h"
#include "vqQuorvantelixSysm.h"
#include "vqfCommonCalendar.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using F = TvqQuorvantelixForm;

// The actions of actlst1 as the form resource defines them.
struct ActionDef {
    TAction* TvqQuorvantelixForm::*Member;
    const char* Name;
    const char16_t* Caption;
    void (TvqQuorvantelixForm::*OnExecute)(QObject*);
    void (TvqQuorvantelixForm::*OnUpdate)(QObject*);
};

const ActionDef kActions[] = {
    {&F::actWC, "actWC", u"当日账务完成", &F::actWCExecute, &F::actWCUpdate},
    {&F::actQR, "actQR", u"确认切换", &F::actQRExecute, &F::actQRUpdate},
    {&F::actCX, "actCX", u"撤销切换", &F::actCXExecute, &F::actCXUpdate},
    {&F::actHistory, "actHistory", u"操作记录", &F::actHistoryExecute, &F::actHistoryUpdate},
};

// The items of PopupMenu1: both invert their own tick and share group index 1.
struct MenuItemDef {
    TMenuItem* TvqQuorvantelixForm::*Member;
    const char* Name;
    const char16_t* Caption;
    const char16_t* Hint;
    bool Checked;
};

const MenuItemDef kMenuItems[] = {
    {&F::N_SingleSelect, "N_SingleSelect", u"单选", u"", true},
    {&F::N_MultiSelect, "N_MultiSelect", u"多选", u"多选模式，支持评量删除、撤销、复核", false},
};

constexpr int kSelectOptionGroup = 1;

const QString& SingleSelectCaption()
{
    static const QString caption = QStringLiteral("单选");
    return caption;
}

const QString& MultiSelectCaption()
{
    static const QString caption = QStringLiteral("多选");
    return caption;
}

} // namespace

TvqQuorvantelixForm::TvqQuorvantelixForm(TApplication* AOwner)
    : TForm(AOwner)
    , ui(std::make_unique<Ui::vqQuorvantelixForm>())
{
    ui->setupUi(this);
    BuildComponents();
    ApplyFonts();
    ConnectHandlers();
    FormCreate(this);
}

TvqQuorvantelixForm::~TvqQuorvantelixForm()
{
    BeginDestroy();
    // Nothing may leave a destructor: a failing ini write is reported and the form goes on
    // being freed.
    SafeCall([this] { FormDestroy(this); }, this);
    // The controls that are taken apart after this must not reach the form's handlers.
    QObject::disconnect(tvYwlb, nullptr, this, nullptr);
    QObject::disconnect(tvYwlb->selectionModel(), nullptr, this, nullptr);
    cb_ztbh->SetOnChange({});
    for (TAction* action : actlst1->Actions()) {
        action->SetOnExecute({});
        action->SetOnUpdate({});
    }
}

// ---- Components

void TvqQuorvantelixForm::BuildComponents()
{
    ToolBar1 = ui->ToolBar1;
    BtnOpen = ui->BtnOpen;
    btnVerify = ui->btnVerify;
    ToolButton3 = ui->ToolButton3;
    btnAdd = ui->btnAdd;
    btnEdit = ui->btnEdit;
    btnDel = ui->btnDel;
    btnUndo = ui->btnUndo;
    ToolButton1 = ui->ToolButton1;
    btnRefresh = ui->btnRefresh;
    btnFind = ui->btnFind;
    btnSelectOption = ui->btnSelectOption;
    ToolButton5 = ui->ToolButton5;
    btnExcel = ui->btnExcel;
    btnPrint = ui->btnPrint;
    ToolButton8 = ui->ToolButton8;
    btnClose = ui->btnClose;
    ToolButton9 = ui->ToolButton9;
    btnHistory = ui->btnHistory;
    Panel2 = ui->Panel2;
    Label2 = ui->Label2;
    cb_ztbh = ui->cb_ztbh;
    lbl1 = ui->lbl1;
    dtpQhrq = ui->dtpQhrq;
    btnWC = ui->btnWC;
    btnQR = ui->btnQR;
    btnCX = ui->btnCX;
    lblWHSM = ui->lblWHSM;
    Panel1 = ui->Panel1;
    Panel3 = ui->Panel3;
    Label1 = ui->Label1;
    tvYwlb = ui->tvYwlb;

    setBackgroundRole(QPalette::Button);

    ImageList = StandardImages::WorkspaceToolBar(this);
    ImageList->setObjectName(QStringLiteral("ImageList"));
    for (QToolButton* button : ToolBar1->findChildren<QToolButton*>()) {
        const QVariant index = button->property("ImageIndex");
        if (index.isValid())
            button->setIcon(ImageList->Icon(index.toInt()));
    }

    ilTreeView = StandardImages::NavigationTree(this);
    ilTreeView->setObjectName(QStringLiteral("ilTreeView"));

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const MenuItemDef& def : kMenuItems) {
        auto* item = new TMenuItem(QString::fromUtf16(def.Caption), PopupMenu1);
        item->setObjectName(QString::fromLatin1(def.Name));
        item->SetHint(QString::fromUtf16(def.Hint));
        item->SetAutoCheck(true);
        item->SetGroupIndex(kSelectOptionGroup);
        item->SetChecked(def.Checked);
        item->SetOnClick(TNotifyEvent(this, &TvqQuorvantelixForm::N_SelectOptionClick));
        PopupMenu1->Items()->Add(item);
        this->*def.Member = item;
    }
    btnSelectOption->setMenu(PopupMenu1->Menu());

    actlst1 = new TActionList(this);
    actlst1->setObjectName(QStringLiteral("actlst1"));
    for (const ActionDef& def : kActions) {
        TAction* action = actlst1->AddAction(QString::fromLatin1(def.Name), QString::fromUtf16(def.Caption));
        action->SetHint(action->Caption());
        action->SetOnExecute(TNotifyEvent(this, def.OnExecute));
        action->SetOnUpdate(TNotifyEvent(this, def.OnUpdate));
        this->*def.Member = action;
    }
    for (QPushButton* button : {btnWC, btnQR, btnCX})
        LinkAction(button, actlst1->FindByName(button->property("Action").toString()));
    actHistory->SetImageIndex(btnHistory->property("ImageIndex").toInt());
    LinkAction(btnHistory, actHistory, ImageList);

    // The link follows the right edge, but never onto the last switch button.
    AnchorTopRight(lblWHSM, Panel2->property("DesignWidth").toInt(), btnCX);

    // The lists fill the space right of the navigation panel, below the bars.
    ui->ClientLayout->addLayout(MakeClientArea(this), 1);

    // Only nodes that stand for a list may become the selected one.
    QItemSelectionModel* original = tvYwlb->selectionModel();
    tvYwlb->setSelectionModel(new NodeChangeGuard(tvYwlb->model(), tvYwlb, [this](const QModelIndex& index) {
        bool allow = true;
        tvYwlbChanging(tvYwlb, tvYwlb->itemFromIndex(index), allow);
        return allow;
    }));
    delete original;
}

void TvqQuorvantelixForm::ApplyFonts()
{
    // The resources ask for "宋体" at height -12; where it is missing another Chinese font
    // stands in.
    setFont(SongTiFont(12));
    QFont link = SongTiFont(12);
    link.setUnderline(true);
    lblWHSM->setFont(link);
}

void TvqQuorvantelixForm::ConnectHandlers()
{
    SetOnShow(TNotifyEvent(this, &TvqQuorvantelixForm::FormShow));
    cb_ztbh->SetOnChange(TNotifyEvent(this, &TvqQuorvantelixForm::cb_ztbhChange));
    // A choice that leaves the value as it was fires no change.
    connect(cb_ztbh->ComboBox(), &QComboBox::activated, this, [this] { SafeCall([this] { ChooserActivated(); }, cb_ztbh); });
    connect(btnSelectOption, &QToolButton::clicked, this,
            [this] { SafeCall([this] { N_SelectOptionClick(btnSelectOption); }, btnSelectOption); });
    OnLabelClick(lblWHSM, [this] { lblWHSMClick(lblWHSM); });

    // The tree's own currentItemChanged follows only the selection model it was made with, so
    // the change is heard from the guard that replaced it.
    connect(tvYwlb->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        QTreeWidgetItem* node = tvYwlb->itemFromIndex(current);
        SafeCall([this, node] { tvYwlbChange(tvYwlb, node); }, tvYwlb);
    });
    // Qt reports a collapse when it is done; a refused one is undone at once.
    connect(tvYwlb, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        bool allow = true;
        tvYwlbCollapsing(tvYwlb, item, allow);
        if (!allow) {
            const QSignalBlocker quiet(tvYwlb);
            tvYwlb->expandItem(item);
        }
    });
}

// ---- Creation, showing, destruction

void TvqQuorvantelixForm::FormCreate(QObject* Sender)
{
    CreateReportActions();
    // Each setting that cannot be read (an ini file that is no file) is reported, and the
    // next one is still read.
    SafeCall([this] { ReadSelectOption(); }, this);
    FVerifyEnabled = false;
    SafeCall([this] { dtpQhrq->SetDate(CurrentAccountDate()); }, this);
    FSwitchDateParam.clear();
    FSwitchDateParamKnown = false;
}

void TvqQuorvantelixForm::CreateReportActions()
{
    actReportPrint = MakeListPrintAction(this, btnPrint, ImageList);
    actExportExcel = MakeListExportAction(this, btnExcel, ImageList);
}

void TvqQuorvantelixForm::BindReportActions(TBaseListFrame* list, const QString& caption)
{
    BindListReportActions(actReportPrint, actExportExcel, list->DBGridEh1, caption);
}

void TvqQuorvantelixForm::ReadSelectOption()
{
    QString moduleName;
    QString section;
    if (!GetFormModuleInfo(this, moduleName, section))
        return;
    bool singleSelect = true;
    if (!ReadIniValue(IniFilename(), section, SelectOptionKey, singleSelect))
        return;
    N_SingleSelect->SetChecked(singleSelect);
    N_MultiSelect->SetChecked(!singleSelect);
    ShowSelectOption();
}

void TvqQuorvantelixForm::ShowSelectOption()
{
    btnSelectOption->setText(N_SingleSelect->Checked() ? SingleSelectCaption() : MultiSelectCaption());
}

void TvqQuorvantelixForm::FormShow(QObject* Sender)
{
    BuildNavigationTree();
    tvYwlbChange(tvYwlb, tvYwlb->currentItem());
}

void TvqQuorvantelixForm::FormDestroy(QObject* Sender)
{
    QString moduleName;
    QString section;
    if (!GetFormModuleInfo(this, moduleName, section))
        return;
    // The user's choice would otherwise be lost without a word.
    const QString fileName = IniFilename();
    if (!WriteIniValue(fileName, section, SelectOptionKey, N_SingleSelect->Checked()))
        throw Exception(QStringLiteral("单选/多选的设置无法保存到配置文件 %1").arg(fileName));
}

// ---- The selection option

void TvqQuorvantelixForm::N_SelectOptionClick(QObject* Sender)
{
    if (Sender == btnSelectOption)
        N_SingleSelect->SetChecked(!N_SingleSelect->Checked());
    else
        N_SingleSelect->SetChecked(Sender == N_SingleSelect);
    N_MultiSelect->SetChecked(!N_SingleSelect->Checked());
    btnSelectOption->setDown(false);
    ShowSelectOption();

    const bool multiSelect = N_MultiSelect->Checked();
    for (QTreeWidgetItemIterator it(tvYwlb); *it; ++it) {
        auto* node = dynamic_cast<TYwlbNode*>(*it);
        if (node && node->ListFrame)
            node->ListFrame->SetMultiSelect(multiSelect);
    }
}

void TvqQuorvantelixForm::lblWHSMClick(QObject* Sender)
{
    ShowUsageInstructions();
}

// ---- The chosen account set and the list request

void TvqQuorvantelixForm::cb_ztbhChange(QObject* Sender)
{
    if (Sender == cb_ztbh) {
        // The activation that follows a user's choice belongs to this change.
        FChooserJustChanged = true;
        QMetaObject::invokeMethod(this, [this] { FChooserJustChanged = false; }, Qt::QueuedConnection);
    }
    if (TBaseListFrame* list = SelectedList())
        list->RefreshFrame();
    ReadSwitchDateParam();
}

void TvqQuorvantelixForm::ChooserActivated()
{
    if (FChooserJustChanged || FSwitchDateParamKnown || cb_ztbh->Value().isEmpty())
        return;
    // The same account set chosen again while its switch date is unknown: read both again.
    cb_ztbhChange(nullptr);
}

void TvqQuorvantelixForm::RereadUnknownSwitchDateAfterLoad()
{
    if (FSwitchDateParamKnown || FSwitchDateRereadDue)
        return;
    FSwitchDateRereadDue = true;
    // After the load has shown its records (never inside another call's wait), unless a
    // change handler has read it meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            TBusyScope::WhenIdle(this, [this] {
                if (FSwitchDateRereadDue)
                    ReadSwitchDateParam();
            });
        },
        Qt::QueuedConnection);
}

void TvqQuorvantelixForm::ParamEdtChange(QObject* Sender)
{
    cb_ztbhChange(Sender);
}

void TvqQuorvantelixForm::ReadSwitchDateParam()
{
    FSwitchDateRereadDue = false;
    const QString accountSet = cb_ztbh->Value();
    if (accountSet.isEmpty())
        return;
    QString value;
    // A failed read (its reason has been shown) leaves the switch date unknown rather than
    // "none in force", which would offer actions the server must then refuse.
    FSwitchDateParamKnown = GetAccountSysParam(accountSet.toInt(), SwitchDateParamName, QString(), value) >= 0;
    FSwitchDateParam = FSwitchDateParamKnown ? value : QString();
}

bool TvqQuorvantelixForm::GetListParams(QString& Params)
{
    const QString accountSet = cb_ztbh->Value();
    if (accountSet.isEmpty())
        return false;
    if (Params.isEmpty())
        Params = QStringLiteral("<Params/>");
    TXMLOperator xml(Params);
    xml.SetElement(QString(), QStringLiteral("FundID"), accountSet);
    xml.SetElement(QString(), QStringLiteral("Verify"), FVerifyEnabled ? 1 : 0);
    Params = xml.XmlText();
    // Every load of the list (a refresh among them) is a chance to learn an unknown switch
    // date, as the hint of the switch actions tells the user.
    RereadUnknownSwitchDateAfterLoad();
    return true;
}

// ---- Host contract

void TvqQuorvantelixForm::WMSetAccountSet(THostMessageEvent& Message)
{
    if (Message.WParam != SetAccountSetSubFunction)
        return;
    cb_ztbh->SetValue(QString::number(static_cast<int32_t>(Message.LParam)));
}

bool TvqQuorvantelixForm::event(QEvent* event)
{
    if (event->type() == THostMessageEvent::EventType()) {
        auto* message = static_cast<THostMessageEvent*>(event);
        if (message->Msg == WM_SETACCOUNTSET) {
            // While a business method waits, the message is carried out once it has returned.
            THostMessageEvent held(message->Msg, message->WParam, message->LParam);
            TBusyScope::WhenIdle(this, [this, held]() mutable { SafeCall([this, &held] { WMSetAccountSet(held); }, this); });
            // Handled here in every case: the message never reaches the default handling.
            message->Consumed = true;
            message->accept();
            return true;
        }
    }
    return TForm::event(event);
}

int32_t TvqQuorvantelixForm::QueryInterface(const QUuid& iid, void** object)
{
    static const QUuid IID_IUnknown{0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    if (object == nullptr)
        return E_NOINTERFACE_RESULT;
    if (iid == IID_IModuleForm || iid == IID_IUnknown) {
        *object = static_cast<IModuleForm*>(this);
        return S_OK_RESULT;
    }
    *object = nullptr;
    return E_NOINTERFACE_RESULT;
}

// The host frees the form; reference counts never govern its lifetime.
uint32_t TvqQuorvantelixForm::AddRef()
{
    return static_cast<uint32_t>(-1);
}

uint32_t TvqQuorvantelixForm::Release()
{
    return static_cast<uint32_t>(-1);
}

int32_t TvqQuorvantelixForm::QueryModule()
{
    return 0;
}

void TvqQuorvantelixForm::ReloadModule()
{
    // The rebuild frees the lists: never under a business method that waits for one of them.
    TBusyScope::WhenIdle(this, [this] { BuildNavigationTree(); });
}
