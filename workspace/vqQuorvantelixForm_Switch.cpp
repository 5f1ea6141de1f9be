// TvqQuorvantelixForm: the switch workflow: the switch steps, the three actions, and when each
// action may be offered.
#include "vqQuorvantelixForm.h"

#include "Base_ListFrame.h"
#include "BusinessMethod.h"
#include "MessageBoxService.h"
#include "ServerCallWait.h"
#include "SwitchSteps.h"
#include "TAction.h"
#include "TBusyScope.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "vqComboBook.h"
#include "vqMsgBox.h"
#include "vqfCommonCalendar.h"

namespace {

// The server's "ask the user" answer.
constexpr int AskUserCode = -9;

// The four fields of the current record that the rules read.
TSwitchRecordView RecordView(const TDataSet* dataSet)
{
    TSwitchRecordView view;
    if (const TField* f = dataSet->FindField(QStringLiteral("L_ZTBH"))) {
        view.HasZtbh = true;
        view.Ztbh = f->AsInteger();
    }
    if (const TField* f = dataSet->FindField(QStringLiteral("D_QHRQ"))) {
        view.HasQhrq = true;
        view.Qhrq = f->AsDateTime();
    }
    if (const TField* f = dataSet->FindField(QStringLiteral("L_DRZWWC"))) {
        view.HasDrzwwc = true;
        view.Drzwwc = f->AsInteger();
    }
    if (const TField* f = dataSet->FindField(QStringLiteral("L_QHWC"))) {
        view.HasQhwc = true;
        view.Qhwc = f->AsInteger();
    }
    return view;
}

} // namespace

bool TvqQuorvantelixForm::CallSwitchMethod(uint32_t Step)
{
    return CallSwitchMethod(Step, cb_ztbh->Value(), dtpQhrq->GetDate());
}

bool TvqQuorvantelixForm::CallSwitchMethod(uint32_t Step, const QString& accountSet, double date)
{
    if (accountSet.isEmpty())
        return false;
    const QString method = SwitchStepMethod(Step);
    if (method.isEmpty())
        return false;
    // The request is ASCII (digits and markup), so its 8-bit and wide forms are the same text.
    const QString request = SwitchRequestText(accountSet, date);

    Variant data;
    QString message;
    const int code = BussinessMethod(method, request, data, message);
    if (code >= 0)
        return true;
    if (code == AskUserCode) {
        // An empty question would leave the user to guess what OK agrees to.
        if (message.isEmpty())
            message = QStringLiteral("%1（业务方法“%2”）需要您确认后才能继续，服务器没有说明原因。是否继续？")
                          .arg(SwitchStepName(Step), method);
        return vqMsgBox(message, SwitchCaption, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
    }
    // A failure stays a failure when the server gives no reason: the user is told which step
    // failed and how.
    if (message.isEmpty())
        message = QStringLiteral("业务方法“%1”执行失败（返回代码 %2），服务器没有说明原因。").arg(method).arg(code);
    vqMsgBox(message, SwitchCaption, MB_ICONEXCLAMATION | MB_OK);
    return false;
}

void TvqQuorvantelixForm::RunSwitch(uint32_t checkStep, const TAction* action)
{
    {
        // The action's account set and date are taken once, when the user starts it: its check
        // and its execution are for them, whatever arrives meanwhile. What would change the
        // form (a host message, a rebuild, a close) waits until the action is over, the
        // question between the two steps included.
        const THeldWorkGuard held;
        const QString accountSet = cb_ztbh->Value();
        const double date = dtpQhrq->GetDate();
        // A long step is shown under the action's caption while the window waits for it.
        const TBusyStepCaption step(action->Caption());
        if (CallSwitchMethod(checkStep, accountSet, date))
            CallSwitchMethod(checkStep + 1, accountSet, date);
    }
    ParamEdtChange(nullptr);
}

void TvqQuorvantelixForm::actWCExecute(QObject* Sender)
{
    RunSwitch(ssDayCompleteCheck, actWC);
}

void TvqQuorvantelixForm::actQRExecute(QObject* Sender)
{
    RunSwitch(ssConfirmCheck, actQR);
}

void TvqQuorvantelixForm::actCXExecute(QObject* Sender)
{
    RunSwitch(ssUndoCheck, actCX);
}

TSwitchSituation TvqQuorvantelixForm::Situation(const TBaseListFrame* list) const
{
    TSwitchSituation s;
    s.AccountSet = cb_ztbh->Value();
    s.GrantOf = [this](int accountSet) { return cb_ztbh->ReadBookGrant(accountSet); };
    s.SwitchDate = dtpQhrq->GetDate();
    s.SwitchDateParam = FSwitchDateParam;
    s.SwitchDateParamKnown = FSwitchDateParamKnown;
    const TBaseListFrame* selected = SelectedList();
    s.ListReached = list != nullptr && list == selected;
    if (!s.ListReached)
        return s;
    s.MultiSelect = list->GetMultiSelect();
    const TDataSet* dataSet = list->dsData->DataSet();
    s.ListHasRecords = dataSet != nullptr && dataSet->Active() && !dataSet->IsEmpty();
    if (s.ListHasRecords)
        s.Record = RecordView(dataSet);
    return s;
}

void TvqQuorvantelixForm::ListSelectAction(QObject* Sender, Variant& ASelects, const QString& act)
{
    ASelects = Variant::Null();
    auto* list = qobject_cast<TBaseListFrame*>(Sender);
    if (!RecordRule(act.toLower(), Situation(list)).Enabled)
        return;
    ASelects = VarArrayOf({Variant(1), list->GetCurrentNodeID()});
}

TSwitchRule TvqQuorvantelixForm::SwitchActionState(TSwitchAction Action) const
{
    // Confirm and undo ask the rule that ListSelectAction answers for the selected list, then
    // the switch date in force.
    return SwitchActionRule(Action, Situation(SelectedList()));
}

void TvqQuorvantelixForm::ApplySwitchRule(QObject* Sender, TSwitchAction Action)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (action == nullptr)
        return;
    const TSwitchRule rule = SwitchActionState(Action);
    action->SetEnabled(rule.Enabled);
    // A disabled action says which rule keeps it so.
    action->SetHint(rule.Enabled ? action->Caption() : rule.Reason);
}

void TvqQuorvantelixForm::actWCUpdate(QObject* Sender)
{
    ApplySwitchRule(Sender, TSwitchAction::DayComplete);
}

void TvqQuorvantelixForm::actQRUpdate(QObject* Sender)
{
    ApplySwitchRule(Sender, TSwitchAction::Confirm);
}

void TvqQuorvantelixForm::actCXUpdate(QObject* Sender)
{
    ApplySwitchRule(Sender, TSwitchAction::Undo);
}
