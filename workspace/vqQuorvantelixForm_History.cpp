// TvqQuorvantelixForm: the audit trail of the chosen account set, in a window of its own,
// opened from the list's menu and the tool bar.
#include "vqQuorvantelixForm.h"

#include "Base_ListFrame.h"
#include "BusinessMethod.h"
#include "TAction.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "vqComboBook.h"
#include "vqHistoryForm.h"
#include "vqHistoryFrame.h"

// Offers the audit trail of the account set chosen in cb_ztbh and shows it in one window that is
// kept and reused. A list's menu entry runs the form's shared actHistory, so actHistoryUpdate
// decides for it whether it is enabled. Executing loads the trail first and shows the window
// afterwards; an answer of BusinessUnknownMethod clears FHistoryOffered, and the next update
// disables the action.
void TvqQuorvantelixForm::AddHistoryMenuItem(TBaseListFrame* list)
{
    auto* item = new TMenuItem(list->PopupMenu1);
    item->setObjectName(QStringLiteral("NacHistory"));
    item->SetAction(actHistory);
    TMenuItem* items = list->PopupMenu1->Items();
    items->Insert(items->IndexOf(list->NacFind) + 1, item);
}

QString TvqQuorvantelixForm::ChosenAccountSetName() const
{
    // Codes and captions run in parallel, so the position of the value picks its name; an unlisted
    // value gives an empty name.
    const qsizetype at = cb_ztbh->Codes().indexOf(cb_ztbh->Value());
    return at < 0 ? QString() : cb_ztbh->Captions().value(at);
}

void TvqQuorvantelixForm::actHistoryUpdate(QObject* Sender)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (action == nullptr)
        return;
    const bool chosen = !cb_ztbh->Value().isEmpty();
    action->SetEnabled(FHistoryOffered && chosen);
    if (!FHistoryOffered)
        action->SetHint(HistoryNotOfferedHint);
    else
        action->SetHint(chosen ? action->Caption() : QStringLiteral("请先选择账套"));
}

void TvqQuorvantelixForm::actHistoryExecute(QObject* Sender)
{
    const QString accountSet = cb_ztbh->Value();
    if (accountSet.isEmpty())
        return;
    if (!FHistoryForm)
        FHistoryForm = std::make_unique<TvqHistoryForm>();
    const int code = FHistoryForm->LoadAccountSet(accountSet.toInt(), ChosenAccountSetName());
    if (code == BusinessUnknownMethod) {
        FHistoryOffered = false;
        FHistoryForm->hide();
        return;
    }
    // A failed load opens no new window, but one already on screen is still brought to the front.
    if (code < 0 && !FHistoryForm->isVisible())
        return;
    FHistoryForm->show();
    FHistoryForm->raise();
    FHistoryForm->activateWindow();
}
