// TvqQuorvantelixForm: the switch workspace, the module's main window. A parameter bar to
// choose the account set and the switch date and to run the three switch actions, a tool bar
// of list operations, and the switch-record list, which the form makes through a (hidden)
// navigation tree.
#pragma once

#include "FrameCreator.h"
#include "IModuleForm.h"
#include "SwitchRules.h"
#include "TForm.h"
#include "Variant.h"
#include "WorkspaceExport.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TApplication;
class TBaseListFrame;
class THostMessageEvent;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TRepExportExcel;
class TRepPrintAction;
class TvqComboBook;
class TvqfDateTimePicker;
class TYwlbNode;
class TvqHistoryForm;

namespace Ui {
class vqQuorvantelixForm;
}

// Caption of the switch actions' message boxes, and of the navigation nodes.
inline const QString SwitchCaption = QStringLiteral("理财产品资管新规分类核算切换");
// The account parameter that holds the switch date in force ("" when none).
inline const QString SwitchDateParamName = QStringLiteral("LCCP_ZGXGFLHSQHRQ");
// Ini key of the single/multi-select choice (true: single select).
inline const QString SelectOptionKey = QStringLiteral("SelectOption");
// Node kind of the switch-record list.
inline constexpr int32_t SwitchListNodeKind = 1001;

class VQ_WORKSPACE_EXPORT TvqQuorvantelixForm : public TForm, public IModuleForm {
    Q_OBJECT
    Q_INTERFACES(IModuleForm)
    Q_PROPERTY(bool VerifyEnabled READ VerifyEnabled)

public:
    // Builds the form from its resource and runs FormCreate; the form is not shown.
    explicit TvqQuorvantelixForm(TApplication* AOwner);
    // Runs FormDestroy, then frees what the form owns (its lists among them).
    ~TvqQuorvantelixForm() override;

    // --- Components ---
    QFrame* ToolBar1 = nullptr;
    QToolButton* BtnOpen = nullptr;
    QToolButton* btnVerify = nullptr;
    QFrame* ToolButton3 = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnUndo = nullptr;
    QFrame* ToolButton1 = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnSelectOption = nullptr;
    QFrame* ToolButton5 = nullptr;
    QToolButton* btnExcel = nullptr;
    QToolButton* btnPrint = nullptr;
    QFrame* ToolButton8 = nullptr;
    QToolButton* btnClose = nullptr;
    // After everything else on the tool bar: the audit trail of the chosen account set.
    QFrame* ToolButton9 = nullptr;
    QToolButton* btnHistory = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    TvqComboBook* cb_ztbh = nullptr;
    QLabel* lbl1 = nullptr;
    TvqfDateTimePicker* dtpQhrq = nullptr;
    QPushButton* btnWC = nullptr;
    QPushButton* btnQR = nullptr;
    QPushButton* btnCX = nullptr;
    QLabel* lblWHSM = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* tvYwlb = nullptr;
    TImageList* ImageList = nullptr;
    TImageList* ilTreeView = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* N_SingleSelect = nullptr;
    TMenuItem* N_MultiSelect = nullptr;
    TActionList* actlst1 = nullptr;
    TAction* actWC = nullptr;
    TAction* actQR = nullptr;
    TAction* actCX = nullptr;
    TAction* actHistory = nullptr;

    // --- Fields ---
    // Print and export actions of the bound list (created in FormCreate, owned by the form).
    TRepPrintAction* actReportPrint = nullptr;
    TRepExportExcel* actExportExcel = nullptr;

    // Verify mode of the lists and of the list request; never switched on by the module.
    bool VerifyEnabled() const { return FVerifyEnabled; }
    // The switch date in force of the chosen account set, as last read ("" when none).
    QString SwitchDateParam() const { return FSwitchDateParam; }
    // Whether the last read of the switch date in force succeeded.
    bool SwitchDateParamKnown() const { return FSwitchDateParamKnown; }

    // --- Handlers bound in the form resource ---
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);
    // A node has become the selected one: makes its list at the first time, then refreshes,
    // raises and binds it.
    void tvYwlbChange(QObject* Sender, QTreeWidgetItem* Node);
    // Only nodes that have a creator or a list may become selected.
    void tvYwlbChanging(QObject* Sender, QTreeWidgetItem* Node, bool& AllowChange);
    // The tree stays expanded.
    void tvYwlbCollapsing(QObject* Sender, QTreeWidgetItem* Node, bool& AllowCollapse);
    // The chosen account set changed: refresh the selected list, reread the switch date.
    void cb_ztbhChange(QObject* Sender);
    // Click on btnSelectOption, N_SingleSelect or N_MultiSelect.
    void N_SelectOptionClick(QObject* Sender);
    void lblWHSMClick(QObject* Sender);
    void actWCExecute(QObject* Sender);
    void actQRExecute(QObject* Sender);
    void actCXExecute(QObject* Sender);
    void actWCUpdate(QObject* Sender);
    void actQRUpdate(QObject* Sender);
    void actCXUpdate(QObject* Sender);
    // Opens the window of the chosen account set's audit trail (操作记录).
    void actHistoryExecute(QObject* Sender);
    // Offered while an account set is chosen, unless the server has said it lacks the method.
    void actHistoryUpdate(QObject* Sender);

    // --- Published operations ---
    // The same as cb_ztbhChange; run after every switch action.
    void ParamEdtChange(QObject* Sender);
    // Clears and refills the navigation tree, expands it and selects its first list node.
    void BuildNavigationTree();
    // The form's TGetParamsEvent: the list request "<Params FundID=.. Verify=../>"; false while
    // no account set is chosen.
    bool GetListParams(QString& Params);
    // The host message 0x63A: WParam 9999 chooses the account set whose id is LParam.
    void WMSetAccountSet(THostMessageEvent& Message);
    // Whether the current record of Sender (the selected node's list) may be confirmed
    // ("qrqh") or undone ("cxqh"): ASelects is [1, node ID] when it may, else Null.
    void ListSelectAction(QObject* Sender, Variant& ASelects, const QString& act);
    // Runs one switch step (1..6); true when the action may go on.
    bool CallSwitchMethod(uint32_t Step);
    // The same for the account set and date an action took when the user started it.
    bool CallSwitchMethod(uint32_t Step, const QString& accountSet, double date);

    // Adds a list node under the group nodes of Path ("a|b"); nothing without a creator.
    void AddModuleNode(const QString& Path, const QString& Caption, int32_t Kind, TFrameCreator Creator);
    // The group node Text under Parent (anywhere in the tree without one), added when missing.
    TYwlbNode* FindOrAddGroupNode(const QString& Text, TYwlbNode* Parent);

    // Whether a switch action may be offered now, and why not: what the update handlers
    // apply as the action's enabled state and hint.
    TSwitchRule SwitchActionState(TSwitchAction Action) const;
    // The selected navigation node, and its list (nullptr when none).
    TYwlbNode* SelectedNode() const;
    TBaseListFrame* SelectedList() const;
    // The window of the audit trail once it was opened (nullptr before).
    TvqHistoryForm* HistoryForm() const { return FHistoryForm.get(); }

    // --- IModuleForm ---
    int32_t QueryInterface(const QUuid& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t QueryModule() override;
    void ReloadModule() override;

protected:
    bool event(QEvent* event) override;

private:
    void BuildComponents();
    void ConnectHandlers();
    void ApplyFonts();
    void CreateReportActions();
    void ReadSelectOption();
    void ShowSelectOption();
    void ReadSwitchDateParam();
    // While the switch date is unknown (its read failed), a refresh of the list, or choosing
    // the same account set again, reads it again once the list is there.
    void RereadUnknownSwitchDateAfterLoad();
    void ChooserActivated();
    void BindToolBar(TBaseListFrame* list);
    void BindReportActions(TBaseListFrame* list, const QString& caption);
    void ReleaseListsOfNodes();
    void FreeReleasedLists(const TBaseListFrame* keep);
    void RunSwitch(uint32_t checkStep, const TAction* action);
    void ApplySwitchRule(QObject* Sender, TSwitchAction Action);
    TSwitchSituation Situation(const TBaseListFrame* list) const;
    // Puts the history entry into a new list's menu, after its find entry.
    void AddHistoryMenuItem(TBaseListFrame* list);
    QString ChosenAccountSetName() const;

    std::unique_ptr<Ui::vqQuorvantelixForm> ui;
    bool FVerifyEnabled = false;
    QString FSwitchDateParam;
    bool FSwitchDateParamKnown = false;
    // A read of the unknown switch date is due after the list load under way.
    bool FSwitchDateRereadDue = false;
    // The chooser's value changed in the choice being handled (its change handler read the
    // switch date already).
    bool FChooserJustChanged = false;
    TYwlbNode* FFirstListNode = nullptr;
    // Lists of nodes that a rebuild removed; freed once the new list is bound.
    QList<QPointer<TBaseListFrame>> FReleasedLists;
    // The trail's window, made at its first opening; a window of its own, freed with the form.
    std::unique_ptr<TvqHistoryForm> FHistoryForm;
    // False once the server answered that it does not offer the trail.
    bool FHistoryOffered = true;
};
